#pragma once
// Connections to the X server whose loss does not end the process. Xlib exits as soon as a
// connection breaks unless that connection has an exit handler that returns; with one, the
// connection is only marked broken and later calls on it do nothing, so the program can shut
// down in order. Every connection the program opens is made this way.

#include <X11/Xlib.h>

namespace voxmere::platform {

// XOpenDisplay(nullptr) made to outlive the server; null when the display cannot be opened.
Display* openX11Display();
// Makes a connection opened elsewhere (the toolkit's) outlive the server.
void surviveX11Loss(Display* display);

}  // namespace voxmere::platform
