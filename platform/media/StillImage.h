#pragma once

// Still images decoded from their bytes. The format is chosen by content, never by name: PNG,
// JPEG, GIF (first frame on its logical screen), TIFF (first page) and BMP (every header version,
// 1 to 32 bits, run-length coded, either row order). Anything else, and any damaged file, fails.
// Dimensions are checked against the limits below before any buffer is sized from them.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zr::media {

constexpr int kMaxImageSide = 16384;
constexpr int64_t kMaxImagePixels = int64_t(64) * 1024 * 1024;
// Files larger than this are not read at all.
constexpr int64_t kMaxImageFileBytes = int64_t(512) * 1024 * 1024;

enum class ImageFormat { Unknown, Png, Jpeg, Gif, Tiff, Bmp };

// Straight (not premultiplied) RGBA, rows top to bottom, no padding.
struct StillImage {
    int width = 0;
    int height = 0;
    bool opaque = true; // every alpha byte is 255
    std::vector<uint8_t> rgba;
};

ImageFormat SniffImageFormat(std::span<const uint8_t> bytes);
// True for sizes inside the limits (both sides at least 1).
bool ImageSizeAllowed(int64_t width, int64_t height);

[[nodiscard]] bool DecodeStillImage(std::span<const uint8_t> bytes, StillImage* out);
[[nodiscard]] bool LoadStillImageFile(const std::string& path, StillImage* out);
// The whole file, refused beyond kMaxImageFileBytes.
[[nodiscard]] bool ReadImageFileBytes(const std::string& path, std::vector<uint8_t>* out);

// The decoders behind DecodeStillImage; each fails on bytes of another format.
[[nodiscard]] bool DecodePng(std::span<const uint8_t> bytes, StillImage* out);
[[nodiscard]] bool DecodeJpeg(std::span<const uint8_t> bytes, StillImage* out);
[[nodiscard]] bool DecodeGif(std::span<const uint8_t> bytes, StillImage* out);
[[nodiscard]] bool DecodeTiff(std::span<const uint8_t> bytes, StillImage* out);
[[nodiscard]] bool DecodeBmp(std::span<const uint8_t> bytes, StillImage* out);

// Sets `opaque` from the alpha bytes.
void UpdateOpacity(StillImage* image);

} // namespace zr::media
