#pragma once
// The number every utterance gets in the history, shared by the recognizer and mimic so the two
// never hand out the same number.

#include <cstdint>
#include <mutex>

namespace voxmere::recognizer {

inline std::mutex utteranceCountMutex;
inline std::int64_t utteranceCount = 0;

// Raises the count and returns the new value.
inline std::int64_t nextUtteranceNumber() {
    std::lock_guard lock(utteranceCountMutex);
    return ++utteranceCount;
}

}  // namespace voxmere::recognizer
