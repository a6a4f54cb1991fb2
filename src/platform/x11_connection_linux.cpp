#include "platform/x11_connection.h"

// The connection's output buffer and lock, which only Xlib's own headers describe.
#include <X11/Xlibint.h>
#include <X11/Xthreads.h>

namespace voxmere::platform {
namespace {

// Where a broken connection's last request seems to lie: no request type, so no later call
// takes it for one of its own kind to extend.
xReq noRequest{};

// Xlib stops sending on a broken connection but keeps queueing requests in its buffer, and once
// that is full the next request has no room: Xlib then hands its caller a null request, which the
// caller fills in (a drawing toolkit in the middle of a paint does). Emptying the buffer after
// every call keeps the requests of a broken connection going nowhere. Each connection is used by
// one thread, so nothing else touches the buffer meanwhile.
void discardRequests(Display* display) {
    display->bufptr = display->buffer;
    display->last_req = reinterpret_cast<char*>(&noRequest);
}

int discardAfterEachCall(Display* display) {
    discardRequests(display);
    return 0;
}

// Xlib (1.8) calls a broken connection's handlers with the connection still locked for the
// thread that met the loss: unlocked here, other threads can still call on it (and do nothing),
// and closing it at exit does not wait for ever.
void quieten(Display* display) {
    XUnlockDisplay(display);
    discardRequests(display);
    XSetAfterFunction(display, discardAfterEachCall);
}

void keepRunning(Display* display, void*) { quieten(display); }

}  // namespace

bool x11ConnectionLost(Display* display) { return (display->flags & XlibDisplayIOError) != 0; }

void abandonX11Connection(Display* display) {
    quieten(display);
    // A wait for an event (XIfEvent) holds the connection's lock for its whole length and marks
    // the thread as its own, so that its calls inside the wait skip the lock; it gives both up
    // only when it returns, which a wait left by an exception never does.
    if (display->in_ifevent > 0 && xthread_equal(display->ifevent_thread, xthread_self())) {
        display->in_ifevent = 0;
        UnlockDisplay(display);
    }
}

Display* openX11Display() {
    Display* display = XOpenDisplay(nullptr);
    if (display) surviveX11Loss(display);
    return display;
}

void surviveX11Loss(Display* display) { XSetIOErrorExitHandler(display, keepRunning, nullptr); }

}  // namespace voxmere::platform
