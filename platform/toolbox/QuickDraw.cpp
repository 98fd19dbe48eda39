#include "platform/toolbox/QuickDraw.h"

#include "platform/toolbox/State.h"

#include "platform/cf/heap/HugePages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#endif

namespace zr::tb {

using namespace detail;

namespace {

PortObj* Current() {
    return PortById(S().currentPort);
}

uint32_t Pack(const RGBColor& c) {
    return 0xFF000000u | (uint32_t(c.red >> 8) << 16) | (uint32_t(c.green >> 8) << 8) |
           uint32_t(c.blue >> 8);
}

RGBColor Unpack(uint32_t argb) {
    auto channel = [](uint32_t v) { return uint16_t((v & 0xFF) * 257); };
    return RGBColor{channel(argb >> 16), channel(argb >> 8), channel(argb)};
}

// A blank port's pixels made white; false when there is no memory for them.
bool MakePixels(PortObj* p) {
    if (!p->pixels.empty())
        return true;
    const size_t size = size_t(p->width) * size_t(p->height) * 4;
    if (size == 0 || !p->pixels.Resize(size))
        return false;
    std::memset(p->pixels.data(), 0xFF, size);
    return true;
}

uint32_t ReadPixel(const PortObj* p, int x, int y) {
    if (p->pixels.empty())
        return 0xFFFFFFFFu;
    const uint8_t* px = &p->pixels[(size_t(y) * p->width + x) * 4];
    return (uint32_t(px[0]) << 24) | (uint32_t(px[1]) << 16) | (uint32_t(px[2]) << 8) | px[3];
}

void WritePixel(PortObj* p, int x, int y, uint32_t argb) {
    if (!MakePixels(p))
        return;
    uint8_t* px = &p->pixels[(size_t(y) * p->width + x) * 4];
    px[0] = uint8_t(argb >> 24);
    px[1] = uint8_t(argb >> 16);
    px[2] = uint8_t(argb >> 8);
    px[3] = uint8_t(argb);
}

// The part of a local area that may be drawn: inside the buffer and the clip region.
Region Drawable(const PortObj* p, const Region& local) {
    Region area = local.Intersect(Region(MakeRect(p->originH, p->originV, p->width, p->height)));
    return p->hasClip ? area.Intersect(p->clip) : area;
}
Region Drawable(const PortObj* p, const Rect& local) {
    return Drawable(p, Region(local));
}

void Touched(const PortObj* p, const Rect& local) {
    if (p->window && S().backend)
        S().backend.load()->PortChanged(WindowRef(p->window), local);
}

enum class Op { Set, Xor, Invert };

void Apply(PortObj* p, const Region& area, Op op, uint32_t argb) {
    for (const Rect& r : area.Rects()) {
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                int bx = x - p->originH;
                int by = y - p->originV;
                uint32_t old = ReadPixel(p, bx, by);
                uint32_t value = argb;
                if (op == Op::Xor)
                    value = old ^ (argb & 0x00FFFFFF);
                else if (op == Op::Invert)
                    value = old ^ 0x00FFFFFF;
                WritePixel(p, bx, by, value);
            }
        }
    }
    if (!area.IsEmpty())
        Touched(p, area.Bounds());
}

void PaintArea(const Region& shape, bool erase) {
    PortObj* p = Current();
    if (!p)
        return;
    const Region area = Drawable(p, shape);
    if (erase) {
        Apply(p, area, Op::Set, Pack(p->back));
        return;
    }
    Apply(p, area, p->penMode == patXor ? Op::Xor : Op::Set, Pack(p->fore));
}

Region FrameOf(const Rect& r, Point pen) {
    Region outer(r);
    Rect inner = r;
    InsetRect(&inner, pen.h, pen.v);
    return inner.IsEmpty() ? outer : outer.Subtract(Region(inner));
}

// A window's port is made blank: until something draws into it, its window shows white without
// the megabytes of a white fill.
uint64_t MakePort(uint64_t window, const Rect& bounds, bool erase = true) {
    auto p = std::make_unique<PortObj>();
    p->id = NewId();
    p->window = window;
    p->width = std::max(0, bounds.Width());
    p->height = std::max(0, bounds.Height());
    p->originH = bounds.left;
    p->originV = bounds.top;
    if (window == 0) {
        if (!p->pixels.Resize(size_t(p->width) * size_t(p->height) * 4))
            p->width = p->height = 0;
        if (erase && !p->pixels.empty())
            std::memset(p->pixels.data(), 0xFF, p->pixels.size());
    }
    uint64_t id = p->id;
    S().ports[id] = std::move(p);
    return id;
}

} // namespace

namespace detail {

uint64_t CreateWindowPort(uint64_t windowId, int width, int height) {
    return MakePort(windowId, MakeRect(0, 0, width, height));
}

void PixelBytes::Free::operator()(uint8_t* bytes) const {
    std::free(bytes);
}

bool PixelBytes::Resize(size_t count) {
    if (count == 0) {
        bytes_.reset();
        size_ = 0;
        return true;
    }
    const size_t held = cf::HugePageHeapSize(count);
    auto* moved = static_cast<uint8_t*>(std::realloc(bytes_.get(), held));
    if (!moved)
        return false;
    (void)bytes_.release();
    bytes_.reset(moved);
    // Every caller writes the new part whole at once: white, or a picture's rows.
    if (count > size_) {
        cf::PrefaultPages(moved + size_, held - size_);
    }
    size_ = count;
    return true;
}

// The block is resized where it lies and the rows that stay are moved within it: each byte of
// the new port is written once, moved or filled white, and the old and new ports are never held
// at once. Rows that get narrower move up from the top; wider ones move down from the bottom, so
// that no row is overwritten before it has moved.
void ResizePort(uint64_t portId, int width, int height) {
    PortObj* p = PortById(portId);
    if (!p)
        return;
    width = std::max(0, width);
    height = std::max(0, height);
    if (p->pixels.empty()) {
        // Blank stays blank: white at any size.
        p->width = width;
        p->height = height;
        return;
    }
    const size_t oldStride = size_t(p->width) * 4;
    const size_t newStride = size_t(width) * 4;
    const size_t kept = std::min(oldStride, newStride);
    const size_t rows = kept > 0 ? size_t(std::min(height, p->height)) : 0;
    const size_t newSize = newStride * size_t(height);
    if (newStride <= oldStride) {
        uint8_t* bytes = p->pixels.data();
        for (size_t y = 1; y < rows; ++y)
            std::memmove(bytes + y * newStride, bytes + y * oldStride, kept);
        if (newSize > p->pixels.size() && !p->pixels.Resize(newSize)) {
            // Out of memory: the port keeps the rows that fit in the block it has.
            p->width = width;
            p->height = int(rows);
            return;
        }
        if (newSize < p->pixels.size())
            (void)p->pixels.Resize(newSize);
    } else {
        if (!p->pixels.Resize(newSize))
            return; // out of memory: the port stays as it was
        uint8_t* bytes = p->pixels.data();
        for (size_t y = rows; y-- > 0;) {
            std::memmove(bytes + y * newStride, bytes + y * oldStride, kept);
            std::memset(bytes + y * newStride + kept, 0xFF, newStride - kept);
        }
    }
    if (newSize > rows * newStride)
        std::memset(p->pixels.data() + rows * newStride, 0xFF, newSize - rows * newStride);
    p->width = width;
    p->height = height;
}

} // namespace detail

namespace {

OSStatus MakeGWorld(GWorldPtr* out, int16_t depth, const Rect& bounds, bool erase) {
    if (!out)
        return paramErr;
    if ((depth != 32 && depth != 0) || bounds.IsEmpty())
        return paramErr;
    *out = GWorldPtr(MakePort(0, bounds, erase));
    return noErr;
}

} // namespace

OSStatus NewGWorld(GWorldPtr* out, int16_t depth, const Rect& bounds) {
    return MakeGWorld(out, depth, bounds, true);
}

OSStatus NewGWorldUnerased(GWorldPtr* out, int16_t depth, const Rect& bounds) {
    return MakeGWorld(out, depth, bounds, false);
}

OSStatus UpdateGWorld(GWorldPtr* world, int16_t depth, const Rect& bounds) {
    if (!world)
        return paramErr;
    PortObj* p = PortById(world->Id());
    if (!p || p->window)
        return NewGWorld(world, depth, bounds);
    if (depth != 32 && depth != 0)
        return paramErr;
    ResizePort(p->id, bounds.Width(), bounds.Height());
    p->originH = bounds.left;
    p->originV = bounds.top;
    return noErr;
}

void DisposeGWorld(GWorldPtr world) {
    PortObj* p = PortById(world.Id());
    if (!p || p->window)
        return;
    if (S().currentPort == p->id)
        S().currentPort = 0;
    S().ports.erase(p->id);
}

bool IsValidPort(GrafPtr port) {
    return PortById(port.Id()) != nullptr;
}

void GetPort(GrafPtr* out) {
    if (out)
        *out = GrafPtr(S().currentPort);
}

void SetPort(GrafPtr port) {
    S().currentPort = PortById(port.Id()) ? port.Id() : 0;
}

void SetPortWindowPort(WindowRef w) {
    SetPort(GetWindowPort(w));
}
void GetGWorld(CGrafPtr* out) {
    GetPort(out);
}
void SetGWorld(CGrafPtr port) {
    SetPort(port);
}

GrafPtr QDSwapPort(GrafPtr port) {
    GrafPtr old(S().currentPort);
    SetPort(port);
    return old;
}

Rect GetPortBounds(GrafPtr port) {
    PortObj* p = PortById(port.Id());
    return p ? MakeRect(p->originH, p->originV, p->width, p->height) : Rect{};
}

WindowRef GetWindowFromPort(GrafPtr port) {
    PortObj* p = PortById(port.Id());
    return p ? WindowRef(p->window) : WindowRef();
}

uint8_t* GetPixBaseAddr(GrafPtr port) {
    PortObj* p = PortById(port.Id());
    return p && MakePixels(p) ? p->pixels.data() : nullptr;
}

bool IsPortBlank(GrafPtr port) {
    const PortObj* p = PortById(port.Id());
    return p && p->pixels.empty();
}

long GetPixRowBytes(GrafPtr port) {
    PortObj* p = PortById(port.Id());
    return p ? long(p->width) * 4 : 0;
}

uint32_t GetPixel32(GrafPtr port, int h, int v) {
    PortObj* p = PortById(port.Id());
    if (!p)
        return 0;
    int x = h - p->originH;
    int y = v - p->originV;
    if (x < 0 || y < 0 || x >= p->width || y >= p->height)
        return 0;
    return ReadPixel(p, x, y);
}

void SetPixel32(GrafPtr port, int h, int v, uint32_t argb) {
    PortObj* p = PortById(port.Id());
    if (!p)
        return;
    int x = h - p->originH;
    int y = v - p->originV;
    if (x < 0 || y < 0 || x >= p->width || y >= p->height)
        return;
    WritePixel(p, x, y, argb);
}

void RGBForeColor(const RGBColor& c) {
    if (PortObj* p = Current())
        p->fore = c;
}

void RGBBackColor(const RGBColor& c) {
    if (PortObj* p = Current())
        p->back = c;
}

void GetForeColor(RGBColor* out) {
    PortObj* p = Current();
    if (out)
        *out = p ? p->fore : RGBColor{};
}

void GetBackColor(RGBColor* out) {
    PortObj* p = Current();
    if (out)
        *out = p ? p->back : RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
}

static RGBColor Classic(int32_t color) {
    switch (color) {
    case whiteColor:
        return {0xFFFF, 0xFFFF, 0xFFFF};
    case redColor:
        return {0xFFFF, 0, 0};
    case greenColor:
        return {0, 0xFFFF, 0};
    case blueColor:
        return {0, 0, 0xFFFF};
    case cyanColor:
        return {0, 0xFFFF, 0xFFFF};
    case magentaColor:
        return {0xFFFF, 0, 0xFFFF};
    case yellowColor:
        return {0xFFFF, 0xFFFF, 0};
    default:
        return {0, 0, 0};
    }
}

void ForeColor(int32_t classicColor) {
    RGBForeColor(Classic(classicColor));
}
void BackColor(int32_t classicColor) {
    RGBBackColor(Classic(classicColor));
}

void PenMode(int16_t mode) {
    if (PortObj* p = Current())
        p->penMode = mode;
}

void PenSize(int16_t width, int16_t height) {
    if (PortObj* p = Current())
        p->penSize = Point{height, width};
}

void PenNormal() {
    if (PortObj* p = Current()) {
        p->penSize = Point{1, 1};
        p->penMode = patCopy;
    }
}

void MoveTo(int16_t h, int16_t v) {
    if (PortObj* p = Current())
        p->pen = Point{v, h};
}

void GetPen(Point* out) {
    PortObj* p = Current();
    if (out)
        *out = p ? p->pen : Point{};
}

// Bresenham, with the pen rectangle hanging below and to the right of each point.
void LineTo(int16_t h, int16_t v) {
    PortObj* p = Current();
    if (!p)
        return;
    int x0 = p->pen.h;
    int y0 = p->pen.v;
    int dx = std::abs(h - x0);
    int dy = -std::abs(v - y0);
    int sx = x0 < h ? 1 : -1;
    int sy = y0 < v ? 1 : -1;
    int err = dx + dy;
    std::vector<Rect> line;
    for (;;) {
        line.push_back(MakeRect(x0, y0, p->penSize.h, p->penSize.v));
        if (x0 == h && y0 == v)
            break;
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
    p->pen = Point{v, h};
    PaintArea(Region::FromRects(std::move(line)), false);
}

void SetCPixel(int16_t h, int16_t v, const RGBColor& c) {
    PortObj* p = Current();
    if (!p || !Drawable(p, MakeRect(h, v, 1, 1)).Contains(Point{v, h}))
        return;
    WritePixel(p, h - p->originH, v - p->originV, Pack(c));
    Touched(p, MakeRect(h, v, 1, 1));
}

void GetCPixel(int16_t h, int16_t v, RGBColor* out) {
    if (out)
        *out = Unpack(GetPixel32(GrafPtr(S().currentPort), h, v));
}

void FrameRect(const Rect& r) {
    PortObj* p = Current();
    if (p)
        PaintArea(FrameOf(r, p->penSize), false);
}

void PaintRect(const Rect& r) {
    PaintArea(Region(r), false);
}
void EraseRect(const Rect& r) {
    PaintArea(Region(r), true);
}

void InvertRect(const Rect& r) {
    InvertRgn(Region(r));
}

void FillRect(const Rect& r, const RGBColor& c) {
    PortObj* p = Current();
    if (p)
        Apply(p, Drawable(p, r), Op::Set, Pack(c));
}

void PaintRgn(const Region& rgn) {
    PaintArea(rgn, false);
}
void EraseRgn(const Region& rgn) {
    PaintArea(rgn, true);
}

void FrameRgn(const Region& rgn) {
    PortObj* p = Current();
    if (!p)
        return;
    // A pixel is inside the frame's hole when its neighbours a pen width away are in the region.
    Region inner = rgn;
    const int offsets[4][2] = {
        {-p->penSize.h, 0}, {p->penSize.h, 0}, {0, -p->penSize.v}, {0, p->penSize.v}};
    for (const auto& offset : offsets) {
        Region shifted = rgn;
        shifted.Offset(offset[0], offset[1]);
        inner = inner.Intersect(shifted);
    }
    PaintArea(rgn.Subtract(inner), false);
}

void InvertRgn(const Region& rgn) {
    PortObj* p = Current();
    if (!p)
        return;
    Apply(p, Drawable(p, rgn), Op::Invert, 0);
}

void ClipRect(const Rect& r) {
    if (PortObj* p = Current()) {
        p->clip = Region(r);
        p->hasClip = true;
    }
}

void SetClip(const Region& rgn) {
    if (PortObj* p = Current()) {
        p->clip = rgn;
        p->hasClip = true;
    }
}

void GetClip(Region* out) {
    PortObj* p = Current();
    if (!out)
        return;
    if (!p) {
        *out = Region();
        return;
    }
    *out = p->hasClip ? p->clip : Region(MakeRect(p->originH, p->originV, p->width, p->height));
}

void CopyBits(GrafPtr src, GrafPtr dst, const Rect& srcRect, const Rect& dstRect, int16_t mode,
              const Region* maskRgn) {
    PortObj* s = PortById(src.Id());
    PortObj* d = PortById(dst.Id());
    if (!s || !d || srcRect.IsEmpty() || dstRect.IsEmpty())
        return;
    Region area = Drawable(d, dstRect);
    if (maskRgn)
        area = area.Intersect(*maskRgn);
    std::vector<uint32_t> copy; // read first: source and destination may be the same port
    for (const Rect& r : area.Rects()) {
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                int sx =
                    srcRect.left + int(long(x - dstRect.left) * srcRect.Width() / dstRect.Width());
                int sy =
                    srcRect.top + int(long(y - dstRect.top) * srcRect.Height() / dstRect.Height());
                copy.push_back(GetPixel32(src, sx, sy));
            }
        }
    }
    size_t i = 0;
    for (const Rect& r : area.Rects()) {
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                uint32_t value = copy[i++];
                uint32_t old = ReadPixel(d, x - d->originH, y - d->originV);
                if (mode == srcXor)
                    value = old ^ (value & 0x00FFFFFF);
                else if (mode == srcOr)
                    value = old & (value | 0xFF000000);
                WritePixel(d, x - d->originH, y - d->originV, value);
            }
        }
    }
    if (!area.IsEmpty())
        Touched(d, area.Bounds());
}

static bool IsDark(uint32_t argb) {
    int r = (argb >> 16) & 0xFF;
    int g = (argb >> 8) & 0xFF;
    int b = argb & 0xFF;
    return (r * 299 + g * 587 + b * 114) < 128 * 1000;
}

// The edges of the dark runs of one row of pixels, Step bytes each with red at byte Red, that
// starts at left.
template <int Step, int Red>
static void DarkRuns(const uint8_t* row, int left, int right, std::vector<int>* edges) {
    edges->clear();
    bool inside = false;
    uint32_t last = 0;
    bool lastDark = IsDark(last);
    for (int x = left; x < right; ++x, row += Step) {
        // Pixels like the one before change nothing: skipped two at a time, by comparing the
        // eight bytes from here with those one pixel back.
        if (x > left) {
            uint64_t here = 0;
            uint64_t back = 0;
            for (; x + 3 <= right; x += 2, row += 2 * Step) {
                std::memcpy(&here, row, 8);
                std::memcpy(&back, row - Step, 8);
                if (here != back)
                    break;
            }
            if (x >= right)
                break;
        }
        const uint32_t rgb =
            (uint32_t(row[Red]) << 16) | (uint32_t(row[Red + 1]) << 8) | row[Red + 2];
        if (rgb != last) {
            last = rgb;
            lastDark = IsDark(rgb);
        }
        if (lastDark != inside) {
            inside = !inside;
            edges->push_back(x);
        }
    }
    if (inside)
        edges->push_back(right);
}

// Each row's dark runs are one band; rows with the same runs join the band above. A row of the
// same pixels as the one above has its runs, and a pixel like the one before its darkness.
template <int Step, int Red>
static Region DarkRegion(const uint8_t* row, size_t stride, const Rect& area) {
    RegionBuilder bands;
    std::vector<int> edges;
    const size_t rowBytes = size_t(area.Width()) * Step;
    const uint8_t* above = nullptr;
    for (int y = area.top; y < area.bottom; ++y, row += stride) {
        if (!above || std::memcmp(row, above, rowBytes) != 0)
            DarkRuns<Step, Red>(row, area.left, area.right, &edges);
        above = row;
        bands.AddBand(y, y + 1, edges);
    }
    return bands.Take();
}

void CopyMask(GrafPtr src, GrafPtr mask, GrafPtr dst, const Rect& srcRect, const Rect& maskRect,
              const Rect& dstRect) {
    PortObj* m = PortById(mask.Id());
    if (!m || maskRect.IsEmpty() || dstRect.IsEmpty())
        return;
    Region maskArea = BitMapToRegion(mask, maskRect);
    maskArea = maskArea.Map(maskRect, dstRect);
    CopyBits(src, dst, srcRect, dstRect, srcCopy, &maskArea);
}

Region BitMapToRegion(GrafPtr port, const Rect& area) {
    PortObj* p = PortById(port.Id());
    Region result;
    if (!p)
        return result;
    Rect r;
    if (!SectRect(area, MakeRect(p->originH, p->originV, p->width, p->height), &r) ||
        !MakePixels(p))
        return result;
    const size_t stride = size_t(p->width) * 4;
    return DarkRegion<4, 1>(
        &p->pixels[size_t(r.top - p->originV) * stride + size_t(r.left - p->originH) * 4], stride,
        r);
}

static bool Dark(const uint8_t* rgb) {
    return rgb[0] * 299 + rgb[1] * 587 + rgb[2] * 114 < 128 * 1000;
}

// DarkBits of R,G,B rows, a picture's rows as they are decoded: 64 pixels a word, one colour
// throughout told by one comparison, 64 greys by `greys` where it can, else every pixel's darkness
// in a loop the compiler makes vector code of and the word gathered from its bytes.
template <class Greys>
__attribute__((always_inline)) static inline void DarkRgbBitsIn(const uint8_t* row, int width,
                                                                uint64_t* words, Greys greys) {
    for (int x = 0; x < width; x += 64, row += 64 * 3) {
        const int count = std::min(64, width - x);
        uint64_t bits = 0;
        if (count < 64) {
            for (int i = 0; i < count; ++i) {
                bits |= uint64_t(Dark(row + i * 3)) << i;
            }
        } else if (std::memcmp(row, row + 3, 63 * 3) == 0) {
            bits = Dark(row) ? ~uint64_t(0) : 0;
        } else if (!greys(row, &bits)) {
            uint8_t dark[64];
            for (int i = 0; i < 64; ++i) {
                dark[i] = uint8_t(-int(Dark(row + i * 3)));
            }
#if defined(__SSE2__)
            for (int i = 0; i < 64; i += 16) {
                const __m128i lanes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dark + i));
                bits |= uint64_t(uint32_t(_mm_movemask_epi8(lanes))) << i;
            }
#else
            for (int i = 0; i < 64; ++i) {
                bits |= uint64_t(dark[i] & 1) << i;
            }
#endif
        }
        words[x / 64] |= bits;
    }
}

#if defined(__x86_64__)
// The darkness of 64 grey pixels (red, green and blue alike: a mask picture's black and white),
// 16 at a time, their bytes sorted by colour with byte shuffles: a grey is dark below 128, when
// its top bit is clear. False, leaving `out`, when any of them is not grey.
__attribute__((target("avx2"))) static inline bool DarkGreyBits(const uint8_t* row, uint64_t* out) {
    // Of each colour, which byte of each 16 of 16 pixels' 48 goes to each pixel (-1: none).
    const __m128i red[3] = {
        _mm_setr_epi8(0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1),
        _mm_setr_epi8(-1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14, -1, -1, -1, -1, -1),
        _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, 4, 7, 10, 13)};
    const __m128i green[3] = {
        _mm_setr_epi8(1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1),
        _mm_setr_epi8(-1, -1, -1, -1, -1, 0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1),
        _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14)};
    const __m128i blue[3] = {
        _mm_setr_epi8(2, 5, 8, 11, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1),
        _mm_setr_epi8(-1, -1, -1, -1, -1, 1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1),
        _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 3, 6, 9, 12, 15)};
    uint64_t bits = 0;
    for (int i = 0; i < 4; ++i, row += 48) {
        __m128i r = _mm_setzero_si128();
        __m128i g = r;
        __m128i b = r;
        for (int k = 0; k < 3; ++k) {
            const __m128i part = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 16 * k));
            r = _mm_or_si128(r, _mm_shuffle_epi8(part, red[k]));
            g = _mm_or_si128(g, _mm_shuffle_epi8(part, green[k]));
            b = _mm_or_si128(b, _mm_shuffle_epi8(part, blue[k]));
        }
        const __m128i grey = _mm_and_si128(_mm_cmpeq_epi8(r, g), _mm_cmpeq_epi8(g, b));
        if (_mm_movemask_epi8(grey) != 0xFFFF)
            return false;
        bits |= uint64_t(uint16_t(~_mm_movemask_epi8(r))) << (16 * i);
    }
    *out = bits;
    return true;
}

__attribute__((target("avx2"))) static void DarkRgbBitsAvx2(const uint8_t* row, int width,
                                                            uint64_t* words) {
    DarkRgbBitsIn(row, width, words, DarkGreyBits);
}
#endif

// The wide vector code where the processor has it, chosen on first use rather than by the loader:
// a loader-resolved choice runs before a sanitizer's runtime is ready.
static void DarkRgbBits(const uint8_t* row, int width, uint64_t* words) {
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        return DarkRgbBitsAvx2(row, width, words);
#endif
    DarkRgbBitsIn(row, width, words, [](const uint8_t*, uint64_t*) { return false; });
}

// Sets the bits of the dark pixels of one row of pixels, Step bytes each with red at byte Red, in
// clear words. Eight pixels like the eight before take their bits: runs and patterns that repeat
// within eight pixels cost one comparison per eight.
template <int Step, int Red> static void DarkBits(const uint8_t* row, int width, uint64_t* words) {
    if constexpr (Step == 3 && Red == 0) {
        DarkRgbBits(row, width, words);
        return;
    }
    constexpr size_t kBlockBytes = 8 * Step;
    uint64_t previous = 0;
    for (int x = 0; x < width; x += 8, row += kBlockBytes) {
        uint64_t bits = 0;
        if (x >= 8 && x + 8 <= width && std::memcmp(row, row - kBlockBytes, kBlockBytes) == 0) {
            bits = previous;
        } else {
            const int count = std::min(8, width - x);
            for (int i = 0; i < count; ++i) {
                bits |= uint64_t(Dark(row + i * Step + Red)) << i;
            }
        }
        previous = bits;
        words[x / 64] |= bits << (x % 64);
    }
}

// Cleared words for a mask, made in memory at once: a large picture's mask is megabytes.
static std::vector<uint64_t> ClearWords(size_t count) {
    std::vector<uint64_t> words;
    words.reserve(count);
    cf::PrefaultPages(words.data(), count * sizeof(uint64_t));
    words.resize(count);
    return words;
}

// A row of the same pixels as the one above takes its bits.
template <int Step, int Red>
static PixelMask DarkPixels(const uint8_t* row, size_t stride, int width, int height) {
    const size_t perRow = PixelMask::WordsPerRow(width);
    std::vector<uint64_t> words = ClearWords(perRow * size_t(height));
    const size_t rowBytes = size_t(width) * Step;
    for (int y = 0; y < height; ++y, row += stride) {
        uint64_t* out = &words[size_t(y) * perRow];
        if (y > 0 && std::memcmp(row, row - stride, rowBytes) == 0)
            std::copy_n(out - perRow, perRow, out);
        else
            DarkBits<Step, Red>(row, width, out);
    }
    return PixelMask(width, height, std::move(words));
}

PixelMask BitMapToPixelMask(GrafPtr port, const Rect& area) {
    PortObj* p = PortById(port.Id());
    Rect r;
    if (!p || !SectRect(area, MakeRect(p->originH, p->originV, p->width, p->height), &r) ||
        !MakePixels(p))
        return PixelMask();
    const size_t stride = size_t(p->width) * 4;
    return DarkPixels<4, 1>(
        &p->pixels[size_t(r.top - p->originV) * stride + size_t(r.left - p->originH) * 4], stride,
        r.Width(), r.Height());
}

PixelMask RgbToPixelMask(const uint8_t* rgb, int width, int height) {
    if (!rgb || width <= 0 || height <= 0)
        return PixelMask();
    return DarkPixels<3, 0>(rgb, size_t(width) * 3, width, height);
}

RgbMaskRows::RgbMaskRows(int width, int height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      words_(ClearWords(PixelMask::WordsPerRow(width_) * size_t(height_))) {}

void RgbMaskRows::Add(const uint8_t* rgb) {
    if (!rgb || rows_ >= height_)
        return;
    DarkBits<3, 0>(rgb, width_, &words_[size_t(rows_) * PixelMask::WordsPerRow(width_)]);
    ++rows_;
}

PixelMask RgbMaskRows::Take() {
    if (rows_ < height_)
        return PixelMask();
    // Spent: later rows are ignored and a second take gives nothing.
    return PixelMask(width_, height_, std::exchange(words_, {}));
}

static TextRenderer& Renderer() {
    static TextRenderer renderer;
    return renderer;
}

void SetTextRenderer(TextRenderer renderer) {
    Renderer() = std::move(renderer);
}

void TextFont(int16_t font) {
    if (PortObj* p = Current())
        p->textFont = font;
}

void TextSize(int16_t size) {
    if (PortObj* p = Current())
        p->textSize = size;
}

void TextFace(uint8_t face) {
    if (PortObj* p = Current())
        p->textFace = face;
}

static TextStyle StyleOf(const PortObj* p) {
    TextStyle style;
    style.font = p->textFont;
    style.size = p->textSize;
    style.face = p->textFace;
    style.color = p->fore;
    return style;
}

int16_t TextWidth(const std::string& text) {
    PortObj* p = Current();
    TextStyle style = p ? StyleOf(p) : TextStyle{};
    long width = Renderer().width ? Renderer().width(text, style) : long(text.size()) * 6;
    return int16_t(std::clamp<long>(width, 0, 0x7FFF));
}

void DrawText(const std::string& text) {
    PortObj* p = Current();
    if (!p)
        return;
    int16_t width = TextWidth(text);
    if (Renderer().draw) {
        Renderer().draw(GrafPtr(p->id), p->pen, text, StyleOf(p));
        Touched(p, MakeRect(p->pen.h, p->pen.v - p->textSize, width, p->textSize * 2));
    }
    p->pen.h = int16_t(p->pen.h + width);
}

void QDFlushPortBuffer(GrafPtr port, const Region* area) {
    PortObj* p = PortById(port.Id());
    if (!p) {
        return;
    }
    Touched(p, area ? area->Bounds() : MakeRect(p->originH, p->originV, p->width, p->height));
}

void LocalToGlobal(Point* p) {
    PortObj* port = Current();
    if (!p || !port || !port->window)
        return;
    Rect content;
    GetWindowBounds(WindowRef(port->window), kWindowContentRgn, &content);
    p->h = int16_t(p->h + content.left);
    p->v = int16_t(p->v + content.top);
}

void GlobalToLocal(Point* p) {
    PortObj* port = Current();
    if (!p || !port || !port->window)
        return;
    Rect content;
    GetWindowBounds(WindowRef(port->window), kWindowContentRgn, &content);
    p->h = int16_t(p->h - content.left);
    p->v = int16_t(p->v - content.top);
}

} // namespace zr::tb
