/*
 * Reads and moves the pointer through one X connection, converting between root window coordinates
 * and those of the primary monitor. The mutex lets one call at a time use the connection, and when
 * it could not be opened, positions read 0, 0 and moves do nothing.
 */
#include <X11/Xlib.h>

#include <mutex>

#include "log/log.h"
#include "platform/x11_connection.h"
#include "platform/x11_monitor.h"
#include "ui/pointer.h"

namespace voxmere::ui {
namespace {

// A display connection of its own: Xlib connections are not shared between threads. Positions
// are the primary monitor's, whose origin on the X screen need not be 0, 0.
class X11Pointer : public PointerControl {
public:
    X11Pointer() : display_(platform::openX11Display()) {
        if (!display_) log::Info("UI: could not open the X display for pointer moves");
    }
    ~X11Pointer() override {
        if (display_) XCloseDisplay(display_);
    }

    std::pair<int, int> position() override {
        std::lock_guard lock(mutex_);
        if (!display_) return {0, 0};
        Window root = 0;
        Window child = 0;
        int rootX = 0;
        int rootY = 0;
        int winX = 0;
        int winY = 0;
        unsigned mask = 0;
        XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &rootX, &rootY, &winX, &winY, &mask);
        // Asked for on every call, so a changed monitor arrangement is followed. With the
        // monitor's origin at 1920, 0, a pointer at 2000, 50 on the root is reported as 80, 50.
        const platform::MonitorRectangle monitor = platform::primaryMonitor(display_);
        return {rootX - monitor.x, rootY - monitor.y};
    }

    void moveTo(int x, int y) override {
        std::lock_guard lock(mutex_);
        if (!display_) return;
        const platform::MonitorRectangle monitor = platform::primaryMonitor(display_);
        XWarpPointer(display_, None, DefaultRootWindow(display_), 0, 0, 0, 0, monitor.x + x, monitor.y + y);
        // Xlib buffers requests and a warp has no reply to wait for, so without the flush the move
        // could be delayed.
        XFlush(display_);
    }

private:
    std::mutex mutex_;
    Display* display_;
};

}  // namespace

std::unique_ptr<PointerControl> makePointerControl() { return std::make_unique<X11Pointer>(); }

}  // namespace voxmere::ui
