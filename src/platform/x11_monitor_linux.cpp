/*
 * Reads the active monitors from the RandR extension; every failure on the way falls back to the
 * size of the whole screen at 0, 0.
 */
#include "platform/x11_monitor.h"

#include <X11/extensions/Xrandr.h>

namespace voxmere::platform {

MonitorRectangle primaryMonitor(Display* display) {
    const int screen = DefaultScreen(display);
    MonitorRectangle whole{0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
    int eventBase = 0;
    int errorBase = 0;
    if (!XRRQueryExtension(display, &eventBase, &errorBase)) return whole;
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(display, RootWindow(display, screen), True, &count);
    if (!monitors) return whole;
    const XRRMonitorInfo* chosen = count > 0 ? &monitors[0] : nullptr;
    for (int i = 0; i < count; ++i) {
        if (monitors[i].primary) chosen = &monitors[i];
    }
    // chosen points into the monitor list, so its numbers are copied out before the list is freed.
    const MonitorRectangle primary = chosen ? MonitorRectangle{chosen->x, chosen->y, chosen->width, chosen->height} : whole;
    XRRFreeMonitors(monitors);
    return primary;
}

}  // namespace voxmere::platform
