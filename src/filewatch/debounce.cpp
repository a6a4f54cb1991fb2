/*
 * Gathers changed names in a set and restarts the quiet time at each; take hands over the whole
 * set once, leaving it empty.
 */
#include "filewatch/debounce.h"

#include <utility>

namespace voxmere::filewatch {

void Debounce::note(const std::string& file, Clock::time_point now) {
    files_.insert(file);
    last_ = now;
}

std::optional<Debounce::Clock::time_point> Debounce::due() const {
    if (files_.empty()) return std::nullopt;
    return last_ + quiet_;
}

std::set<std::string> Debounce::take(Clock::time_point now) {
    if (files_.empty() || now < last_ + quiet_) return {};
    return std::exchange(files_, {});
}

}  // namespace voxmere::filewatch
