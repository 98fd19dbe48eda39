#pragma once

// Drawing helpers on the toolbox's pixel ports: offscreen worlds with known colours, copies,
// mouse tracking in a port, fills, rotations and pixel writes on 32-bit blocks (bytes A, R, G, B;
// every block starts at its buffer's first pixel, only the rectangles' sizes count), text, and
// colours packed as 0x00BBGGRR.

#include "platform/toolbox/Controls.h"
#include "platform/toolbox/Mouse.h"
#include "platform/toolbox/QuickDraw.h"
#include "platform/toolbox/Windows.h"

#include <cstddef>
#include <cstdint>

// A world of width × height at the depth, black on white; the current port is kept.
[[nodiscard]] bool ZR_NewGWorld(zr::tb::GWorldPtr* out, int width, int height, short depth);
bool ZR_DisposeGWorld(zr::tb::GWorldPtr* world);

// Owns one offscreen world; it is disposed when replaced or when the holder goes.
class ZR_GWorldHolder {
public:
    ZR_GWorldHolder() = default;
    ~ZR_GWorldHolder() { Reset(); }
    ZR_GWorldHolder(const ZR_GWorldHolder&) = delete;
    ZR_GWorldHolder& operator=(const ZR_GWorldHolder&) = delete;

    void Reset(zr::tb::GWorldPtr replacement = zr::tb::GWorldPtr()) {
        (void)ZR_DisposeGWorld(&world);
        world = replacement;
    }
    zr::tb::GWorldPtr Get() const { return world; }
    explicit operator bool() const { return bool(world); }

private:
    zr::tb::GWorldPtr world;
};

// Makes the port current and restores the previous one when it leaves scope.
class ZR_PortSaver {
public:
    explicit ZR_PortSaver(zr::tb::GrafPtr port) : saved(zr::tb::QDSwapPort(port)) {}
    ~ZR_PortSaver() { zr::tb::SetPort(saved); }
    ZR_PortSaver(const ZR_PortSaver&) = delete;
    ZR_PortSaver& operator=(const ZR_PortSaver&) = delete;

private:
    zr::tb::GrafPtr saved;
};

void ZR_CopyPortBits(zr::tb::CGrafPtr src, const zr::tb::Rect* srcRect, zr::tb::CGrafPtr dst,
                     const zr::tb::Rect* dstRect);
void ZR_CopyBitsToWindow(zr::tb::CGrafPtr src, const zr::tb::Rect* srcRect,
                         zr::tb::WindowRef window, const zr::tb::Rect* dstRect,
                         const zr::tb::Region* mask);
// Destination first.
void ZR_CopyPortMask(zr::tb::CGrafPtr dst, const zr::tb::Rect* dstRect, zr::tb::CGrafPtr src,
                     const zr::tb::Rect* srcRect, zr::tb::CGrafPtr mask,
                     const zr::tb::Rect* maskRect);
// Makes the window's port current, the previous one into `saved`; true when the port changed.
bool ZR_SwapPortToWindow(zr::tb::WindowRef window, zr::tb::CGrafPtr* saved);

void ZR_TrackControlMouse(zr::tb::ControlRef control, zr::tb::Point* where,
                          zr::tb::MouseTrackingResult* result);
void ZR_TrackWindowMouse(zr::tb::WindowRef window, zr::tb::Point* where,
                         zr::tb::MouseTrackingResult* result);

// Fills of `width` pixels in each of `rows` rows: bytes 0, bytes 0xFF, or opaque grey.
void ZR_ClearPixels(char* base, int rowBytes, int width, int rows);
void ZR_WhitenPixels(char* base, int rowBytes, int width, int rows);
void ZR_GrayPixels(uint32_t* base, int rowBytes, int width, int rows, uint8_t gray);
// The same on a world's pixels, cut to the world's size.
void ZR_ClearGWorldPixels(zr::tb::GWorldPtr world, int width, int rows);
void ZR_WhitenGWorldPixels(zr::tb::GWorldPtr world, int width, int rows);
void ZR_GrayGWorldPixels(zr::tb::GWorldPtr world, int width, int rows, uint8_t gray);

// Quarter and half turns (90/−270 clockwise, 180/−180, 270/−90 counter-clockwise); the
// destination is the source's height wide and its width high for quarter turns. Other angles, and
// rectangles larger than their worlds, copy nothing.
void ZR_RotatePixels90(zr::tb::GWorldPtr* src, const zr::tb::Rect* srcRect, zr::tb::GWorldPtr* dst,
                       const zr::tb::Rect* dstRect, int degrees);
// Any angle about the blocks' centres; destination pixels no source pixel reaches are kept.
void ZR_RotatePixels(zr::tb::GWorldPtr* src, const zr::tb::Rect* srcRect, zr::tb::GWorldPtr* dst,
                     const zr::tb::Rect* dstRect, double radians);
// A rectangle of an image halfWidth·2 × halfHeight·2 as it lies in the image turned by a
// quarter or half turn; other angles leave it.
void ZR_RotateRect(zr::tb::Rect* rect, double halfWidth, double halfHeight, int degrees);

// Writes width × height pixels into the port from 24-bit RGB bytes or 1 byte per pixel (non-zero
// white, zero black); other depths draw nothing. The current port is kept.
void ZR_DrawPixels(const uint8_t* data, int width, int height, int bitsPerPixel,
                   zr::tb::CGrafPtr* port);

void ZR_DrawText(int x, int y, const char* text, int length);
// Alignment bits of ZR_DrawTextInRect.
constexpr int kZR_TextAlignBottomCenter = 1;
// With kZR_TextAlignBottomCenter: centred, baseline on the rectangle's bottom; otherwise nothing.
void ZR_DrawTextInRect(const char* text, int length, const zr::tb::Rect* rect, int align);

// "#rrggbb" of a 0x00BBGGRR colour; snprintf's answer.
int ZR_ColorToString(unsigned colour, char* buffer, size_t size);
// Moves red, green and blue by floor(percent · 1.27), each kept to 0…255; clears the top byte.
unsigned ZR_AdjustColorBrightness(unsigned* colour, int percent);
