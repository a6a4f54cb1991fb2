#pragma once
// Where the primary monitor lies on the X screen. Its origin need not be 0, 0: a monitor left
// of it or above it moves it.

#include <X11/Xlib.h>

namespace voxmere::platform {

struct MonitorRectangle {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const MonitorRectangle&) const = default;
};

// The monitor marked primary, else the first active one, else the whole screen (a server
// without monitor information).
MonitorRectangle primaryMonitor(Display* display);

}  // namespace voxmere::platform
