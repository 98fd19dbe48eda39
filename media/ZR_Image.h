#pragma once

// The pixel image: an owned buffer of 24-bit (red, green, blue) or 32-bit (red, green, blue,
// alpha) pixels, rows top to bottom with no padding, and its resampler. Colours given as one
// integer are 0x00BBGGRR. Images are checked against the media layer's size limits, so byte
// counts always fit.

#include "platform/toolbox/QuickDraw.h"

#include <cstdint>
#include <vector>

using zr::tb::GWorldPtr;
using zr::tb::Rect;

class CZR_Image {
public:
    CZR_Image() = default;
    virtual ~CZR_Image();
    CZR_Image(const CZR_Image&) = delete;
    CZR_Image& operator=(const CZR_Image&) = delete;

    // Frees the pixels; width, height and depth stay.
    virtual void Clear();
    // False here; the subclasses load their files.
    [[nodiscard]] virtual bool Load(const char* path);

    // Without pixels a buffer of undefined content is made; with pixels and `copy` they are
    // copied; without `copy` the buffer (from array new) is taken over. False for a depth other
    // than 24 or 32 or a size outside the limits (the image is then empty).
    bool Create(int width, int height, unsigned bitsPerPixel, unsigned char* pixels, bool copy);
    // Keeps the buffer when it is large enough. False (nothing changed) outside the limits.
    bool SetSize(int width, int height);
    unsigned char* GetPixelAddress(int x, int y) const;
    void Fill(int colour);
    // 24-bit copy of a 32-bit world's red, green and blue bytes.
    [[nodiscard]] bool FromGWorld(GWorldPtr* world);
    void Scale(int width, int height);
    CZR_Image* FlipVertical();
    CZR_Image* FlipHorizontal();
    // Quarter turns only: 90 and -270 clockwise, 180 and -180, 270 and -90 counter-clockwise;
    // other angles do nothing.
    void RotateQuarter(int degrees);
    // Any angle about the centre; target pixels no source pixel reaches are zero.
    void Rotate(int degrees);
    // Draws at (x, y) of a 32-bit world, cut at every edge of the port.
    void DrawToGWorld(GWorldPtr* world, int x, int y) const;
    bool CopyFrom(const CZR_Image& other);
    // Pastes this 24-bit image into a 24-bit target at (x, y), cut at the target's edges.
    void CopyInto(CZR_Image& target, int x, int y) const;
    // Mixes two 24-bit images of one size; false (nothing changed) otherwise.
    bool Blend(const CZR_Image& other, int alpha);

    int32_t size = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t bitsPerPixel = 0;
    unsigned char* pixels = nullptr;

protected:
    int BytesPerPixel() const { return bitsPerPixel / 8; }
    // Replaces the buffer (from array new) and the size fields.
    void Adopt(unsigned char* buffer, int newWidth, int newHeight);
};

// One output's inputs and weights.
struct ZR_ResampleContribution {
    std::vector<double> weights;
    int left = 0;
    int right = 0;
};

struct ZR_ResampleTable {
    std::vector<ZR_ResampleContribution> contributions;
    int windowSize = 0;
    int outputs = 0;
};

// Triangle-filter weights for `outputs` samples taken from `inputs` at `scale` = outputs/inputs.
ZR_ResampleTable* ZR_NewResampleTable(int outputs, int inputs, double scale);
void ZR_DeleteResampleTable(ZR_ResampleTable* table);
// Resamples pixels of `source`'s size to `target`'s size (both at the origin); a new buffer
// (array new), or null when the sizes are equal or not usable.
unsigned char* ZR_ResamplePixels(const unsigned char* pixels, const Rect* source,
                                 const Rect* target, int bitsPerPixel);
