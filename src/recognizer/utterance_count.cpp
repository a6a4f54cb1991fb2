/*
 * Keeps one state for the whole process, created on first use, and hands out history numbers from
 * it under its mutex.
 */
#include "recognizer/utterance_count.h"

#include "recognizer/shared_state.h"

namespace voxmere::recognizer {

namespace detail {
SharedState& sharedState() {
    static SharedState state;
    return state;
}
}  // namespace detail

int nextUtteranceNumber() {
    auto& state = detail::sharedState();
    std::lock_guard lock(state.mutex);
    // Raising and reading share one lock, so two threads cannot get the same number.
    return ++state.utteranceCount;
}

int utteranceCount() {
    auto& state = detail::sharedState();
    std::lock_guard lock(state.mutex);
    return state.utteranceCount;
}

}  // namespace voxmere::recognizer
