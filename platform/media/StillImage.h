#pragma once

// Still images decoded from their bytes. The format is chosen by content, never by name: PNG,
// JPEG, GIF (first frame on its logical screen), TIFF (first page) and BMP (every header version,
// 1 to 32 bits, run-length coded, either row order). Anything else, and any damaged file, fails.
// Dimensions are checked against the limits below before any buffer is sized from them.

#include "platform/media/FileIdentity.h"
#include "platform/toolbox/Types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <sys/types.h>
#include <vector>

namespace zr::media {

constexpr int kMaxImageSide = 16384;
constexpr int64_t kMaxImagePixels = int64_t(64) * 1024 * 1024;
// Files larger than this are not read at all.
constexpr int64_t kMaxImageFileBytes = int64_t(512) * 1024 * 1024;

enum class ImageFormat { Unknown, Png, Jpeg, Gif, Tiff, Bmp };

// Straight (not premultiplied) RGBA, or RGB for an opaque picture decoded for RGB; rows top to
// bottom, no padding. The buffer comes from array new, so an image class can take it over.
struct StillImage {
    int width = 0;
    int height = 0;
    int channels = 4;
    bool opaque = true; // every alpha byte is 255 (always so with 3 channels)
    std::unique_ptr<uint8_t[]> pixels;

    size_t Size() const { return size_t(width) * size_t(height) * size_t(channels); }
    // A buffer of undefined content.
    void Allocate(int newWidth, int newHeight, int newChannels);
    // A copy as RGBA, whatever the channels.
    std::vector<uint8_t> Rgba() const;
};

enum class StillChannels { Rgba, RgbWhenOpaque };

// A file's bytes in memory that the read fills without clearing it first: a large picture costs
// one pass over its bytes, not two. Reads as a span of its bytes.
class FileBytes {
public:
    FileBytes() = default;
    // A copy of the bytes.
    explicit FileBytes(std::span<const uint8_t> bytes);
    // `size` bytes of undefined content, for a read to fill.
    static FileBytes ForOverwrite(size_t size);

    // Where a read puts the bytes. Only const access is named data(), so that the bytes are a
    // contiguous range of const bytes and convert to a span.
    uint8_t* Writable() { return bytes_.get(); }
    const uint8_t* data() const { return bytes_.get(); }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const uint8_t* begin() const { return bytes_.get(); }
    const uint8_t* end() const { return bytes_.get() + size_; }

private:
    std::unique_ptr<uint8_t[]> bytes_;
    size_t size_ = 0;
};

ImageFormat SniffImageFormat(std::span<const uint8_t> bytes);
// True for sizes inside the limits (both sides at least 1).
bool ImageSizeAllowed(int64_t width, int64_t height);

[[nodiscard]] bool DecodeStillImage(std::span<const uint8_t> bytes, StillImage* out,
                                    StillChannels channels = StillChannels::Rgba);
[[nodiscard]] bool LoadStillImageFile(const std::string& path, StillImage* out,
                                      StillChannels channels = StillChannels::Rgba);
// A JPEG file decoded as it is read (DecodeJpeg's pixels and failures), never held whole.
[[nodiscard]] bool LoadJpegFile(const std::string& path, StillImage* out, bool rgb);
// A JPEG file decoded straight from the file and then held open, to decode again later without
// keeping its bytes: a file renamed or removed since reads as it was, one written over in place
// is refused rather than read as another picture.
class HeldJpegFile {
public:
    HeldJpegFile() = default;
    ~HeldJpegFile();
    HeldJpegFile(HeldJpegFile&& other) noexcept;
    HeldJpegFile& operator=(HeldJpegFile&& other) noexcept;
    HeldJpegFile(const HeldJpegFile&) = delete;
    HeldJpegFile& operator=(const HeldJpegFile&) = delete;

    // LoadJpegFile's pixels and failures; the file is held only when it decoded.
    [[nodiscard]] bool Load(const std::string& path, StillImage* out, bool rgb);
    // The held file decoded again; false without one, or once it has been written over.
    [[nodiscard]] bool Decode(StillImage* out, bool rgb) const;
    bool IsHeld() const { return fd_ >= 0; }

private:
    bool Unchanged() const;

    int fd_ = -1;
    FileIdentity identity_; // the file as it stood when opened
};
// The whole file, refused beyond kMaxImageFileBytes.
[[nodiscard]] bool ReadImageFileBytes(const std::string& path, FileBytes* out);

// The decoders behind DecodeStillImage; each fails on bytes of another format. PNG and JPEG
// decode straight to RGB when asked and the picture has no alpha; the others give RGBA.
[[nodiscard]] bool DecodePng(std::span<const uint8_t> bytes, StillImage* out,
                             bool rgbWhenOpaque = false);
[[nodiscard]] bool DecodeJpeg(std::span<const uint8_t> bytes, StillImage* out, bool rgb = false);
[[nodiscard]] bool DecodeGif(std::span<const uint8_t> bytes, StillImage* out);
// True when a GIF holds a second image after a whole first one: an animation, which opens as a
// movie file rather than as its first frame.
[[nodiscard]] bool GifIsAnimated(std::span<const uint8_t> bytes);
[[nodiscard]] bool DecodeTiff(std::span<const uint8_t> bytes, StillImage* out);
[[nodiscard]] bool DecodeBmp(std::span<const uint8_t> bytes, StillImage* out);

// An opaque picture a row at a time, for readers that keep no whole picture: `start` gets the
// size first and may refuse it, then `row` each row top down as tight RGB (3 bytes a pixel; the
// buffer is reused for the next row). PNG pictures without alpha that are not interlaced, and
// (from a file) JPEG: false for anything else, at once, and for damaged files, after any rows
// read before the damage.
struct OpaqueRows {
    std::function<bool(int width, int height)> start;
    std::function<void(const uint8_t* rgb)> row;
};
[[nodiscard]] bool DecodeOpaquePngRows(std::span<const uint8_t> bytes, const OpaqueRows& rows);
// The same for a PNG or JPEG file, read as it decodes; any other file is refused from its first
// bytes.
[[nodiscard]] bool ReadOpaqueFileRows(const std::string& path, const OpaqueRows& rows);

// The picture in a new 32-bit world of its size (A,R,G,B, straight alpha), the same pixels and
// the same failures as DecodeStillImage. PNG and JPEG decode row by row straight into the
// world, holding no other copy of the picture; interlaced PNG fills it in passes. On failure
// there is no world.
[[nodiscard]] bool DecodeStillImageWorld(std::span<const uint8_t> bytes, tb::GWorldPtr* out);
// The same for a file; PNG and JPEG are read as they decode, never held whole.
[[nodiscard]] bool LoadStillImageWorld(const std::string& path, tb::GWorldPtr* out);

// Sets `opaque` from the alpha bytes.
void UpdateOpacity(StillImage* image);
// An opaque RGBA picture becomes RGB in place.
void DropOpaqueAlpha(StillImage* image);

} // namespace zr::media
