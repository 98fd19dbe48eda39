#pragma once

// The windows on screen as an X11 window manager lists them (EWMH): its client list in
// stacking order, each client's title, its frame's place on the root window, its pid and its
// above/below state as a level. Only windows that are mapped, not hidden and on the current
// desktop count. A display without a window manager, or none at all, gives an empty list.

#include "platform/toolbox/Desktop.h"

#include <string>
#include <vector>

struct xcb_connection_t;

namespace zr::qt {

// Reads through an open connection, on the screen of that number.
std::vector<tb::DesktopWindow> ReadX11DesktopWindows(xcb_connection_t* connection, int screen);
// The screen number a display name gives ("" for $DISPLAY); 0 when it names none.
int X11ScreenOf(const std::string& display);
// Opens a connection of its own to `display` ("" for $DISPLAY) for the read.
std::vector<tb::DesktopWindow> ReadX11DesktopWindows(const std::string& display);

} // namespace zr::qt
