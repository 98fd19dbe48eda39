/*
 * Turns a bevel button's content into a QIcon. An icon reference becomes a copy of its RGBA image,
 * and a picture port is read pixel by pixel into an opaque image. Any other content type, failed
 * lookup or empty port gives a null icon.
 */
#include "platform/qt/peers/QtButtonIcon.h"

#include "platform/toolbox/Controls.h"
#include "platform/toolbox/Icons.h"
#include "platform/toolbox/QuickDraw.h"

#include <QImage>
#include <QPixmap>

namespace zr::qt {

namespace {

QIcon IconOf(uint64_t iconRef) {
    tb::IconImage image;
    if (!tb::GetIconRefImage(iconRef, &image))
        return {};
    QImage pixels(image.rgba.data(), image.width, image.height, image.width * 4,
                  QImage::Format_RGBA8888);
    // The QImage only borrows image.rgba, which is freed when `image` goes out of scope, so copy()
    // gives the pixmap its own pixels.
    return QIcon(QPixmap::fromImage(pixels.copy()));
}

QIcon PictureOf(tb::GWorldPtr picture) {
    if (!tb::IsValidPort(picture))
        return {};
    const tb::Rect r = tb::GetPortBounds(picture);
    if (r.Width() <= 0 || r.Height() <= 0)
        return {};
    QImage pixels(r.Width(), r.Height(), QImage::Format_ARGB32);
    // Format_ARGB32 reads the top byte as alpha, so each pixel gets 0xFF there and shows opaque.
    for (int v = 0; v < r.Height(); ++v)
        for (int h = 0; h < r.Width(); ++h)
            pixels.setPixel(h, v, tb::GetPixel32(picture, r.left + h, r.top + v) | 0xFF000000u);
    return QIcon(QPixmap::fromImage(pixels));
}

} // namespace

QIcon ButtonContentIcon(tb::ControlRef c) {
    tb::ControlButtonContentInfo content;
    if (tb::GetControlData(c, 0, tb::kControlBevelButtonContentTag, &content) != tb::noErr)
        return {};
    switch (content.contentType) {
    case tb::kControlContentIconRef:
        return IconOf(content.iconRef);
    case tb::kControlContentPictHandle:
        return PictureOf(content.picture);
    default:
        return {};
    }
}

} // namespace zr::qt
