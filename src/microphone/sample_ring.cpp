/*
 * Copies samples into and out of a fixed circular store; push and pop move the whole span or
 * change nothing, which keeps size_ within the capacity.
 */
#include "microphone/sample_ring.h"

#include <algorithm>

namespace voxmere::microphone {

bool SampleRing::push(std::span<const std::int16_t> input) {
    const std::size_t capacity = samples_.size();
    if (input.size() > capacity - size_) return false;
    // The maximum keeps the modulo defined at capacity 0. With capacity 8, first_ 6 and size_ 3,
    // writing starts at index 1.
    std::size_t end = (first_ + size_) % std::max<std::size_t>(capacity, 1);
    for (const std::int16_t sample : input) {
        samples_[end] = sample;
        end = end + 1 == capacity ? 0 : end + 1;
    }
    size_ += input.size();
    return true;
}

bool SampleRing::pop(std::span<std::int16_t> output) {
    if (output.size() > size_) return false;
    const std::size_t capacity = samples_.size();
    for (std::int16_t& sample : output) {
        sample = samples_[first_];
        first_ = first_ + 1 == capacity ? 0 : first_ + 1;
    }
    size_ -= output.size();
    return true;
}

}  // namespace voxmere::microphone
