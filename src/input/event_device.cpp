#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "input/input.h"

namespace voxmere::input {

void EventDevice::sleep(double milliseconds) {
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
    for (std::int64_t i = 0; i < count; ++i) {
        wheelNotch(direction > 0 ? 1 : -1);
        sleep(10);
    }
}

// Single-pixel steps along the longer axis, with short random pauses, so that applications
// that watch the pointer's path see a hand-made drag.
void EventDevice::smoothDrag(Point target) {
    const Point start = pointerPosition();
    leftButton(true);
    sleep(50);
    const std::int64_t dx = target.x - start.x;
    const std::int64_t dy = target.y - start.y;
    const std::int64_t steps = std::max(std::abs(dx), std::abs(dy));
    std::uniform_real_distribution<double> pauseMs(0.0, 1.5);
    for (std::int64_t step = 1; step <= steps; ++step) {
        moveTo({start.x + dx * step / steps, start.y + dy * step / steps});
        sleep(pauseMs(random_));
    }
    sleep(5);
    leftButton(false);
}

}  // namespace voxmere::input
