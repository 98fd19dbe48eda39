/*
 * Draws and drags a splitter bar directly in a window's port. Draw paints the grip through
 * DrawGrip, HitTest and UpdateCursor answer the mouse, and TrackDrag saves the pixels under the
 * bar into the offscreen world in background, then until release puts them back, saves those at
 * the new place and draws a guide line, storing the new position at the end. SetLength makes that
 * world, so CanDrag is true only after a length of at least 1 got one.
 */
#include "ui/ZR_Splitter.h"

#include "platform/toolbox/Mouse.h"
#include "platform/toolbox/QuickDraw.h"
#include "platform/toolbox/Region.h"

namespace tb = zr::tb;

namespace {

// One grey level (0 to 65535 per channel) for each pixel row across the bar, so the array length
// must stay kThickness.
constexpr uint16_t kGripGreys[CZR_Splitter::kThickness] = {43433, 64250, 56026, 59110,
                                                           62451, 65278, 48830};
constexpr uint16_t kMarkLight = 48830;
constexpr uint16_t kMarkDark = 34695;
constexpr int kMarkLength = 10;

tb::RGBColor Grey(uint16_t level) {
    return tb::RGBColor{level, level, level};
}

void Line(int h1, int v1, int h2, int v2, uint16_t grey) {
    tb::RGBForeColor(Grey(grey));
    tb::MoveTo(int16_t(h1), int16_t(v1));
    tb::LineTo(int16_t(h2), int16_t(v2));
}

// Lines along the bar, then two short marks across its middle; `along` maps (position along the
// bar, offset across it) to port coordinates.
template <class Along> void DrawGrip(int length, Along along) {
    tb::RGBColor saved;
    tb::GetForeColor(&saved);
    for (int i = 0; i < CZR_Splitter::kThickness; ++i) {
        auto [h1, v1] = along(0, i);
        auto [h2, v2] = along(length, i);
        Line(h1, v1, h2, v2, kGripGreys[i]);
    }
    // The marks are centered: a length of 100 gives 50 − 5 = 45, so each mark runs from 45 to 55.
    const int middle = (length >> 1) - kMarkLength / 2;
    for (auto [offset, grey] : {std::pair{2, kMarkLight}, std::pair{4, kMarkDark}}) {
        auto [h1, v1] = along(middle, offset);
        auto [h2, v2] = along(middle + kMarkLength, offset);
        Line(h1, v1, h2, v2, grey);
    }
    // The foreground color is put back so the caller's later drawing is unaffected.
    tb::RGBForeColor(saved);
}

} // namespace

void ZR_DrawHorizontalSplitterGrip(int x, int y, int length) {
    DrawGrip(length, [x, y](int along, int across) { return std::pair{x + along, y + across}; });
}

void ZR_DrawVerticalSplitterGrip(int x, int y, int length) {
    DrawGrip(length, [x, y](int along, int across) { return std::pair{x + across, y + along}; });
}

bool CZR_Splitter::Init(int x_, int y_, int length_, bool horizontal_, tb::WindowRef window_) {
    x = x_;
    y = y_;
    horizontal = horizontal_;
    window = window_;
    // −1 never equals a length, so the SetLength below always decides the world afresh.
    allocatedLength = -1;
    SetLength(length_);
    return true;
}

void CZR_Splitter::SetPosition(int x_, int y_) {
    x = x_;
    y = y_;
}

void CZR_Splitter::SetLength(int length_) {
    length = length_;
    // The length is stored first; an unchanged length keeps the existing world, or keeps having
    // none.
    if (length_ == allocatedLength)
        return;
    allocatedLength = length_;
    tb::GWorldPtr world;
    if (length_ < 1 || !ZR_NewGWorld(&world, horizontal ? length_ : kThickness,
                                     horizontal ? kThickness : length_, 32)) {
        background.Reset();
        return;
    }
    background.Reset(world);
}

void CZR_Splitter::Draw(int x_, int y_, tb::CGrafPtr port) {
    ZR_PortSaver swap(port);
    if (horizontal)
        ZR_DrawHorizontalSplitterGrip(x_, y_, length);
    else
        ZR_DrawVerticalSplitterGrip(x_, y_, length);
}

bool CZR_Splitter::HitTest(int h, int v) const {
    const int width = horizontal ? length : kThickness;
    const int height = horizontal ? kThickness : length;
    // Edges count on both sides: a horizontal bar at x 10 of length 100 answers for h from 10 to
    // 110.
    return h >= x && h <= x + width && v >= y && v <= y + height;
}

bool CZR_Splitter::UpdateCursor(int h, int v) {
    if (!HitTest(h, v))
        return false;
    (void)tb::SetThemeCursor(horizontal ? tb::kThemeResizeUpDownCursor
                                        : tb::kThemeResizeLeftRightCursor);
    return true;
}

// The bar's rectangle with its moving edge at `at`.
tb::Rect CZR_Splitter::BarRect(int at) const {
    return horizontal ? tb::MakeRect(x, at, length, kThickness)
                      : tb::MakeRect(at, y, kThickness, length);
}

void CZR_Splitter::GuideLine(int at) {
    tb::MoveTo(int16_t(horizontal ? x : at), int16_t(horizontal ? at : y));
    tb::LineTo(int16_t(horizontal ? x + length : at), int16_t(horizontal ? at : y + length));
}

bool CZR_Splitter::TrackDrag(int h, int v) {
    if (!HitTest(h, v) || !CanDrag() || !tb::IsValidWindowPtr(window))
        return false;
    const tb::GrafPtr port = tb::GetWindowPort(window);
    ZR_PortSaver swap(port);
    tb::Point mouse;
    tb::GetMouse(&mouse);
    // grab is the mouse's offset into a vertical bar, subtracted at the end so the bar does not
    // jump to the pointer; a horizontal bar takes the mouse's v as its new y.
    const int grab = horizontal ? 0 : mouse.h - x;
    int last = horizontal ? mouse.v : mouse.h;
    const tb::Rect saved = horizontal ? tb::MakeRect(0, 0, length, kThickness)
                                      : tb::MakeRect(0, 0, kThickness, length);
    tb::Rect under = BarRect(last);
    // The pixels under the bar are saved before the guide line is drawn over them.
    tb::CopyBits(port, background.Get(), under, saved, tb::srcCopy, nullptr);
    const tb::Region visible(tb::GetPortBounds(port));
    GuideLine(last);
    tb::MouseTrackingResult result = tb::kMouseTrackingMouseDown;
    while (result != tb::kMouseTrackingMouseUp && tb::IsValidWindowPtr(window)) {
        tb::Point where;
        ZR_TrackWindowMouse(window, &where, &result);
        const int now = horizontal ? where.v : where.h;
        // An unmoved mouse skips the redraw; the loop condition still sees a mouse-up.
        if (now == last)
            continue;
        // Restore, save, then draw: saving after the line would put the line into the saved pixels
        // and leave it behind on the next restore.
        tb::CopyBits(background.Get(), port, saved, under, tb::srcCopy, &visible);
        under = BarRect(now);
        tb::CopyBits(port, background.Get(), under, saved, tb::srcCopy, nullptr);
        GuideLine(now);
        last = now;
    }
    // Only the position is stored after release; the grip is not drawn here.
    if (horizontal)
        y = last;
    else
        x = last - grab;
    return true;
}
