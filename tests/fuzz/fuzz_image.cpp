// The still-image loader on any bytes: a decode either fails or gives a buffer of its size, a
// picture decoded into a world fails with it or holds its pixels, an opaque PNG (from bytes or a
// file) or a JPEG (from a file) read a row at a time gives the rows of the whole decode, and
// only a GIF can be an animation.

#include "platform/media/StillImage.h"
#include "platform/toolbox/QuickDraw.h"
#include "tests/fuzz/FuzzScratch.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// The rows `read` gives are the rows of the whole decode; a JPEG (always opaque) gives them
// exactly when the whole decode opens.
template <class Read> void CheckRows(const uint8_t* data, size_t size, bool jpegToo, Read read) {
    std::vector<uint8_t> rows;
    size_t rowBytes = 0;
    zr::media::OpaqueRows reader;
    reader.start = [&](int width, int height) {
        Check(zr::media::ImageSizeAllowed(width, height));
        rowBytes = size_t(width) * 3;
        return true;
    };
    reader.row = [&](const uint8_t* rgb) { rows.insert(rows.end(), rgb, rgb + rowBytes); };
    const bool given = read(reader);
    zr::media::StillImage whole;
    const bool decoded =
        zr::media::DecodeStillImage({data, size}, &whole, zr::media::StillChannels::RgbWhenOpaque);
    if (jpegToo && zr::media::SniffImageFormat({data, size}) == zr::media::ImageFormat::Jpeg) {
        Check(given == decoded);
    }
    if (!given) {
        return;
    }
    Check(decoded && whole.channels == 3 && whole.Size() == rows.size());
    Check(std::equal(rows.begin(), rows.end(), whole.pixels.get()));
}

// The world holds the decode's pixels as A,R,G,B (alpha 255 for an RGB decode); `decoded` is
// the decode, if any. Compared a row at a time: a picture may have tens of millions of pixels.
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
    const size_t step = size_t(decoded->channels);
    const size_t rowBytes = size_t(decoded->width) * step;
    std::vector<uint8_t> seen(rowBytes);
    const uint8_t* base = zr::tb::GetPixBaseAddr(world);
    const size_t worldRowBytes = size_t(zr::tb::GetPixRowBytes(world));
    for (int y = 0; y < decoded->height; ++y) {
        const uint8_t* p = base + size_t(y) * worldRowBytes;
        unsigned alphas = 255;
        for (size_t to = 0; to < rowBytes; to += step, p += 4) {
            std::memcpy(&seen[to], p + 1, 3);
            if (step == 4) {
                seen[to + 3] = p[0];
            }
            alphas &= p[0];
        }
        Check(std::memcmp(seen.data(), decoded->pixels.get() + size_t(y) * rowBytes, rowBytes) ==
              0);
        Check(step == 4 || alphas == 255);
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
        Check(image.pixels && (image.channels == 3 || image.channels == 4) &&
              zr::media::ImageSizeAllowed(image.width, image.height));
    }
    CheckWorld(data, size, decoded ? &image : nullptr);
    CheckRows(data, size, false, [data, size](const zr::media::OpaqueRows& reader) {
        return zr::media::DecodeOpaquePngRows({data, size}, reader);
    });
    static const zr::fuzz::ScratchFile scratch("zr_fuzz_image_");
    scratch.Write(data, size);
    CheckRows(data, size, true, [](const zr::media::OpaqueRows& reader) {
        return zr::media::ReadOpaqueFileRows(scratch.path(), reader);
    });
    Check(!zr::media::GifIsAnimated({data, size}) ||
          zr::media::SniffImageFormat({data, size}) == zr::media::ImageFormat::Gif);
    return 0;
}
