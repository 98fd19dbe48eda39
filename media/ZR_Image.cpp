/*
 * Holds an image as one packed buffer of 24- or 32-bit pixels, row after row with no padding, and
 * edits it in place or through a new buffer. Scaling, flips and rotations build a fresh buffer and
 * hand it to Adopt, which frees the old one and records the new width, height and size. Pixels
 * move to and from 4-byte-per-pixel graphics worlds, where the first byte is the alpha that
 * DrawToGWorld writes and FromGWorld skips. Scaling uses a separable tent filter:
 * ZR_NewResampleTable gives each output sample its input range and weights, and ZR_ResamplePixels
 * applies it across rows, then down columns.
 */
#include "media/ZR_Image.h"

#include "platform/media/StillImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

// The product is taken in 64 bits, so a large width times height cannot wrap before it is compared
// with the limit.
bool SizeAllowed(int width, int height) {
    return width >= 0 && height >= 0 && int64_t(width) * height <= zr::media::kMaxImagePixels;
}

// Unclamped 0x00BBGGRR channels.
uint8_t Channel(int colour, int shift) {
    // For 0x00336699, shift 0 gives 0x99 and shift 16 gives 0x33.
    return uint8_t((colour >> shift) & 0xFF);
}

} // namespace

CZR_Image::~CZR_Image() {
    delete[] pixels;
    size = 0;
}

// Leaves width, height and depth as they were; only the buffer and size go.
void CZR_Image::Clear() {
    delete[] pixels;
    pixels = nullptr;
    size = 0;
}

// Always fails, leaving the image as it was.
bool CZR_Image::Load(const char*) {
    return false;
}

// Takes ownership of buffer, which must come from new[] and hold newWidth × newHeight pixels at
// the current depth; bitsPerPixel is unchanged.
void CZR_Image::Adopt(unsigned char* buffer, int newWidth, int newHeight) {
    delete[] pixels;
    pixels = buffer;
    width = newWidth;
    height = newHeight;
    size = newWidth * newHeight * BytesPerPixel();
}

// With a source and copy false, the image takes ownership of source and frees it even on failure.
// With copy true it copies size bytes. With no source the new buffer is left uninitialised.
bool CZR_Image::Create(int newWidth, int newHeight, unsigned depth, unsigned char* source,
                       bool copy) {
    Clear();
    // A subclass's Clear may keep the pixels; they are replaced here all the same.
    CZR_Image::Clear();
    if ((depth != 24 && depth != 32) || !SizeAllowed(newWidth, newHeight)) {
        if (source && !copy) {
            delete[] source;
        }
        return false;
    }
    width = newWidth;
    height = newHeight;
    bitsPerPixel = uint16_t(depth);
    size = width * height * BytesPerPixel();
    if (source && !copy) {
        pixels = source;
        return true;
    }
    pixels = new unsigned char[size_t(size)];
    if (source) {
        std::memcpy(pixels, source, size_t(size));
    }
    return true;
}

// Reallocates only when the new size exceeds the buffer or there is no buffer, so shrinking keeps
// the old bytes without rearranging them. At least 1 byte is allocated, so a 0×0 image still has
// pixels. The depth is unchanged.
bool CZR_Image::SetSize(int newWidth, int newHeight) {
    if (!SizeAllowed(newWidth, newHeight)) {
        return false;
    }
    int32_t needed = newWidth * newHeight * BytesPerPixel();
    if (needed > size || !pixels) {
        delete[] pixels;
        pixels = new unsigned char[size_t(std::max(needed, 1))];
    }
    size = needed;
    width = newWidth;
    height = newHeight;
    return true;
}

// x and y must lie inside the image; the offset is (x + y × width) × bytes per pixel.
unsigned char* CZR_Image::GetPixelAddress(int x, int y) const {
    return pixels + (size_t(x) + size_t(y) * width) * BytesPerPixel();
}

// Only the first BytesPerPixel bytes of R, G, B, 255 are copied, so a 24-bit image takes no alpha.
// 0x00336699 fills each pixel with 99 66 33 (FF).
void CZR_Image::Fill(int colour) {
    if (!pixels || (bitsPerPixel != 24 && bitsPerPixel != 32)) {
        return;
    }
    const uint8_t rgba[4] = {Channel(colour, 0), Channel(colour, 8), Channel(colour, 16), 255};
    const int step = BytesPerPixel();
    for (int32_t i = 0; i + step <= size; i += step) {
        std::memcpy(pixels + i, rgba, size_t(step));
    }
}

// Becomes a 24-bit image of the world's size and copies bytes 1–3 of each 4-byte source pixel,
// dropping byte 0. Rows are read at the world's row stride, which may exceed width × 4.
bool CZR_Image::FromGWorld(GWorldPtr* world) {
    if (!world || !zr::tb::GetPixBaseAddr(*world)) {
        return false;
    }
    const Rect bounds = zr::tb::GetPortBounds(*world);
    const int w = bounds.Width();
    const int h = bounds.Height();
    const int32_t needed = w * h * 3;
    if (!pixels || needed != size) {
        delete[] pixels;
        pixels = new unsigned char[size_t(std::max(needed, 1))];
    }
    width = w;
    height = h;
    bitsPerPixel = 24;
    size = needed;
    const uint8_t* base = zr::tb::GetPixBaseAddr(*world);
    const long rowBytes = zr::tb::GetPixRowBytes(*world);
    unsigned char* out = pixels;
    for (int y = 0; y < h; ++y) {
        const uint8_t* in = base + y * rowBytes;
        for (int x = 0; x < w; ++x, in += 4, out += 3) {
            out[0] = in[1];
            out[1] = in[2];
            out[2] = in[3];
        }
    }
    return true;
}

// An equal or disallowed size, or a failed resample, leaves the image unchanged.
void CZR_Image::Scale(int newWidth, int newHeight) {
    if (!pixels || (newWidth == width && newHeight == height) ||
        !SizeAllowed(newWidth, newHeight)) {
        return;
    }
    const Rect source = zr::tb::MakeRect(0, 0, width, height);
    const Rect target = zr::tb::MakeRect(0, 0, newWidth, newHeight);
    unsigned char* scaled = ZR_ResamplePixels(pixels, &source, &target, bitsPerPixel);
    if (scaled) {
        Adopt(scaled, newWidth, newHeight);
    }
}

// Row y moves to row height − 1 − y.
CZR_Image* CZR_Image::FlipVertical() {
    if (!pixels) {
        return this;
    }
    auto* flipped = new unsigned char[size_t(size)];
    const size_t rowBytes = size_t(width) * BytesPerPixel();
    for (int y = 0; y < height; ++y) {
        std::memcpy(flipped + (height - 1 - y) * rowBytes, pixels + y * rowBytes, rowBytes);
    }
    Adopt(flipped, width, height);
    return this;
}

CZR_Image* CZR_Image::FlipHorizontal() {
    if (!pixels) {
        return this;
    }
    auto* flipped = new unsigned char[size_t(size)];
    const int step = BytesPerPixel();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::memcpy(flipped + (size_t(y) * width + (width - 1 - x)) * step,
                        GetPixelAddress(x, y), size_t(step));
        }
    }
    Adopt(flipped, width, height);
    return this;
}

// Exact quarter turns by index mapping; any other angle is ignored. Clockwise 90 sends (x, y) to
// (h−1−y, x), so on a 3×2 image (0,0) lands at (1,0), the top-right of the 2×3 result. The buffer
// size is unchanged because w × h is.
void CZR_Image::RotateQuarter(int degrees) {
    const bool clockwise = degrees == 90 || degrees == -270;
    const bool half = degrees == 180 || degrees == -180;
    const bool counter = degrees == 270 || degrees == -90;
    if (!pixels || !(clockwise || half || counter)) {
        return;
    }
    const int w = width;
    const int h = height;
    const int newWidth = half ? w : h;
    const int step = BytesPerPixel();
    auto* turned = new unsigned char[size_t(size)];
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int tx = clockwise ? h - 1 - y : half ? w - 1 - x : y;
            int ty = clockwise ? x : half ? h - 1 - y : w - 1 - x;
            std::memcpy(turned + (size_t(ty) * newWidth + tx) * step, GetPixelAddress(x, y),
                        size_t(step));
        }
    }
    Adopt(turned, newWidth, half ? h : w);
}

// Works for any angle. Each source pixel is rotated about the centre and rounded to a destination;
// pixels landing outside are dropped, and uncovered spots stay at the buffer's zero fill. The size
// swaps only for ±90 and ±270; other angles keep it.
void CZR_Image::Rotate(int degrees) {
    if (!pixels || degrees == 0) {
        return;
    }
    const int oldWidth = width;
    const int oldHeight = height;
    const bool swap = degrees == 90 || degrees == 270 || degrees == -90 || degrees == -270;
    const int newWidth = swap ? oldHeight : oldWidth;
    const int newHeight = swap ? oldWidth : oldHeight;
    const float angle = float(degrees * 0.017453292519943295);
    const float cosine = std::cos(angle);
    const float sine = std::sin(angle);
    const int cx = int(oldWidth * 0.5);
    const int cy = int(oldHeight * 0.5);
    const int tx = int(newWidth * 0.5);
    const int ty = int(newHeight * 0.5);
    const int step = BytesPerPixel();
    auto* turned = new unsigned char[size_t(size)]();
    for (int y = 0; y < oldHeight; ++y) {
        int columnFix = 0;
        int rowFix = 0;
        for (int x = 0; x < oldWidth; ++x) {
            const float dx = float(x - cx);
            const float dy = float(y - cy);
            const int X = tx + int(cosine * dx - sine * dy + 0.5f);
            const int Y = ty + int(sine * dx + cosine * dy + 0.5f);
            // Once a rounded coordinate lands exactly on newWidth or newHeight, that pixel and the
            // rest of its row shift back by one. With newWidth 4, X = 4 becomes 3.
            columnFix = X == newWidth ? -1 : columnFix;
            rowFix = Y == newHeight ? -1 : rowFix;
            const int px = X + columnFix;
            const int py = Y + rowFix;
            if (px >= 0 && px < newWidth && py >= 0 && py < newHeight) {
                std::memcpy(turned + (size_t(py) * newWidth + px) * step, GetPixelAddress(x, y),
                            size_t(step));
            }
        }
    }
    Adopt(turned, newWidth, newHeight);
}

// Negative x or y draws nothing, and the right and bottom are clipped to the world's bounds. Each
// pixel is written as alpha (the fourth byte for 32-bit, else 255) followed by its three bytes.
void CZR_Image::DrawToGWorld(GWorldPtr* world, int x, int y) const {
    if (!world || !pixels || x < 0 || y < 0) {
        return;
    }
    uint8_t* base = zr::tb::GetPixBaseAddr(*world);
    if (!base) {
        return;
    }
    const Rect bounds = zr::tb::GetPortBounds(*world);
    const long rowBytes = zr::tb::GetPixRowBytes(*world);
    const int columns = std::min(width, bounds.Width() - x);
    const int rows = std::min(height, bounds.Height() - y);
    const int step = BytesPerPixel();
    for (int r = 0; r < rows; ++r) {
        uint8_t* out = base + (y + r) * rowBytes + x * 4;
        const unsigned char* in = GetPixelAddress(0, r);
        for (int c = 0; c < columns; ++c, out += 4, in += step) {
            out[0] = step == 4 ? in[3] : 255;
            out[1] = in[0];
            out[2] = in[1];
            out[3] = in[2];
        }
    }
}

// Self-copy returns early because Create first clears this image, which would free the very pixels
// it is about to copy.
bool CZR_Image::CopyFrom(const CZR_Image& other) {
    if (this == &other) {
        return true;
    }
    return Create(other.width, other.height, other.bitsPerPixel, other.pixels, true);
}

// Works only when both images are 24-bit. Whatever falls outside target, from negative x or y or
// past its edges, is clipped, and each remaining row is one memcpy.
void CZR_Image::CopyInto(CZR_Image& target, int x, int y) const {
    if (!pixels || !target.pixels || bitsPerPixel != 24 || target.bitsPerPixel != 24) {
        return;
    }
    const int left = std::max(0, -x);
    const int top = std::max(0, -y);
    const int right = std::min(width, target.width - x);
    const int bottom = std::min(height, target.height - y);
    if (right <= left) {
        return;
    }
    for (int r = top; r < bottom; ++r) {
        std::memcpy(target.GetPixelAddress(x + left, y + r), GetPixelAddress(left, r),
                    size_t(right - left) * 3);
    }
}

// alpha weights this image and 255 − alpha the other. At alpha 128, 200 and 100 give 200×128/255 +
// 100×127/255 ≈ 150.2, truncated to 150. Both images must be 24-bit and the same size.
bool CZR_Image::Blend(const CZR_Image& other, int alpha) {
    if (!pixels || !other.pixels || bitsPerPixel != 24 || other.bitsPerPixel != 24 ||
        width != other.width || height != other.height) {
        return false;
    }
    for (int32_t i = 0; i < size; ++i) {
        pixels[i] =
            uint8_t(int(pixels[i] * alpha / 255.0 + other.pixels[i] * (255 - alpha) / 255.0));
    }
    return true;
}

// scale is outputs/inputs. Shrinking widens the tent to 1/scale input samples and lowers it;
// enlarging uses a width-1 tent, which is linear interpolation. For 100→50 (scale 0.5) the width
// is 2 and the window 5, and output 10 centres on input 20 with weights 0, .25, .5, .25, 0 over
// inputs 18–22.
ZR_ResampleTable* ZR_NewResampleTable(int outputs, int inputs, double scale) {
    auto table = std::make_unique<ZR_ResampleTable>();
    const double filterWidth = scale < 1 ? 1 / scale : 1;
    const double weightScale = scale < 1 ? scale : 1;
    table->windowSize = 2 * int(std::ceil(filterWidth)) + 1;
    table->outputs = outputs;
    table->contributions.resize(size_t(outputs));
    for (int i = 0; i < outputs; ++i) {
        ZR_ResampleContribution& c = table->contributions[size_t(i)];
        const double centre = i / scale;
        c.left = std::max(0, int(std::floor(centre - filterWidth)));
        c.right = std::min(inputs - 1, int(std::ceil(centre + filterWidth)));
        // Floor and ceil can span one sample more than the window: centre 20.5 with width 2 gives
        // 18–23. One end is then dropped, the left one in the first half of the inputs and the
        // right one otherwise.
        if (c.right - c.left + 1 > table->windowSize) {
            if (c.left < (inputs - 1) / 2) {
                ++c.left;
            } else {
                --c.right;
            }
        }
        c.right = std::min(c.right, c.left + table->windowSize - 1);
        c.weights.assign(size_t(table->windowSize), 0.0);
        double total = 0;
        for (int j = c.left; j <= c.right; ++j) {
            const double d = std::fabs((centre - j) * weightScale);
            const double weight = (d < 1 ? 1 - d : 0) * weightScale;
            c.weights[size_t(j - c.left)] = weight;
            total += weight;
        }
        // Normalising the weights to sum to 1 keeps flat areas at their value; an all-zero window
        // stays zero.
        if (total > 0) {
            for (double& weight : c.weights) {
                weight /= total;
            }
        }
    }
    return table.release();
}

// Frees a table from ZR_NewResampleTable, which hands it out as a raw pointer.
void ZR_DeleteResampleTable(ZR_ResampleTable* table) {
    delete table;
}

namespace {

struct TableDeleter {
    void operator()(ZR_ResampleTable* table) const { ZR_DeleteResampleTable(table); }
};
using TableHolder = std::unique_ptr<ZR_ResampleTable, TableDeleter>;

// Resamples `count` lines of `inputs` samples into `outputs` samples each. A sample is `step`
// bytes; consecutive samples of one line are `sampleStride` bytes apart, lines `lineStride`.
void ResampleLines(const unsigned char* in, unsigned char* out, int count, int inputs, int outputs,
                   int step, size_t inSample, size_t inLine, size_t outSample, size_t outLine) {
    // Builds the table once per call and shares it across every line.
    TableHolder table(ZR_NewResampleTable(outputs, inputs, double(outputs) / inputs));
    for (int line = 0; line < count; ++line) {
        for (int i = 0; i < outputs; ++i) {
            const ZR_ResampleContribution& c = table->contributions[size_t(i)];
            for (int channel = 0; channel < step; ++channel) {
                double sum = 0;
                for (int j = c.left; j <= c.right; ++j) {
                    sum +=
                        c.weights[size_t(j - c.left)] * in[line * inLine + j * inSample + channel];
                }
                // Rounded half up and clamped to 0..255.
                out[line * outLine + i * outSample + channel] =
                    uint8_t(std::clamp(int(sum + 0.5), 0, 255));
            }
        }
    }
}

} // namespace

// Runs in two passes: rows are resampled across to tw into `across` (tw × sh), then its columns
// down to th, and a pass whose size doesn't change is a plain copy. Only the rectangles' sizes are
// used. Returns null for equal or non-positive sizes; the result comes from new[].
unsigned char* ZR_ResamplePixels(const unsigned char* pixels, const Rect* source,
                                 const Rect* target, int bitsPerPixel) {
    if (!pixels || !source || !target) {
        return nullptr;
    }
    const int sw = source->Width();
    const int sh = source->Height();
    const int tw = target->Width();
    const int th = target->Height();
    if ((sw == tw && sh == th) || sw <= 0 || sh <= 0 || tw <= 0 || th <= 0 ||
        !SizeAllowed(tw, sh) || !SizeAllowed(tw, th)) {
        return nullptr;
    }
    const int step = bitsPerPixel == 24 ? 3 : 4;
    std::vector<unsigned char> across(size_t(tw) * sh * step);
    if (sw == tw) {
        std::memcpy(across.data(), pixels, across.size());
    } else {
        ResampleLines(pixels, across.data(), sh, sw, tw, step, step, size_t(sw) * step, step,
                      size_t(tw) * step);
    }
    auto* result = new unsigned char[size_t(tw) * th * step];
    if (sh == th) {
        std::memcpy(result, across.data(), across.size());
    } else {
        // Treats columns as lines: one row (tw × step) apart per sample and one pixel apart per
        // line.
        ResampleLines(across.data(), result, tw, sh, th, step, size_t(tw) * step, step,
                      size_t(tw) * step, step);
    }
    return result;
}
