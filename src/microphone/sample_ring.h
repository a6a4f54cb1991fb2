#pragma once
// The samples the audio device has delivered and the microphone task has not read yet: a fixed
// ring, so that the device's thread never allocates, which refuses what would not fit.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace voxmere::microphone {

class SampleRing {
public:
    explicit SampleRing(std::size_t capacity) : samples_(capacity) {}

    // Appends all of the samples, or none when they would not fit (false).
    bool push(std::span<const std::int16_t> input);
    // Fills the whole output with the oldest samples, or takes nothing when fewer are held (false).
    bool pop(std::span<std::int16_t> output);
    std::size_t size() const { return size_; }
    void clear() { first_ = size_ = 0; }

private:
    std::vector<std::int16_t> samples_;
    std::size_t first_ = 0;
    std::size_t size_ = 0;
};

}  // namespace voxmere::microphone
