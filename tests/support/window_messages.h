#pragma once
// Handles the calling thread's window messages for a while, so that a test's own windows answer
// while it waits (Windows builds only).

#include <windows.h>

#include <chrono>
#include <thread>

namespace voxmere::support {

inline void pumpWindowMessages(std::chrono::milliseconds duration) {
    const auto until = std::chrono::steady_clock::now() + duration;
    do {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (std::chrono::steady_clock::now() < until);
}

}  // namespace voxmere::support
