#pragma once
// Captured buffers for the microphone tests.

#include <cstdint>
#include <vector>

#include "microphone/segmenter.h"

namespace voxmere::microphone::testing {

// One buffer of constant magnitude `value` (alternating in sign, as sound does); with
// `quietFrom`, of magnitude 1 from that sample on.
inline std::vector<std::int16_t> buffer(int value, int quietFrom = bufferLength) {
    std::vector<std::int16_t> samples(bufferLength);
    for (int i = 0; i < bufferLength; ++i) {
        const int magnitude = i < quietFrom ? value : 1;
        samples[i] = static_cast<std::int16_t>(i % 2 ? -magnitude : magnitude);
    }
    return samples;
}

}  // namespace voxmere::microphone::testing
