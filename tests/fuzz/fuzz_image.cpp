// The still-image loader on any bytes: a decode either fails or gives a buffer of its size, a
// picture decoded into a world fails with it or holds its pixels, an opaque PNG read a row at a
// time gives the rows of the whole decode, and only a GIF can be an animation.

#include "platform/media/StillImage.h"
#include "platform/toolbox/QuickDraw.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void CheckRows(const uint8_t* data, size_t size) {
    std::vector<uint8_t> rows;
    size_t rowBytes = 0;
    zr::media::OpaqueRows reader;
    reader.start = [&](int width, int height) {
        Check(zr::media::ImageSizeAllowed(width, height));
        rowBytes = size_t(width) * 3;
        return true;
    };
    reader.row = [&](const uint8_t* rgb) { rows.insert(rows.end(), rgb, rgb + rowBytes); };
    if (!zr::media::DecodeOpaquePngRows({data, size}, reader)) {
        return;
    }
    zr::media::StillImage whole;
    Check(
        zr::media::DecodeStillImage({data, size}, &whole, zr::media::StillChannels::RgbWhenOpaque));
    Check(whole.channels == 3 && whole.Size() == rows.size());
    Check(std::equal(rows.begin(), rows.end(), whole.pixels.get()));
}

// The world holds the decode's pixels as A,R,G,B; `decoded` is the RGBA decode, if any.
void CheckWorld(const uint8_t* data, size_t size, const zr::media::StillImage* decoded) {
    zr::tb::GWorldPtr world{};
    const bool opened = zr::media::DecodeStillImageWorld({data, size}, &world);
    Check(opened == (decoded != nullptr));
    if (!opened) {
        Check(!world);
        return;
    }
    const zr::tb::Rect bounds = zr::tb::GetPortBounds(world);
    Check(bounds.Width() == decoded->width && bounds.Height() == decoded->height);
    const std::vector<uint8_t> rgba = decoded->Rgba();
    const uint8_t* base = zr::tb::GetPixBaseAddr(world);
    const long rowBytes = zr::tb::GetPixRowBytes(world);
    for (int y = 0; y < decoded->height; ++y) {
        const uint8_t* p = base + y * rowBytes;
        const uint8_t* q = rgba.data() + size_t(y) * size_t(decoded->width) * 4;
        for (int x = 0; x < decoded->width; ++x, p += 4, q += 4) {
            Check(p[0] == q[3] && p[1] == q[0] && p[2] == q[1] && p[3] == q[2]);
        }
    }
    zr::tb::DisposeGWorld(world);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zr::media::StillImage image;
    const auto channels =
        size % 2 ? zr::media::StillChannels::RgbWhenOpaque : zr::media::StillChannels::Rgba;
    const bool decoded = zr::media::DecodeStillImage({data, size}, &image, channels);
    if (decoded) {
        Check(image.pixels &&
              image.Rgba().size() == size_t(image.width) * size_t(image.height) * 4);
    }
    CheckWorld(data, size, decoded ? &image : nullptr);
    CheckRows(data, size);
    Check(!zr::media::GifIsAnimated({data, size}) ||
          zr::media::SniffImageFormat({data, size}) == zr::media::ImageFormat::Gif);
    return 0;
}
