#pragma once

// Window shapes on an X server. Qt sends a window's mask as one request of rectangles: one
// longer than the server takes breaks the connection. A shape of very many rectangles also
// stalls the server on every map and restack of its window (the time grows with the square of
// the count), however it is sent: a shape over the budget is coarsened only as much as it needs
// to fit.

#include "platform/toolbox/Region.h"

#include <cstddef>

struct xcb_connection_t;

namespace zr::qt::x11 {

// The rectangles a window shape may have on the connection: few enough for one request and
// for the server to keep up.
size_t ShapeRectangleBudget(xcb_connection_t* connection);

// The shape itself when it has at most `budget` rectangles. Else, when it has no more bands
// (runs of rows with the same spans) than that, the shape with the smallest gaps between spans of
// a band filled (by area; gaps of the same area spread evenly over the shape), so that each
// band keeps as much of its form as the budget allows. Else the shape on the finest grid of
// square cells (2, 4, 8... pixels wide, from the origin) that fits, a cell taken when any of
// its pixels is in the shape. Either way all the shape shows stays shown, and nothing beyond
// its bounds.
tb::Region CoarsenShape(const tb::Region& shape, size_t budget);
// The same as CoarsenShape(mask.ToRegion(to), budget), in memory for the result and one band of
// the mask's shape rather than all of it.
tb::Region CoarsenShape(const tb::PixelMask& mask, const tb::Rect& to, size_t budget);

} // namespace zr::qt::x11
