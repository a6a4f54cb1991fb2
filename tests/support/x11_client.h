#pragma once
// Another client of the X server, as another application would be: finds the program's
// windows and reads where they are, their properties and the pointer.

#include <X11/Xlib.h>

#include <string>
#include <utility>
#include <vector>

#include "ui/geometry.h"

namespace voxmere::support {

class XClient {
public:
    XClient() : display(XOpenDisplay(nullptr)) {}
    // A client of the display of this name (":1") rather than the test's own.
    explicit XClient(const std::string& name) : display(XOpenDisplay(name.c_str())) {}
    ~XClient() {
        if (display) XCloseDisplay(display);
    }
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    // The top-level client window of this name, searched through the whole tree; 0 when none.
    Window findWindow(const std::string& name) { return find(DefaultRootWindow(display), name, false); }
    // The same, only while it is mapped and viewable.
    Window findViewable(const std::string& name) { return find(DefaultRootWindow(display), name, true); }

    // The window's client area on the screen.
    ui::ControlRectangle where(Window window) {
        XWindowAttributes attributes;
        XGetWindowAttributes(display, window, &attributes);
        int x = 0;
        int y = 0;
        Window child = 0;
        XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
        return {x, y, attributes.width, attributes.height};
    }

    // A property of 32-bit items (CARDINAL, ATOM, ...); empty when the window has none.
    std::vector<long> cardinals(Window window, const char* property, long length = 64) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        std::vector<long> values;
        if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, length, False, AnyPropertyType,
                               &type, &format, &count, &after, &data) == Success && data) {
            const long* items = reinterpret_cast<const long*>(data);
            values.assign(items, items + count);
            XFree(data);
        }
        return values;
    }

    // Where the pointer is on the whole X screen.
    std::pair<int, int> pointer() {
        Window root = 0;
        Window child = 0;
        int rootX = 0;
        int rootY = 0;
        int winX = 0;
        int winY = 0;
        unsigned mask = 0;
        XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &winX, &winY, &mask);
        return {rootX, rootY};
    }

    Display* display;

private:
    Window find(Window window, const std::string& name, bool viewableOnly) {
        char* windowName = nullptr;
        if (XFetchName(display, window, &windowName) && windowName) {
            const bool match = name == windowName;
            XFree(windowName);
            XWindowAttributes attributes;
            if (match && (!viewableOnly || (XGetWindowAttributes(display, window, &attributes) &&
                                            attributes.map_state == IsViewable))) {
                return window;
            }
        }
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
        Window found = 0;
        for (unsigned i = 0; i < count && !found; ++i) found = find(children[i], name, viewableOnly);
        if (children) XFree(children);
        return found;
    }
};

}  // namespace voxmere::support
