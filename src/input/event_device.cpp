/*
 * Builds relative moves, clicks and scrolling from the single events a derived device supplies,
 * with the pauses between them.
 */
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "input/input.h"

namespace voxmere::input {

void EventDevice::sleep(double milliseconds) {
    // Converting through microseconds keeps fractions: 0.5 ms becomes 500.
    std::this_thread::sleep_for(std::chrono::microseconds(static_cast<std::int64_t>(milliseconds * 1000)));
}

void EventDevice::moveBy(Point delta) {
    const Point current = pointerPosition();
    moveTo({current.x + delta.x, current.y + delta.y});
}

void EventDevice::click(Button button, bool doubleClick) {
    buttonEvent(button, true);
    sleep(5);
    buttonEvent(button, false);
    if (doubleClick) {
        sleep(200);
        buttonEvent(button, true);
        sleep(5);
        buttonEvent(button, false);
    }
}

void EventDevice::wheel(int direction, std::int64_t count) {
    // A count of zero or less sends nothing.
    for (std::int64_t i = 0; i < count; ++i) {
        wheelNotch(direction > 0 ? 1 : -1);
        sleep(10);
    }
}

}  // namespace voxmere::input
