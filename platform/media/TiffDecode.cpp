/*
 * Decodes a TIFF held in memory into an RGBA StillImage with straight alpha, through libtiff,
 * which is loaded on first use. Lib() resolves the function table once. DecodeTiff checks the
 * format and that table, then opens the bytes through client callbacks that read, seek and map a
 * TiffSource cursor over the caller's span. It checks the size and RGBA support before reading the
 * picture top-left first. The library's errors and warnings are silenced, and any failure returns
 * false with out untouched.
 */
#include "platform/media/StillImage.h"
#include "platform/system/LateLibrary.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <tiffio.h>

namespace zr::media {

namespace {

// The library's stable ABI name; it brings a dozen compressors' libraries with it.
constexpr const char* kTiffLibrary = "libtiff.so.6";

// X-macro naming every libtiff function used here; it is expanded once to declare the table's
// members and once to resolve them, so a function added here is covered by both.
#define ZR_TIFF_FUNCTIONS(F)                                                                       \
    F(TIFFOpenOptionsAlloc)                                                                        \
    F(TIFFOpenOptionsFree)                                                                         \
    F(TIFFOpenOptionsSetMaxSingleMemAlloc)                                                         \
    F(TIFFOpenOptionsSetErrorHandlerExtR)                                                          \
    F(TIFFOpenOptionsSetWarningHandlerExtR)                                                        \
    F(TIFFClientOpenExt)                                                                           \
    F(TIFFClose)                                                                                   \
    F(TIFFGetField)                                                                                \
    F(TIFFRGBAImageOK)                                                                             \
    F(TIFFReadRGBAImageOriented)

struct Tiff {
    bool ok = false;
    ZR_TIFF_FUNCTIONS(ZR_LATE_FUNCTION)
    void ResolveFrom(platform::LateLibrary& library) { ZR_TIFF_FUNCTIONS(ZR_LATE_RESOLVE) }
};

// Loaded on the first call and kept for the program's life; DecodeTiff checks ok before calling
// any member.
const Tiff& Lib() {
    static const Tiff tiff = platform::LoadLateTable<Tiff>(kTiffLibrary, "TIFF pictures");
    return tiff;
}

// Read cursor over the caller's bytes, which it does not own; Seek may leave position past size,
// and reads then return 0.
struct TiffSource {
    const uint8_t* data = nullptr;
    toff_t size = 0;
    toff_t position = 0;
};

// Copies at most what is left past position: a request of 100 bytes at position 90 of 120 gives
// 30. A request at or past the end gives 0.
tmsize_t ReadFromMemory(thandle_t handle, void* target, tmsize_t length) {
    auto* source = static_cast<TiffSource*>(handle);
    if (length <= 0 || source->position >= source->size) {
        return 0;
    }
    toff_t count = std::min<toff_t>(toff_t(length), source->size - source->position);
    std::memcpy(target, source->data + source->position, count);
    source->position += count;
    return tmsize_t(count);
}

tmsize_t RefuseWrite(thandle_t, void*, tmsize_t) {
    return 0;
}

// A whence other than SEEK_CUR or SEEK_END counts from the start. The check refuses a base plus
// offset that would wrap past the largest toff_t.
toff_t Seek(thandle_t handle, toff_t offset, int whence) {
    auto* source = static_cast<TiffSource*>(handle);
    toff_t base = whence == SEEK_CUR ? source->position : whence == SEEK_END ? source->size : 0;
    if (offset > std::numeric_limits<toff_t>::max() - base) {
        return toff_t(-1);
    }
    source->position = base + offset;
    return source->position;
}

int CloseNothing(thandle_t) {
    return 0;
}
toff_t Size(thandle_t handle) {
    return static_cast<TiffSource*>(handle)->size;
}
// The bytes are already in memory, so they are handed out as the file's mapping, which the
// library only reads. It then reads tiles and strips in place with its own bounds checks;
// unmapped, it rejects uncompressed tiles whose byte count is not a multiple of its read
// buffer's rounding.
int MapBytes(thandle_t handle, void** base, toff_t* size) {
    auto* source = static_cast<TiffSource*>(handle);
    *base = const_cast<uint8_t*>(source->data);
    *size = source->size;
    return 1;
}
// Nothing to unmap: the bytes belong to the caller's span.
void KeepBytes(thandle_t, void*, toff_t) {}
// Returning nonzero tells the library the message was handled, so nothing is printed.
int Silence(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

struct OptionsDeleter {
    void operator()(TIFFOpenOptions* options) const { Lib().TIFFOpenOptionsFree(options); }
};
struct TiffCloser {
    void operator()(TIFF* tiff) const { Lib().TIFFClose(tiff); }
};

} // namespace

// Only data sniffed as TIFF reaches the library; out is assigned only when every step succeeds.
bool DecodeTiff(std::span<const uint8_t> bytes, StillImage* out) {
    if (SniffImageFormat(bytes) != ImageFormat::Tiff || !Lib().ok) {
        return false;
    }
    const Tiff& lib = Lib();
    std::unique_ptr<TIFFOpenOptions, OptionsDeleter> options(lib.TIFFOpenOptionsAlloc());
    if (!options) {
        return false;
    }
    // Caps any single allocation inside the library at the RGBA size of the largest allowed
    // picture, so a header claiming huge strips fails there instead of allocating.
    lib.TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), kMaxImagePixels * 4);
    lib.TIFFOpenOptionsSetErrorHandlerExtR(options.get(), Silence, nullptr);
    lib.TIFFOpenOptionsSetWarningHandlerExtR(options.get(), Silence, nullptr);
    TiffSource source{bytes.data(), bytes.size(), 0};
    std::unique_ptr<TIFF, TiffCloser> tiff(
        lib.TIFFClientOpenExt("image", "r", &source, ReadFromMemory, RefuseWrite, Seek,
                              CloseNothing, Size, MapBytes, KeepBytes, options.get()));
    if (!tiff) {
        return false;
    }
    uint32_t width = 0;
    uint32_t height = 0;
    char message[1024] = {};
    // The size is checked against the engine's limit before the pixel buffer is allocated;
    // TIFFRGBAImageOK refuses layouts the RGBA reader cannot convert, writing its reason into
    // message.
    if (lib.TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) != 1 ||
        lib.TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height) != 1 ||
        !ImageSizeAllowed(width, height) || !lib.TIFFRGBAImageOK(tiff.get(), message)) {
        return false;
    }
    // The library packs each pixel as 0xAABBGGRR, which is R, G, B, A in memory on this
    // byte order.
    static_assert(std::endian::native == std::endian::little);
    StillImage image;
    image.Allocate(int(width), int(height), 4);
    uint8_t* rgba = image.pixels.get();
    if (!lib.TIFFReadRGBAImageOriented(tiff.get(), width, height, reinterpret_cast<uint32_t*>(rgba),
                                       ORIENTATION_TOPLEFT, 1)) {
        return false;
    }
    // The library premultiplies colours by alpha; callers expect straight alpha.
    for (size_t i = 0; i < image.Size(); i += 4) {
        const unsigned alpha = rgba[i + 3];
        if (alpha != 0 && alpha != 255) {
            for (size_t c = 0; c < 3; ++c) {
                rgba[i + c] = uint8_t(std::min(255u, (rgba[i + c] * 255 + alpha / 2) / alpha));
            }
        }
    }
    *out = std::move(image);
    // Run on the final straight-alpha pixels, after they are moved into out.
    UpdateOpacity(out);
    return true;
}

} // namespace zr::media
