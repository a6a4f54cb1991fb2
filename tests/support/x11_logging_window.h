#pragma once
// A full-screen X window with the keyboard focus that records the keysyms and buttons it
// receives. Include after GoogleTest: Xlib's macros (None, Bool) would break its headers.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <chrono>
#include <string>
#include <utility>
#include <thread>
#include <vector>

namespace voxmere::testing {

class LoggingWindow {
public:
    LoggingWindow() {
        display_ = XOpenDisplay(nullptr);
        if (!display_) return;
        const int screen = DefaultScreen(display_);
        window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), 0, 0, 1920, 1080, 0, 0, 0);
        XSelectInput(display_, window_, KeyPressMask | ButtonPressMask | StructureNotifyMask | ExposureMask);
        XMapRaised(display_, window_);
        XEvent event;
        do {
            XNextEvent(display_, &event);
        } while (event.type != MapNotify);
        XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
        XSync(display_, False);
    }
    ~LoggingWindow() {
        if (display_) XCloseDisplay(display_);
    }
    bool ready() const { return display_ != nullptr; }

    // Takes the keyboard focus (back); true when it has it.
    bool focus() {
        XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
        XSync(display_, False);
        Window focused = 0;
        int revert = 0;
        XGetInputFocus(display_, &focused, &revert);
        return focused == window_;
    }

    // Where the pointer is now.
    std::pair<int, int> pointer() {
        Window root = 0, child = 0;
        int x = 0, y = 0, windowX = 0, windowY = 0;
        unsigned int mask = 0;
        XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &x, &y, &windowX, &windowY, &mask);
        return {x, y};
    }

    // Collects events until count of the wanted kind arrived or a second passed.
    std::vector<unsigned long> keysyms(std::size_t count) { return collect(KeyPress, count); }
    std::vector<unsigned long> buttons(std::size_t count) { return collect(ButtonPress, count); }

private:
    std::vector<unsigned long> collect(int type, std::size_t count) {
        std::vector<unsigned long> out;
        const auto deadline = std::chrono::steady_clock::now() + timeout_;
        while (out.size() < count && std::chrono::steady_clock::now() < deadline) {
            if (!XPending(display_)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == MappingNotify) {
                XRefreshKeyboardMapping(&event.xmapping);
            } else if (event.type == type && type == KeyPress) {
                char text[16];
                KeySym keysym = NoSymbol;
                XLookupString(&event.xkey, text, sizeof(text), &keysym, nullptr);
                // Shift shows in the keysym of the key it modifies.
                if (keysym != XK_Shift_L && keysym != XK_Shift_R) out.push_back(keysym);
            } else if (event.type == type && type == ButtonPress) {
                out.push_back(event.xbutton.button);
            }
        }
        return out;
    }

public:
    std::chrono::milliseconds timeout_{2000};

private:
    Display* display_ = nullptr;
    Window window_ = 0;
};


}  // namespace voxmere::testing
