/*
 * Turns a port's A,R,G,B bytes into Qt images. ImageOfPort makes a fresh unpremultiplied copy of
 * an area, while PortPicture::Update refreshes one rectangle of a kept premultiplied image. Both
 * clip to the port, share CopyPortArea, and do nothing when the port has no pixel buffer.
 */
#include "platform/qt/QtPortPicture.h"

#include "platform/toolbox/QuickDraw.h"

#include <bit>
#include <cstring>

namespace zr::qt {

namespace {

// The port's whole extent, with its first pixel at 0,0.
QRect WholePort(tb::GrafPtr port) {
    const tb::Rect bounds = tb::GetPortBounds(port);
    // Only the bounds' size counts, so buffer pixel 0,0 is always the top left.
    return QRect(0, 0, bounds.Width(), bounds.Height());
}

// Copies `area` of the port's pixels to `to` in the image as Qt words in one pass, premultiplied
// when the image's format is.
void CopyPortArea(tb::GrafPtr port, const QRect& area, QImage& image, QPoint to) {
    const uint8_t* pixels = tb::GetPixBaseAddr(port);
    const long rowBytes = tb::GetPixRowBytes(port);
    const bool premultiply = image.format() == QImage::Format_ARGB32_Premultiplied;
    for (int y = 0; y < area.height(); ++y) {
        // Rows lie rowBytes apart, which may exceed width times 4.
        const uint8_t* src = pixels + (area.top() + y) * rowBytes + area.left() * 4;
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(to.y() + y)) + to.x();
        for (int x = 0; x < area.width(); ++x, src += 4) {
            uint32_t word;
            // memcpy reads the four bytes without assuming alignment.
            std::memcpy(&word, src, 4);
            if constexpr (std::endian::native == std::endian::little)
                word = __builtin_bswap32(word);
            // Opaque pixels are already premultiplied, so only the others are converted.
            dst[x] = premultiply && qAlpha(word) != 0xFF ? qPremultiply(word) : word;
        }
    }
}

} // namespace

QImage ImageOfPort(tb::GrafPtr port, QRect area) {
    const QRect whole = WholePort(port);
    // A null area means the whole port; any other area is trimmed to it.
    area = area.isNull() ? whole : area.intersected(whole);
    if (!tb::GetPixBaseAddr(port) || area.isEmpty())
        return {};
    QImage image(area.size(), QImage::Format_ARGB32);
    CopyPortArea(port, area, image, QPoint(0, 0));
    return image;
}

QRect PortPicture::Update(tb::GrafPtr port, const QRect& area) {
    const QRect whole = WholePort(port);
    const QRect part = area.intersected(whole);
    if (!tb::GetPixBaseAddr(port) || part.isEmpty())
        return {};
    // Made again, losing its pixels, only when the port's size changes.
    if (image_.size() != whole.size())
        image_ = QImage(whole.size(), QImage::Format_ARGB32_Premultiplied);
    // The image covers the whole port, so the part lands at its own position.
    CopyPortArea(port, part, image_, part.topLeft());
    return part;
}

} // namespace zr::qt
