#pragma once
// Connections to the X server whose loss does not end the process. Xlib exits as soon as a
// connection breaks unless that connection has an exit handler that returns; with one, the
// connection is only marked broken, and here its later requests are discarded, so that calls on
// it do nothing (whatever a toolkit was drawing at that moment carries on harmlessly) and the
// program can shut down in order. Every connection the program opens is made this way.

#include <X11/Xlib.h>

namespace voxmere::platform {

// XOpenDisplay(nullptr) made to outlive the server; null when the display cannot be opened.
Display* openX11Display();
// Makes a connection opened elsewhere (the toolkit's) outlive the server.
void surviveX11Loss(Display* display);
// Whether the connection has met the loss of its server: it then answers nothing, and what it
// had fetched (the keyboard's tables) may be half replaced, so nothing more is asked of it.
bool x11ConnectionLost(Display* display);
// For an I/O error handler that leaves by an exception instead of returning to Xlib, which then
// never calls the connection's exit handler: what that handler does (the connection is unlocked
// and its later requests go nowhere).
void abandonX11Connection(Display* display);

}  // namespace voxmere::platform
