#pragma once
// Lets a burst of file changes settle before anything acts on them: an editor's save is several
// events (truncate, write, rename, attribute change), and the files are read once after the last.

#include <chrono>
#include <optional>
#include <set>
#include <string>

namespace voxmere::filewatch {

class Debounce {
public:
    using Clock = std::chrono::steady_clock;

    explicit Debounce(Clock::duration quiet) : quiet_(quiet) {}

    // A change of this file (a name relative to the data directory) at this time.
    void note(const std::string& file, Clock::time_point now);
    // When the changes so far will have settled, if any are waiting.
    std::optional<Clock::time_point> due() const;
    // The files changed in the settled burst, once no change came for the quiet time; empty
    // before that, and after a take until the next change.
    std::set<std::string> take(Clock::time_point now);

private:
    Clock::duration quiet_;
    std::set<std::string> files_;
    Clock::time_point last_{};
};

}  // namespace voxmere::filewatch
