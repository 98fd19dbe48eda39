#pragma once

// A connection of the program's own to an X11 display, beside Qt's: to ask whether the display
// answers before Qt starts on it, and to read what Qt does not give.

#include <memory>
#include <string>

struct xcb_connection_t;

namespace zr::qt {

struct X11Disconnect {
    void operator()(xcb_connection_t* c) const;
};
using X11Connection = std::unique_ptr<xcb_connection_t, X11Disconnect>;

// A connection to `display` ("" for $DISPLAY) and the screen number it names, or none when the
// display does not answer.
X11Connection ConnectX11(const std::string& display, int* screen = nullptr);

} // namespace zr::qt
