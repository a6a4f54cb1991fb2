#pragma once
// Polling for what a whole-program or display test waits on.

#include <chrono>
#include <functional>
#include <thread>

namespace voxmere::support {

// Polls until the condition holds or the limit has passed; the limits are generous, for a
// loaded machine. Between looks it waits a moment, or does what the caller needs done then
// (a Windows test pumps its window messages).
inline bool eventually(const std::function<bool()>& condition, std::chrono::seconds limit = std::chrono::seconds(15),
                       const std::function<void()>& between = {}) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        if (between) {
            between();
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    return condition();
}

}  // namespace voxmere::support
