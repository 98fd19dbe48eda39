#pragma once

// Ports: our own 32-bit pixel buffers (bytes A, R, G, B per pixel) with QuickDraw-style drawing.
// Every window has a port the size of its content; offscreen worlds come from NewGWorld. Drawing
// goes to the current port (SetPort), in its local coordinates, clipped to the port and to its clip
// region. Drawing into a window port tells the backend which part changed.

#include "platform/toolbox/Region.h"
#include "platform/toolbox/Types.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zr::tb {

// Pen modes.
constexpr int16_t srcCopy = 0;
constexpr int16_t srcOr = 1;
constexpr int16_t srcXor = 2;
constexpr int16_t srcBic = 3;
constexpr int16_t patCopy = 8;
constexpr int16_t patOr = 9;
constexpr int16_t patXor = 10;

// Classic colours for ForeColor/BackColor.
constexpr int32_t blackColor = 33;
constexpr int32_t whiteColor = 30;
constexpr int32_t redColor = 205;
constexpr int32_t greenColor = 341;
constexpr int32_t blueColor = 409;
constexpr int32_t cyanColor = 273;
constexpr int32_t magentaColor = 137;
constexpr int32_t yellowColor = 69;

// Offscreen worlds: 32 bits per pixel; other depths are refused. A new world is erased to white
// with a black foreground and a white background colour.
OSStatus NewGWorld(GWorldPtr* out, int16_t depth, const Rect& bounds);
// The same world without the erase, its pixels undefined: for a caller that writes every pixel
// before anything reads the world (a decoder filling it row by row).
OSStatus NewGWorldUnerased(GWorldPtr* out, int16_t depth, const Rect& bounds);
OSStatus UpdateGWorld(GWorldPtr* world, int16_t depth, const Rect& bounds);
void DisposeGWorld(GWorldPtr world);
bool IsValidPort(GrafPtr port);

void GetPort(GrafPtr* out);
void SetPort(GrafPtr port);
void SetPortWindowPort(WindowRef w);
void GetGWorld(CGrafPtr* out);
void SetGWorld(CGrafPtr port);
// Swaps in the port and answers the previous one.
GrafPtr QDSwapPort(GrafPtr port);
Rect GetPortBounds(GrafPtr port);
WindowRef GetWindowFromPort(GrafPtr port);

// Pixels.
// The port's bytes, made white first for a blank port; null without memory for them.
uint8_t* GetPixBaseAddr(GrafPtr port);
// A window's port nothing has drawn into or asked the bytes of: all white, with no bytes held.
bool IsPortBlank(GrafPtr port);
long GetPixRowBytes(GrafPtr port);
// 0xAARRGGBB of a pixel (local coordinates); 0 outside the port.
uint32_t GetPixel32(GrafPtr port, int h, int v);
void SetPixel32(GrafPtr port, int h, int v, uint32_t argb);

// Colours and pen of the current port.
void RGBForeColor(const RGBColor& c);
void RGBBackColor(const RGBColor& c);
void GetForeColor(RGBColor* out);
void GetBackColor(RGBColor* out);
void ForeColor(int32_t classicColor);
void BackColor(int32_t classicColor);
void PenMode(int16_t mode);
void PenSize(int16_t width, int16_t height);
void PenNormal();
void MoveTo(int16_t h, int16_t v);
void LineTo(int16_t h, int16_t v);
void GetPen(Point* out);
void SetCPixel(int16_t h, int16_t v, const RGBColor& c);
void GetCPixel(int16_t h, int16_t v, RGBColor* out);

// Shapes (with the fore colour unless said otherwise; patXor inverts).
void FrameRect(const Rect& r);
void PaintRect(const Rect& r);
void EraseRect(const Rect& r); // back colour
void InvertRect(const Rect& r);
void FillRect(const Rect& r, const RGBColor& c);
void PaintRgn(const Region& rgn);
void EraseRgn(const Region& rgn);
void FrameRgn(const Region& rgn);
void InvertRgn(const Region& rgn);

// Clipping of the current port.
void ClipRect(const Rect& r);
void SetClip(const Region& rgn);
void GetClip(Region* out);

// Copies pixels, scaling with the nearest pixel when the rectangles differ in size; only pixels
// inside maskRgn (destination coordinates) change when it is given. Modes srcCopy, srcOr, srcXor.
void CopyBits(GrafPtr src, GrafPtr dst, const Rect& srcRect, const Rect& dstRect, int16_t mode,
              const Region* maskRgn);
// Copies the pixels whose mask pixel is not white.
void CopyMask(GrafPtr src, GrafPtr mask, GrafPtr dst, const Rect& srcRect, const Rect& maskRect,
              const Rect& dstRect);
// The region of the port's pixels that are dark (luminance below one half) inside the rectangle.
Region BitMapToRegion(GrafPtr port, const Rect& area);
// The same pixels as a mask of the part of the rectangle inside the port, that part's top left at
// the mask's origin.
PixelMask BitMapToPixelMask(GrafPtr port, const Rect& area);
// The dark pixels of tight RGB rows (3 bytes a pixel), as BitMapToPixelMask finds them in a port
// of the same colours.
PixelMask RgbToPixelMask(const uint8_t* rgb, int width, int height);
// The same for rows given one at a time, top down, by a reader that keeps no whole picture.
class RgbMaskRows {
public:
    RgbMaskRows(int width, int height);
    void Add(const uint8_t* rgb);
    // The mask once every row was given, once; none before. Rows past the last are ignored.
    PixelMask Take();

private:
    int width_;
    int height_;
    int rows_ = 0;
    std::vector<uint64_t> words_;
};

// Text. The current port keeps a font family number, size and face; drawing and measuring go to
// the installed text renderer (the backend's). Without one, text is measured at 6 pixels per byte
// and drawn as nothing.
constexpr int16_t kFontIDSystem = 0;
constexpr int16_t kFontIDApplication = 1;
constexpr uint8_t bold = 1;
constexpr uint8_t italic = 2;
constexpr uint8_t underline = 4;
struct TextStyle {
    int16_t font = kFontIDSystem;
    int16_t size = 12;
    uint8_t face = 0;
    RGBColor color;
};
struct TextRenderer {
    // Draws UTF-8 text with its baseline starting at the pen (port coordinates) into the pixels.
    std::function<void(GrafPtr port, Point pen, const std::string& text, const TextStyle& style)>
        draw;
    std::function<int(const std::string& text, const TextStyle& style)> width;
};
void SetTextRenderer(TextRenderer renderer);
void TextFont(int16_t font);
void TextSize(int16_t size);
void TextFace(uint8_t face);
// Draws at the pen and moves the pen to the end of the text.
void DrawText(const std::string& text);
int16_t TextWidth(const std::string& text);

// Tells the backend that the area (local; null: the whole port) of a window port changed after
// drawing that wrote its pixels directly. Nothing for an offscreen.
void QDFlushPortBuffer(GrafPtr port, const Region* area);

// Coordinates: window-local to global and back, for the current port's window.
void LocalToGlobal(Point* p);
void GlobalToLocal(Point* p);

} // namespace zr::tb
