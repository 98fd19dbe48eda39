#pragma once

// The frame an X11 window manager draws round a titled window, asked of the manager before any
// such window is shown (EWMH's frame extents request), so that a window placed to end on the
// screen ends there with its frame: managers draw a grip bar below a window that may be resized.

#include "platform/qt/X11Properties.h"

#include <chrono>
#include <optional>

struct xcb_connection_t;

namespace zr::qt {

// The extents the manager on that screen gives a titled, normal window that may (or may not) be
// resized; none when no manager answers within `limit`. Uses the connection's own event queue:
// the connection must be one nobody else reads events from.
std::optional<x11::FrameExtents> AskX11FrameExtents(xcb_connection_t* connection, int screen,
                                                    bool resizable,
                                                    std::chrono::milliseconds limit);

} // namespace zr::qt
