#pragma once
// The recognizer state that more than one thread reaches, behind one lock (the Deepgram client
// selects on its own receiving thread).

#include <mutex>

#include "messaging/channel.h"
#include "messaging/requests.h"

namespace voxmere::recognizer::detail {

struct SharedState {
    std::mutex mutex;
    messaging::BiasList biases;
    int utteranceCount = 0;
    messaging::Clock::time_point responseStart = messaging::Clock::now();
};

SharedState& sharedState();

}  // namespace voxmere::recognizer::detail
