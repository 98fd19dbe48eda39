// The still-image loader on any bytes: a decode either fails or gives a buffer of its size, an
// opaque PNG read a row at a time gives the rows of the whole decode, and only a GIF can be an
// animation.

#include "platform/media/StillImage.h"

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zr::media::StillImage image;
    const auto channels =
        size % 2 ? zr::media::StillChannels::RgbWhenOpaque : zr::media::StillChannels::Rgba;
    if (zr::media::DecodeStillImage({data, size}, &image, channels)) {
        Check(image.pixels &&
              image.Rgba().size() == size_t(image.width) * size_t(image.height) * 4);
    }
    CheckRows(data, size);
    Check(!zr::media::GifIsAnimated({data, size}) ||
          zr::media::SniffImageFormat({data, size}) == zr::media::ImageFormat::Gif);
    return 0;
}
