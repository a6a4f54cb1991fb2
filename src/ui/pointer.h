#pragma once
// The two pointer operations the guides need: where the pointer is, and moving it.

#include <memory>
#include <utility>

namespace voxmere::ui {

class PointerControl {
public:
    virtual ~PointerControl() = default;
    virtual std::pair<int, int> position() = 0;
    // Absolute, in pixels of the primary monitor.
    virtual void moveTo(int x, int y) = 0;
};

std::unique_ptr<PointerControl> makePointerControl();

}  // namespace voxmere::ui
