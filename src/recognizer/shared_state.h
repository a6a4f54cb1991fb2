#pragma once
// The recognizer state that more than one thread reaches, behind one lock: the active biases (and
// their matcher) and when the engine started on the current utterance.

#include <mutex>

#include "messaging/channel.h"
#include "messaging/requests.h"
#include "recognizer/bias_matcher.h"

namespace voxmere::recognizer::detail {

struct SharedState {
    std::mutex mutex;
    messaging::BiasList biases;
    // The biases compiled together, rebuilt whenever they change.
    BiasMatcher biasMatcher;
    messaging::Clock::time_point responseStart = messaging::Clock::now();
};

SharedState& sharedState();

}  // namespace voxmere::recognizer::detail
