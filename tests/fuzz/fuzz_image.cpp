// The still-image loader on any bytes: a decode either fails or gives a buffer of its size.

#include "platform/media/StillImage.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zr::media::StillImage image;
    const auto channels =
        size % 2 ? zr::media::StillChannels::RgbWhenOpaque : zr::media::StillChannels::Rgba;
    if (zr::media::DecodeStillImage({data, size}, &image, channels) &&
        (!image.pixels || image.Rgba().size() != size_t(image.width) * size_t(image.height) * 4)) {
        std::abort();
    }
    return 0;
}
