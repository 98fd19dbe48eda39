#pragma once

// BMP and JPEG pictures as 24-bit images, their writers, and the search for a JPEG stream in a
// block of bytes. Files are written whole through a temporary file.

#include "media/ZR_Image.h"

#include <cstddef>

class CZR_BmpImage : public CZR_Image {
public:
    CZR_BmpImage() = default;
    ~CZR_BmpImage() override;
    // Frees the pixels and zeroes width, height and depth.
    void Clear() override;
    // Any BMP the media layer reads (every header version and depth), as red, green, blue.
    [[nodiscard]] bool Load(const char* path) override;
};

class CZR_JpegImage : public CZR_Image {
public:
    CZR_JpegImage() = default;
    [[nodiscard]] bool Load(const char* path) override;
    // Greyscale and colour streams give 24-bit pixels; truncated data fails.
    [[nodiscard]] bool LoadFromMemory(const unsigned char* data, int length);
    // Clamped to 0..100; also the quality of ZR_SaveJpeg from now on.
    void SetQuality(int quality);
    // Replaces the pixel buffer by the JPEG stream of the RGB pixels; width and height stay.
    [[nodiscard]] bool Compress(int width, int height, const unsigned char* rgbPixels);

    int32_t compressedSize = 0;
    int32_t quality = 80;
};

[[nodiscard]] bool ZR_SaveJpeg(int width, int height, const unsigned char* rgbPixels,
                               const char* path);
// The first complete stream (start-of-image through end-of-image), or null.
const unsigned char* ZR_FindJpegStream(const unsigned char* data, int length, int* streamLength);
[[nodiscard]] bool ZR_SaveGWorldAsBmp(GWorldPtr world, const char* path);
// 8 or 24 bits; pixels tightly packed, rows top to bottom; palette entries blue, green, red, 0.
[[nodiscard]] bool ZR_SaveBmp(int width, int height, int bitsPerPixel, const unsigned char* pixels,
                              const char* path, const unsigned char* palette, int paletteCount);
