/*
 * Paints into an NPPixelPort whose pixels are four bytes each, stored A, R, G, B, with rows
 * rowBytes apart. Each public painter first passes the requested size through Clip, which rejects
 * an unusable port and clamps the area to the port. It then fills or blends rectangles anchored at
 * the origin. PaintCaption also draws text in a built-in 3x5 bitmap font scaled by kScale, picking
 * black or white ink from the background's brightness.
 */
#include "plugin_standin/StandinPaint.h"

#include <algorithm>
#include <cctype>

namespace standin {
namespace {

// 3x5 glyphs, rows top to bottom, three bits each (bit 2 is the left column).
struct Glyph {
    char c;
    uint16_t rows;
};
// G packs five 3-bit rows, with the first row in bits 12 to 14 and the last in bits 0 to 2. For
// example, G(7,0,0,0,0) is 7 << 12 = 0x7000.
constexpr uint16_t G(int a, int b, int c, int d, int e) {
    return uint16_t(a << 12 | b << 9 | c << 6 | d << 3 | e);
}
constexpr Glyph kGlyphs[] = {
    {'A', G(2, 5, 7, 5, 5)}, {'B', G(6, 5, 6, 5, 6)},
    {'C', G(3, 4, 4, 4, 3)}, {'D', G(6, 5, 5, 5, 6)},
    {'E', G(7, 4, 6, 4, 7)}, {'F', G(7, 4, 6, 4, 4)},
    {'G', G(3, 4, 5, 5, 3)}, {'H', G(5, 5, 7, 5, 5)},
    {'I', G(7, 2, 2, 2, 7)}, {'J', G(1, 1, 1, 5, 2)},
    {'K', G(5, 5, 6, 5, 5)}, {'L', G(4, 4, 4, 4, 7)},
    {'M', G(5, 7, 7, 5, 5)}, {'N', G(6, 5, 5, 5, 5)},
    {'O', G(2, 5, 5, 5, 2)}, {'P', G(6, 5, 6, 4, 4)},
    {'Q', G(2, 5, 5, 6, 3)}, {'R', G(6, 5, 6, 5, 5)},
    {'S', G(3, 4, 2, 1, 6)}, {'T', G(7, 2, 2, 2, 2)},
    {'U', G(5, 5, 5, 5, 7)}, {'V', G(5, 5, 5, 5, 2)},
    {'W', G(5, 5, 7, 7, 5)}, {'X', G(5, 5, 2, 5, 5)},
    {'Y', G(5, 5, 2, 2, 2)}, {'Z', G(7, 1, 2, 4, 7)},
    {'0', G(7, 5, 5, 5, 7)}, {'1', G(2, 6, 2, 2, 7)},
    {'2', G(6, 1, 2, 4, 7)}, {'3', G(6, 1, 2, 1, 6)},
    {'4', G(5, 5, 7, 1, 1)}, {'5', G(7, 4, 6, 1, 6)},
    {'6', G(3, 4, 7, 5, 7)}, {'7', G(7, 1, 2, 2, 2)},
    {'8', G(7, 5, 7, 5, 7)}, {'9', G(7, 5, 7, 1, 6)},
    {'.', G(0, 0, 0, 0, 2)}, {'-', G(0, 0, 7, 0, 0)},
    {'_', G(0, 0, 0, 0, 7)}, {'/', G(1, 1, 2, 4, 4)},
    {':', G(0, 2, 0, 2, 0)}, {'(', G(2, 4, 4, 4, 2)},
    {')', G(2, 1, 1, 1, 2)}, {' ', 0},
};
// GlyphRows returns this pattern for any character the table lacks.
constexpr uint16_t kUnknown = G(6, 1, 2, 0, 2);
// Each font bit becomes a 2x2 pixel square, so a glyph covers 6x10 pixels.
constexpr int kScale = 2;

uint16_t GlyphRows(char c) {
    // The cast to uint8_t keeps toupper away from negative char values. Lowercase letters map to
    // the uppercase entries, found by a linear search.
    char upper = char(std::toupper(uint8_t(c)));
    for (const Glyph& g : kGlyphs)
        if (g.c == upper)
            return g.rows;
    return kUnknown;
}

// The area both the caller and the port allow; false when the port cannot be drawn into.
bool Clip(const NPPixelPort& port, int32_t& width, int32_t& height) {
    // Each row must hold at least width*4 bytes. The product is formed in 64 bits so a large width
    // cannot overflow the test.
    if (!port.baseAddr || port.width <= 0 || port.height <= 0 ||
        port.rowBytes < int64_t(port.width) * 4)
        return false;
    // A negative request becomes 0, so the loops draw nothing. A request of 500 on a port 300 wide
    // becomes 300.
    width = std::clamp(width, 0, port.width);
    height = std::clamp(height, 0, port.height);
    return true;
}

// There is no bounds check here; callers keep x and y inside the area Clip returned.
void Put(NPPixelPort& port, int32_t x, int32_t y, uint32_t argb) {
    uint8_t* p = port.baseAddr + int64_t(y) * port.rowBytes + int64_t(x) * 4;
    p[0] = uint8_t(argb >> 24);
    p[1] = uint8_t(argb >> 16);
    p[2] = uint8_t(argb >> 8);
    p[3] = uint8_t(argb);
}

void FillRect(NPPixelPort& port, int32_t left, int32_t top, int32_t right, int32_t bottom,
              uint32_t argb) {
    for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = left; x < right; ++x)
            Put(port, x, y, argb);
}

// Lays a straight-alpha colour over what the port holds (source over).
void BlendRect(NPPixelPort& port, int32_t left, int32_t top, int32_t right, int32_t bottom,
               uint32_t argb) {
    // Each colour channel becomes (source*alpha + dest*(255-alpha) + 127) / 255, rounded to
    // nearest. For example, alpha 128 with black over 255 gives (0 + 255*127 + 127) / 255 = 127.
    const int alpha = int(argb >> 24);
    const int shifts[3] = {16, 8, 0};
    for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = left; x < right; ++x) {
            uint8_t* p = port.baseAddr + int64_t(y) * port.rowBytes + int64_t(x) * 4;
            // The destination alpha grows toward opaque: the source alpha plus the existing alpha
            // scaled by the remaining coverage.
            p[0] = uint8_t(alpha + (p[0] * (255 - alpha) + 127) / 255);
            for (int c = 0; c < 3; ++c) {
                const int source = int((argb >> shifts[c]) & 0xFF);
                p[c + 1] = uint8_t((source * alpha + p[c + 1] * (255 - alpha) + 127) / 255);
            }
        }
}

} // namespace

void PaintSolid(NPPixelPort& port, int32_t width, int32_t height, uint32_t argb) {
    if (Clip(port, width, height))
        FillRect(port, 0, 0, width, height, argb);
}

void PaintCaption(NPPixelPort& port, int32_t width, int32_t height, uint32_t background,
                  std::string_view caption) {
    if (!Clip(port, width, height))
        return;
    FillRect(port, 0, 0, width, height, background);
    // Brightness weights red, green and blue 3:6:1 over 10. A grey of 0x80 gives (128*3 + 128*6 +
    // 128) / 10 = 128, which is not below 128, so the ink is black.
    int luminance = (int((background >> 16) & 0xFF) * 3 + int((background >> 8) & 0xFF) * 6 +
                     int(background & 0xFF)) /
                    10;
    uint32_t ink = luminance < 128 ? 0xFFFFFFFF : 0xFF000000;
    // The text starts four pixels in from the left and top edges.
    int32_t x0 = 4;
    for (char c : caption) {
        uint16_t rows = GlyphRows(c);
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 3; ++col) {
                // The bit for font row r and column c sits at (4-r)*3 + (2-c). The top-left cell
                // is bit 14, matching bit 2 of the first row in G.
                if (!((rows >> ((4 - row) * 3 + (2 - col))) & 1))
                    continue;
                int32_t left = x0 + col * kScale, top = 4 + row * kScale;
                // Clamping each corner to the area clips squares at the right and bottom edges. A
                // square fully outside gets left equal to right and draws nothing, so long
                // captions just stop showing.
                FillRect(port, std::min(left, width), std::min(top, height),
                         std::min(left + kScale, width), std::min(top + kScale, height), ink);
            }
        // The advance is four font columns: three for the glyph plus one blank, which is 8 pixels
        // at scale 2.
        x0 += 4 * kScale;
    }
}

void PaintProbe(NPPixelPort& port, int32_t width, int32_t height) {
    if (!Clip(port, width, height))
        return;
    // The thirds come from integer division. A width of 100 gives red over columns 0 to 32, black
    // over 33 to 65, and columns 66 to 99 untouched.
    FillRect(port, 0, 0, width / 3, height, 0xFFFF0000);
    // FillRect stores 0x80000000 as it is, so these pixels end up with alpha 0x80 and zero colour,
    // with no blending.
    FillRect(port, width / 3, 0, 2 * width / 3, height, 0x80000000);
}

void PaintProbeOver(NPPixelPort& port, int32_t width, int32_t height) {
    if (!Clip(port, width, height))
        return;
    // The geometry matches PaintProbe, but BlendRect mixes the colours into the existing pixels
    // instead of replacing them.
    BlendRect(port, 0, 0, width / 3, height, 0xFFFF0000);
    BlendRect(port, width / 3, 0, 2 * width / 3, height, 0x80000000);
}

} // namespace standin
