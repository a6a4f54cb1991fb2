#include "platform/x11_connection.h"

namespace voxmere::platform {
namespace {

// Xlib (1.8) returns from a broken connection's error with the connection still locked for the
// thread that met it: unlocked here, other threads can still call on it (and do nothing), and
// closing it at exit does not wait for ever.
void keepRunning(Display* display, void*) { XUnlockDisplay(display); }

}  // namespace

Display* openX11Display() {
    Display* display = XOpenDisplay(nullptr);
    if (display) surviveX11Loss(display);
    return display;
}

void surviveX11Loss(Display* display) { XSetIOErrorExitHandler(display, keepRunning, nullptr); }

}  // namespace voxmere::platform
