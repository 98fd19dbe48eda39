#include "platform/qt/X11Display.h"

#include <xcb/xcb.h>

namespace zr::qt {

void X11Disconnect::operator()(xcb_connection_t* c) const {
    xcb_disconnect(c);
}

X11Connection ConnectX11(const std::string& display, int* screen) {
    // A failed connect still returns an object, in an error state, released the same way.
    X11Connection c(xcb_connect(display.empty() ? nullptr : display.c_str(), screen));
    if (xcb_connection_has_error(c.get()))
        return nullptr;
    return c;
}

} // namespace zr::qt
