/*
 * Helpers over the toolbox drawing model for offscreen worlds of 4-byte pixels: they make and free
 * worlds, copy bits between ports and windows, fill raw pixel blocks, rotate pixels and
 * rectangles, draw pixel data and text, and turn packed colours into strings or lighter and darker
 * colours. The world fill functions first clamp the request to the world through WorldBlock. They
 * then pass the base address and row stride to the raw fill functions, which take their arguments
 * as given. Rotations check with Fits that each block lies within both worlds before they write a
 * pixel. Drawing goes to the current port, which ZR_PortSaver sets where a port is passed in.
 */
#include "ui/ZR_Draw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

using namespace zr::tb;

namespace {

// A block of width × height pixels from the world's first pixel lies inside the world.
bool Fits(GWorldPtr world, int width, int height) {
    // Negative sizes fail, and a zero size fits any valid world.
    if (!IsValidPort(world) || width < 0 || height < 0)
        return false;
    const Rect bounds = GetPortBounds(world);
    return width <= bounds.Width() && height <= bounds.Height();
}

uint8_t* PixelAt(GWorldPtr world, int x, int y) {
    // Pixels are 4 bytes and rows are rowBytes apart. The row product is taken in long so that
    // large worlds do not overflow int: y 3, rowBytes 1024 and x 5 give an offset of 3092.
    return GetPixBaseAddr(world) + long(y) * GetPixRowBytes(world) + 4L * x;
}

void CopyPixel(GWorldPtr src, int sx, int sy, GWorldPtr dst, int dx, int dy) {
    memcpy(PixelAt(dst, dx, dy), PixelAt(src, sx, sy), 4);
}

void FillBytes(char* base, int rowBytes, int width, int rows, int value) {
    // Zero or negative widths write nothing. Each row gets width × 4 bytes of value, so rowBytes
    // must be at least that.
    if (!base || width <= 0)
        return;
    for (int y = 0; y < rows; ++y)
        memset(base + long(y) * rowBytes, value, size_t(width) * 4);
}

// Clamps a fill of the world to its size.
bool WorldBlock(GWorldPtr world, int* width, int* rows, char** base, int* rowBytes) {
    if (!IsValidPort(world))
        return false;
    // Width and rows only shrink to the world's size: asking for 500 rows of a 300-row world fills
    // 300. Negative values pass through unchanged, and the fills then write nothing.
    const Rect bounds = GetPortBounds(world);
    *width = std::min(*width, bounds.Width());
    *rows = std::min(*rows, bounds.Height());
    *base = reinterpret_cast<char*>(GetPixBaseAddr(world));
    *rowBytes = int(GetPixRowBytes(world));
    // A world without pixel memory reports failure, so no fill runs.
    return *base != nullptr;
}

bool IsQuarterTurn(int degrees) {
    // Only these exact values match; 450 or -450 match none of the three turns.
    return degrees == 90 || degrees == -270;
}

bool IsHalfTurn(int degrees) {
    return degrees == 180 || degrees == -180;
}

bool IsThreeQuarterTurn(int degrees) {
    return degrees == 270 || degrees == -90;
}

// Toward zero, kept to the 16-bit range of rectangles.
int16_t Cut(double value) {
    // NaN has no integer value, so it becomes 0. For example, 12.7 gives 12, -3.9 gives -3 and
    // 40000 gives 32767.
    if (std::isnan(value))
        return 0;
    return int16_t(std::clamp(std::trunc(value), -32768.0, 32767.0));
}

uint8_t ClampChannel(int value) {
    return uint8_t(std::clamp(value, 0, 255));
}

} // namespace

bool ZR_NewGWorld(GWorldPtr* out, int width, int height, short depth) {
    if (!out)
        return false;
    if (NewGWorld(out, depth, MakeRect(0, 0, width, height)) != noErr)
        return false;
    // Colours are set while the new world is current: black on white, both as classic and as RGB
    // colours.
    ZR_PortSaver saver(*out);
    ForeColor(blackColor);
    BackColor(whiteColor);
    RGBForeColor(RGBColor{0, 0, 0});
    RGBBackColor(RGBColor{65535, 65535, 65535});
    return true;
}

bool ZR_DisposeGWorld(GWorldPtr* world) {
    if (!world)
        return false;
    // The caller's pointer is cleared so it does not keep the freed world.
    DisposeGWorld(*world);
    *world = nullptr;
    return true;
}

void ZR_CopyPortBits(CGrafPtr src, const Rect* srcRect, CGrafPtr dst, const Rect* dstRect) {
    if (!srcRect || !dstRect)
        return;
    // Copies with srcCopy and no mask. A missing rectangle makes the call do nothing.
    CopyBits(src, dst, *srcRect, *dstRect, srcCopy, nullptr);
}

void ZR_CopyBitsToWindow(CGrafPtr src, const Rect* srcRect, WindowRef window, const Rect* dstRect,
                         const Region* mask) {
    if (!srcRect || !dstRect)
        return;
    CopyBits(src, GetWindowPort(window), *srcRect, *dstRect, srcCopy, mask);
}

void ZR_CopyPortMask(CGrafPtr dst, const Rect* dstRect, CGrafPtr src, const Rect* srcRect,
                     CGrafPtr mask, const Rect* maskRect) {
    if (!dstRect || !srcRect || !maskRect)
        return;
    // CopyMask takes source, mask and destination in that order, although this function takes the
    // destination first.
    CopyMask(src, mask, dst, *srcRect, *maskRect, *dstRect);
}

bool ZR_SwapPortToWindow(WindowRef window, CGrafPtr* saved) {
    const GrafPtr port = GetWindowPort(window);
    // The previous port is handed back so the caller can swap it back. The result is true only
    // when the window's port was not already current.
    const GrafPtr previous = QDSwapPort(port);
    if (saved)
        *saved = previous;
    return previous != port;
}

void ZR_TrackControlMouse(ControlRef control, Point* where, MouseTrackingResult* result) {
    (void)TrackMouseLocation(GetWindowPort(GetControlOwner(control)), where, result);
}

void ZR_TrackWindowMouse(WindowRef window, Point* where, MouseTrackingResult* result) {
    (void)TrackMouseLocation(GetWindowPort(window), where, result);
}

void ZR_ClearPixels(char* base, int rowBytes, int width, int rows) {
    FillBytes(base, rowBytes, width, rows, 0);
}

void ZR_WhitenPixels(char* base, int rowBytes, int width, int rows) {
    FillBytes(base, rowBytes, width, rows, 0xFF);
}

void ZR_GrayPixels(uint32_t* base, int rowBytes, int width, int rows, uint8_t gray) {
    if (!base)
        return;
    // Each pixel is written as 0xFF followed by the gray level three times. Width and rows are not
    // bounded here, so callers bound them, as ZR_GrayGWorldPixels does through WorldBlock.
    const uint8_t pixel[4] = {0xFF, gray, gray, gray};
    auto* bytes = reinterpret_cast<uint8_t*>(base);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; ++x)
            memcpy(bytes + long(y) * rowBytes + 4L * x, pixel, 4);
}

void ZR_ClearGWorldPixels(GWorldPtr world, int width, int rows) {
    char* base = nullptr;
    int rowBytes = 0;
    if (WorldBlock(world, &width, &rows, &base, &rowBytes))
        ZR_ClearPixels(base, rowBytes, width, rows);
}

void ZR_WhitenGWorldPixels(GWorldPtr world, int width, int rows) {
    char* base = nullptr;
    int rowBytes = 0;
    if (WorldBlock(world, &width, &rows, &base, &rowBytes))
        ZR_WhitenPixels(base, rowBytes, width, rows);
}

void ZR_GrayGWorldPixels(GWorldPtr world, int width, int rows, uint8_t gray) {
    char* base = nullptr;
    int rowBytes = 0;
    if (WorldBlock(world, &width, &rows, &base, &rowBytes))
        ZR_GrayPixels(reinterpret_cast<uint32_t*>(base), rowBytes, width, rows, gray);
}

void ZR_RotatePixels90(GWorldPtr* src, const Rect* srcRect, GWorldPtr* dst, const Rect* dstRect,
                       int degrees) {
    if (!src || !srcRect || !dst || !dstRect)
        return;
    const int ws = srcRect->Width(), hs = srcRect->Height();
    const int wd = dstRect->Width(), hd = dstRect->Height();
    if (IsQuarterTurn(degrees) || IsThreeQuarterTurn(degrees)) {
        // Source (x, y) with x < hd and y < wd; the destination is wd × hd.
        if (!Fits(*src, hd, wd) || !Fits(*dst, wd, hd))
            return;
        // Clockwise sends source (x, y) to (wd-1-y, x): with wd 3 and hd 2, source (0, 0) lands at
        // (2, 0). The other direction sends it to (y, hd-1-x), which here is (0, 1).
        const bool clockwise = IsQuarterTurn(degrees);
        for (int y = 0; y < wd; ++y)
            for (int x = 0; x < hd; ++x) {
                if (clockwise)
                    CopyPixel(*src, x, y, *dst, wd - 1 - y, x);
                else
                    CopyPixel(*src, x, y, *dst, y, hd - 1 - x);
            }
        return;
    }
    // Any angle outside the six listed turns returns without writing. A half turn mirrors both
    // axes, so source (0, 0) lands at (ws-1, hs-1).
    if (!IsHalfTurn(degrees) || !Fits(*src, ws, hs) || !Fits(*dst, ws, hs))
        return;
    for (int y = 0; y < hs; ++y)
        for (int x = 0; x < ws; ++x)
            CopyPixel(*src, x, y, *dst, ws - 1 - x, hs - 1 - y);
}

void ZR_RotatePixels(GWorldPtr* src, const Rect* srcRect, GWorldPtr* dst, const Rect* dstRect,
                     double radians) {
    if (!src || !srcRect || !dst || !dstRect)
        return;
    const int ws = srcRect->Width(), hs = srcRect->Height();
    const int wd = dstRect->Width(), hd = dstRect->Height();
    if (!Fits(*src, ws, hs) || !Fits(*dst, wd, hd))
        return;
    // The angle passes through float before cos and sin, so the results carry float precision.
    const float angle = float(radians);
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    for (int y = 0; y < hs; ++y)
        for (int x = 0; x < ws; ++x) {
            // Each source pixel is moved about the source centre, rotated, and rounded to the
            // nearest pixel about the destination centre. Pixels landing outside the destination
            // are dropped, and destination pixels that no source pixel reaches keep their old
            // value. At angle 0 with a width of 4 in both, x 0 gives dx -2 and fx = trunc(-2 + 0.5
            // + 2) = 0.
            const double dx = x - ws * 0.5;
            const double dy = y - hs * 0.5;
            const double fx = std::trunc(c * dx - s * dy + 0.5 + wd * 0.5);
            const double fy = std::trunc(s * dx + c * dy + 0.5 + hd * 0.5);
            if (fx < 0 || fy < 0 || fx >= wd || fy >= hd)
                continue;
            CopyPixel(*src, x, y, *dst, int(fx), int(fy));
        }
}

void ZR_RotateRect(Rect* rect, double halfWidth, double halfHeight, int degrees) {
    if (!rect)
        return;
    const Rect old = *rect;
    // The mirror arithmetic uses the doubled half sizes. For a quarter turn with halfHeight 50,
    // the rect (left 10, top 20, right 30, bottom 40) becomes (60, 10, 80, 30). Any other angle
    // leaves the rect unchanged.
    if (IsQuarterTurn(degrees)) {
        rect->left = Cut(2 * halfHeight - old.bottom);
        rect->top = old.left;
        rect->right = Cut(2 * halfHeight - old.top);
        rect->bottom = old.right;
    } else if (IsHalfTurn(degrees)) {
        rect->left = Cut(2 * halfWidth - old.right);
        rect->top = Cut(2 * halfHeight - old.bottom);
        rect->right = Cut(2 * halfWidth - old.left);
        rect->bottom = Cut(2 * halfHeight - old.top);
    } else if (IsThreeQuarterTurn(degrees)) {
        rect->left = old.top;
        rect->top = Cut(2 * halfWidth - old.right);
        rect->right = old.bottom;
        rect->bottom = Cut(2 * halfWidth - old.left);
    }
}

void ZR_DrawPixels(const uint8_t* data, int width, int height, int bitsPerPixel, CGrafPtr* port) {
    // Only 24-bit RGB triples and 1-bit data stored as one byte per pixel are drawn; other depths
    // draw nothing.
    if (!data || !port || (bitsPerPixel != 24 && bitsPerPixel != 1))
        return;
    ZR_PortSaver saver(*port);
    const uint8_t* p = data;
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            RGBColor colour;
            if (bitsPerPixel == 24) {
                // Channels widen from 8 to 16 bits by × 257, so 255 becomes 65535 and 0 stays 0.
                colour = {uint16_t(p[0] * 257), uint16_t(p[1] * 257), uint16_t(p[2] * 257)};
                p += 3;
            } else {
                // Any non-zero byte is white and zero is black.
                const uint16_t level = *p++ ? 65535 : 0;
                colour = {level, level, level};
            }
            SetCPixel(int16_t(column), int16_t(row), colour);
        }
}

void ZR_DrawText(int x, int y, const char* text, int length) {
    // The pen moves even when there is no text to draw.
    MoveTo(int16_t(x), int16_t(y));
    if (text && length > 0)
        DrawText(std::string(text, size_t(length)));
}

void ZR_DrawTextInRect(const char* text, int length, const Rect* rect, int align) {
    // Nothing is drawn unless align shares a bit with kZR_TextAlignBottomCenter.
    if (!text || length <= 0 || !rect || !(align & kZR_TextAlignBottomCenter))
        return;
    const std::string line(text, size_t(length));
    const int width = TextWidth(line);
    // The text is centred across the rect with its baseline on the rect's bottom. A rect from 10
    // to 110 with text 40 wide starts at 10 + 50 - 20 = 40.
    const int left = rect->left + ((rect->right - rect->left) >> 1) - (width >> 1);
    MoveTo(int16_t(left), rect->bottom);
    DrawText(line);
}

int ZR_ColorToString(unsigned colour, char* buffer, size_t size) {
    // The low byte is printed first, as red, so 0x00336699 gives "#996633". The answer is
    // snprintf's: the length the full string needs.
    return snprintf(buffer, size, "#%02x%02x%02x", colour & 0xFF, (colour >> 8) & 0xFF,
                    (colour >> 16) & 0xFF);
}

unsigned ZR_AdjustColorBrightness(unsigned* colour, int percent) {
    if (!colour)
        return 0;
    // Past ±255 every channel is clamped anyway; kept there so the conversion cannot overflow.
    const int offset = int(std::clamp(std::floor(percent * 0.01 * 127), -255.0, 255.0));
    // The offset is percent × 1.27 rounded down and is added to every channel alike. Percent 50
    // gives 63, so a channel of 200 clamps to 255, and percent -100 gives -127. The top byte of
    // the colour is dropped from the result.
    const unsigned red = ClampChannel(int(*colour & 0xFF) + offset);
    const unsigned green = ClampChannel(int((*colour >> 8) & 0xFF) + offset);
    const unsigned blue = ClampChannel(int((*colour >> 16) & 0xFF) + offset);
    *colour = red | (green << 8) | (blue << 16);
    return *colour;
}
