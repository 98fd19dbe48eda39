#pragma once

// PNG pictures: decoding into 24-bit or 32-bit images, and writers of RGB and palette PNG files.
// Files are written whole through a temporary file.

#include "media/ZR_Image.h"

#include <cstddef>
#include <memory>

class CZR_PngImage : public CZR_Image {
public:
    CZR_PngImage() = default;
    ~CZR_PngImage() override;

    // Frees the background colour; the pixels stay.
    void Clear() override;
    [[nodiscard]] bool Load(const char* path) override;
    // One PNG stream of `length` bytes; reading never goes past its end. False for a damaged or
    // truncated stream (the image then holds no pixels).
    [[nodiscard]] bool Decode(const unsigned char* data, size_t length);
    // This 24-bit image as an RGB PNG.
    [[nodiscard]] bool Save(const char* path) const;

    int32_t colourType = 0;
    int32_t interlaceMethod = 0;
    int32_t compressionMethod = 0;
    int32_t filterMethod = 0;
    int32_t channels = 0;
    // Red, green, blue of the file's background colour, or null.
    std::unique_ptr<unsigned char[]> background;
    // One alpha byte per pixel after a 4-channel decode, or null.
    std::unique_ptr<unsigned char[]> alphaPlane;
};

[[nodiscard]] bool ZR_SaveGWorldAsPng(GWorldPtr world, const char* path);
// With a palette (entries blue, green, red, unused): an 8-bit palette PNG of index bytes;
// without: an 8-bit RGB PNG of RGB pixels.
[[nodiscard]] bool ZR_SavePng(int width, int height, const unsigned char* pixels, const char* path,
                              const unsigned char* palette, int paletteCount);
