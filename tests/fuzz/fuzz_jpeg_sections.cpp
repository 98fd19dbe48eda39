// The JPEG section reader and metadata stripper on any bytes: a stripped stream strips again to
// itself.

#include "media/ZR_JpegSections.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) {
        return 0;
    }
    auto info = std::make_unique<ZR_JpegFileInfo>();
    (void)ZR_JpegSplitSections(info.get(), data, int(size), int(size % 4));
    int length = 0;
    const std::unique_ptr<unsigned char[]> out(
        ZR_JpegStripMetadata(info.get(), data, int(size), &length));
    if (!out) {
        return 0;
    }
    int again = 0;
    const std::unique_ptr<unsigned char[]> twice(
        ZR_JpegStripMetadata(info.get(), out.get(), length, &again));
    if (!twice || again != length || std::memcmp(twice.get(), out.get(), size_t(length)) != 0) {
        std::abort();
    }
    return 0;
}
