/*
 * Reads and moves the cursor in Windows screen coordinates, whose origin is the primary monitor's
 * top left corner, so no offset is added.
 */
#include <windows.h>

#include "ui/pointer.h"

namespace voxmere::ui {
namespace {

class Win32Pointer : public PointerControl {
public:
    std::pair<int, int> position() override {
        POINT point{};
        GetCursorPos(&point);
        return {point.x, point.y};
    }
    void moveTo(int x, int y) override { SetCursorPos(x, y); }
};

}  // namespace

std::unique_ptr<PointerControl> makePointerControl() { return std::make_unique<Win32Pointer>(); }

}  // namespace voxmere::ui
