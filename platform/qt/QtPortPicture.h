#pragma once

// A port's pixels as Qt images. A port keeps the bytes A, R, G, B per pixel; Qt's 32-bit formats
// keep native 0xAARRGGBB words, so on a little-endian machine each pixel is one byte swap away.

#include "platform/toolbox/Types.h"

#include <QImage>
#include <QRect>

namespace zr::qt {

// The part `area` of the port (all of it when null) as a Format_ARGB32 image of that size.
QImage ImageOfPort(tb::GrafPtr port, QRect area = {});

// What a window's content paints from: one image the size of the port, kept from paint to paint
// and made again only when the port's size changes. Each paint converts only the part it shows
// (a movie playing changes a small part of a window many times a second), straight into the
// premultiplied form the painter draws without converting again.
class PortPicture {
public:
    // Brings `area` of the image up to date with the port and answers that part (clipped to the
    // port; empty when the port has no pixels).
    QRect Update(tb::GrafPtr port, const QRect& area);
    const QImage& Image() const { return image_; }

private:
    QImage image_;
};

} // namespace zr::qt
