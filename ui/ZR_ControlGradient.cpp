/*
 * Draws and edits a colour gradient as a user pane: a preview square, a horizontal bar of the
 * gradient with stop markers beneath it, and a swatch of the selected stop's colour. Setup builds
 * the offscreen buffers once and paints the bevelled frames into frameBuffer. Each Draw copies
 * those frames into composeBuffer, paints the requested parts over them and copies the result to
 * the window. The pane's draw and hit-test procs find the object through the control reference,
 * and a control-hit handler passes the mouse position to OnClick. Clicks under the bar select and
 * drag, add, or drop stops, and a click on the swatch picks the selected stop's colour.
 */
#include "ui/ZR_ControlGradient.h"

#include "platform/toolbox/Mouse.h"
#include "platform/toolbox/Services.h"
#include "ui/ZR_Dialog.h"
#include "ui/ZR_UserPane.h"

#include <algorithm>
#include <cmath>

namespace tb = zr::tb;

namespace {

constexpr int kMarkerWidth = 9;
constexpr int kMarkerHeight = 13;
constexpr int kDropDistance = 4; // below the marker row, a let-go marker is removed

// The marker, row by row: K black, W white, L light grey, D dark grey; '.' is outside the mask.
constexpr const char* kMarker[kMarkerHeight] = {
    "....K....", "...KLK...", "..KLLLK..", ".KLLLLLK.", "KKKKKKKKK", "KWWWWWWDK", "KWKKKKKDK",
    "KWKKKKKDK", "KWKKKKKDK", "KWKKKKKDK", "KWKKKKKDK", "KDDDDDDDK", "KKKKKKKKK"};

uint32_t MarkerPixel(char c) {
    switch (c) {
    case 'W':
    case '.':
        return 0xFFFFFFFF;
    case 'L':
        return 0xFFC6C3C6;
    case 'D':
        return 0xFF848284;
    default:
        return 0xFF000000;
    }
}

tb::Rect RectOf(int top, int left, int bottom, int right) {
    return tb::Rect{int16_t(top), int16_t(left), int16_t(bottom), int16_t(right)};
}

tb::RGBColor ColourOf(uint32_t colour) {
    // The colour is packed with red in the low byte, then green, then blue. Multiplying by 257
    // spreads 0..255 over 0..65535, so 0xFF becomes 0xFFFF.
    return tb::RGBColor{uint16_t((colour & 0xFF) * 257), uint16_t(((colour >> 8) & 0xFF) * 257),
                        uint16_t(((colour >> 16) & 0xFF) * 257)};
}

// Swaps the port in for the lifetime of the object, keeping the fore colour of the port it swaps
// in.
class PortSwap {
public:
    explicit PortSwap(tb::GrafPtr port) : saved(tb::QDSwapPort(port)) { tb::GetForeColor(&fore); }
    ~PortSwap() {
        tb::RGBForeColor(fore);
        tb::SetPort(saved);
    }
    PortSwap(const PortSwap&) = delete;
    PortSwap& operator=(const PortSwap&) = delete;

private:
    tb::GrafPtr saved;
    tb::RGBColor fore;
};

void Polyline(int h1, int v1, int h2, int v2, int h3, int v3, tb::RGBColor colour) {
    // Leaves the fore colour changed; callers rely on a surrounding PortSwap to restore it.
    tb::RGBForeColor(colour);
    tb::MoveTo(int16_t(h1), int16_t(v1));
    tb::LineTo(int16_t(h2), int16_t(v2));
    tb::LineTo(int16_t(h3), int16_t(v3));
}

CZR_ControlGradient* GradientOf(tb::ControlRef c) {
    // dynamic_cast answers null when the reference holds a control of another class, so both procs
    // then do nothing.
    return dynamic_cast<CZR_ControlGradient*>(
        reinterpret_cast<CZR_Control*>(tb::GetControlReference(c)));
}

} // namespace

CZR_ControlGradient::~CZR_ControlGradient() {
    hitHandler.Remove();
    // The procs are cleared only if they were set, and the hit handler, which captures this, is
    // removed first.
    if (installed)
        ZR_ClearUserPaneProcs(control, this);
}

bool CZR_ControlGradient::Create(CZR_Dialog* parent, tb::OSType code, const tb::Rect* bounds,
                                 const char* title) {
    if (!parent || !bounds || !CZR_Control::Create(parent, code, bounds, title))
        return false;
    ComputeLayout(bounds);
    // The user pane gets controlRect, which ComputeLayout makes larger than the given bounds.
    if (tb::CreateUserPaneControl(*parent->GetWindowRef(), controlRect, 0, &control) != tb::noErr) {
        control = nullptr;
        return false;
    }
    return FinishCreate(parent, code) && Setup();
}

bool CZR_ControlGradient::OnAttach() {
    tb::Rect bounds;
    if (!GetBounds(&bounds))
        return false;
    ComputeLayout(&bounds);
    return Setup();
}

void CZR_ControlGradient::ComputeLayout(const tb::Rect* bounds) {
    if (!bounds)
        return;
    // The bounds size the bar, and the control adds 84 px of width and 16 px of height. Example
    // with W 200 and H 20: the bar spans x 42..242 and y 2..22, the swatch x 250..282, and the
    // control is 284 by 36.
    const int W = bounds->Width();
    const int H = bounds->Height();
    previewRect = RectOf(2, 2, 26, 34);
    barRect = RectOf(2, 42, H + 2, W + 42);
    swatchRect = RectOf(2, W + 50, 26, W + 82);
    totalRect = RectOf(0, 0, H + 16, W + 84);
    controlRect = RectOf(bounds->top, bounds->left, bounds->top + H + 16, bounds->left + W + 84);
    barPixels = W;
    barHeight = H;
}

bool CZR_ControlGradient::Setup() {
    tb::SetControlReference(control, reinterpret_cast<intptr_t>(static_cast<CZR_Control*>(this)));
    originX = controlRect.left;
    originY = controlRect.top;
    barWidth = float(barPixels);
    tb::GWorldPtr frames, compose, image, mask;
    // A bar with no width or height is refused before any buffer is made.
    if (barPixels < 1 || barHeight < 1 ||
        !ZR_NewGWorld(&frames, totalRect.Width(), totalRect.Height(), 32))
        return false;
    frameBuffer.Reset(frames);
    if (!ZR_NewGWorld(&compose, totalRect.Width(), totalRect.Height(), 32))
        return false;
    composeBuffer.Reset(compose);
    // The frames are drawn only here; later draws just copy them.
    DrawFrames();
    if (!ZR_NewGWorld(&image, kMarkerWidth, kMarkerHeight, 32))
        return false;
    markerImage.Reset(image);
    if (!ZR_NewGWorld(&mask, kMarkerWidth, kMarkerHeight, 32))
        return false;
    markerMask.Reset(mask);
    for (int y = 0; y < kMarkerHeight; ++y) {
        for (int x = 0; x < kMarkerWidth; ++x) {
            tb::SetPixel32(image, x, y, MarkerPixel(kMarker[y][x]));
            tb::SetPixel32(mask, x, y, kMarker[y][x] == '.' ? 0xFFFFFFFF : 0xFF000000);
        }
    }
    installed = ZR_SetUserPaneProcs(control, &DrawProc, &HitTestProc);
    static constexpr tb::EventTypeSpec kHit[] = {{tb::kEventClassControl, tb::kEventControlHit}};
    if (!installed || !hitHandler.Install(
                          tb::GetControlEventTarget(control),
                          [this](tb::EventHandlerCallRef next, tb::EventRef event) {
                              tb::Point mouse;
                              {
                                  // GetMouse answers in the window's local coordinates; converting
                                  // to global matches OnClick, which converts back.
                                  PortSwap swap(tb::GetWindowPort(window));
                                  tb::GetMouse(&mouse);
                                  tb::LocalToGlobal(&mouse);
                              }
                              (void)OnClick(mouse.h, mouse.v);
                              return tb::CallNextEventHandler(next, event);
                          },
                          kHit))
        return false;
    // The first stop, if there is one, starts selected, and Draw(255) paints every part.
    selected = gradient.stops.empty() ? nullptr : gradient.stops.front().get();
    markerShown = true;
    return Draw(255);
}

void CZR_ControlGradient::DrawFrames() {
    PortSwap swap(frameBuffer.Get());
    tb::EraseRect(totalRect);
    DrawBevelFrame(&previewRect);
    DrawBevelFrame(&barRect);
    DrawBevelFrame(&swatchRect);
}

void CZR_ControlGradient::DrawBevelFrame(const tb::Rect* r) {
    if (!r)
        return;
    Polyline(r->right + 2, r->top - 2, r->left - 2, r->top - 2, r->left - 2, r->bottom + 2,
             tb::RGBColor{0x8282, 0x8282, 0x8282});
    Polyline(r->right - 1, r->top - 1, r->left - 1, r->top - 1, r->left - 1, r->bottom - 1,
             tb::RGBColor{0, 0, 0});
    Polyline(r->left - 2, r->bottom + 1, r->right + 1, r->bottom + 1, r->right + 1, r->top - 2,
             tb::RGBColor{0xFFFF, 0xFFFF, 0xFFFF});
    Polyline(r->left - 2, r->bottom + 2, r->right + 2, r->bottom + 2, r->right + 2, r->top - 2,
             tb::RGBColor{0xC3C3, 0xC3C3, 0xC3C3});
}

bool CZR_ControlGradient::Draw(int parts) {
    if (!frameBuffer.Get() || !composeBuffer.Get() || !tb::IsValidWindowPtr(window))
        return false;
    ZR_CopyPortBits(frameBuffer.Get(), &totalRect, composeBuffer.Get(), &totalRect);
    {
        PortSwap swap(composeBuffer.Get());
        tb::GWorldPtr compose = composeBuffer.Get();
        // Part bits: 1 is the preview, 2 the bar, 4 the markers and 8 the swatch; 255 draws them
        // all.
        if (parts & 2)
            gradient.RenderToGWorld(&compose, &barRect, true);
        if (parts & 1)
            gradient.RenderToGWorld(&compose, &previewRect, false);
        if (parts & 4) {
            for (const auto& stop : gradient.stops) {
                // While a dragged stop is past the drop distance its marker is hidden, which shows
                // that releasing will remove it.
                if (stop.get() != selected || markerShown)
                    DrawStopMarker(stop->position, stop->colour);
            }
        }
        if (parts & 8)
            DrawSwatch();
    }
    PortSwap swap(tb::GetWindowPort(window));
    ZR_CopyBitsToWindow(composeBuffer.Get(), &totalRect, window, &controlRect, nullptr);
    return true;
}

bool CZR_ControlGradient::Refresh() {
    (void)Draw(255);
    return true;
}

void CZR_ControlGradient::SetGradient(const CZR_Gradient* from) {
    if (!from)
        return;
    gradient.Assign(*from);
    selected = gradient.stops.empty() ? nullptr : gradient.stops.front().get();
}

int CZR_ControlGradient::MarkerX(float position) const {
    // Example: bar width 200, position 0.5 and bar left 42 give 42 + int(100 + 0.5 - 3) = 139.
    return barRect.left + int(position * barWidth + 0.5f - 3.0f);
}

void CZR_ControlGradient::DrawStopMarker(float position, uint32_t colour) {
    const int x = MarkerX(position);
    // The marker spans x - 2 to x + 7 and the 13 rows just under the bar, matching the 9 by 13
    // image.
    const tb::Rect marker = RectOf(barRect.bottom + 1, x - 2, barRect.bottom + 14, x + 7);
    const tb::Rect source = RectOf(0, 0, kMarkerHeight, kMarkerWidth);
    ZR_CopyPortMask(composeBuffer.Get(), &marker, markerImage.Get(), &source, markerMask.Get(),
                    &source);
    tb::RGBForeColor(ColourOf(colour));
    // Paints the stop's colour inside the marker, inset from its sides and top.
    tb::PaintRect(RectOf(marker.top + 6, marker.left + 2, marker.bottom - 2, marker.right - 2));
}

void CZR_ControlGradient::DrawSwatch() {
    if (!selected)
        return;
    tb::RGBForeColor(ColourOf(selected->colour));
    tb::PaintRect(swatchRect);
}

void CZR_ControlGradient::AddStop(float position) {
    // Once kMaxStops stops exist a click adds nothing, though the caller still redraws.
    if (gradient.stops.size() < kMaxStops)
        selected = gradient.InsertStop(position);
}

bool CZR_ControlGradient::OnClick(int globalX, int globalY) {
    // Point stores v before h, so y is given first.
    tb::Point local{int16_t(globalY), int16_t(globalX)};
    {
        PortSwap swap(tb::GetWindowPort(window));
        tb::GlobalToLocal(&local);
    }
    // The swatch is tried only when the bar does not take the click.
    return OnBarClick(local.h, local.v) || OnSwatchClick(local.h, local.v);
}

bool CZR_ControlGradient::OnBarClick(int x, int y) {
    PortSwap swap(tb::GetWindowPort(window));
    // Moves the window-local point into the control's own coordinates, the same frame as barRect.
    const int xc = x - originX;
    const int yc = y - originY;
    // Only clicks in the marker rows under the bar count here.
    if (barWidth <= 0 || yc < barRect.bottom + 1 || yc > barRect.bottom + 14)
        return false;
    for (const auto& stop : gradient.stops) {
        const int mx = MarkerX(stop->position);
        // The same span that DrawStopMarker paints, inclusive at both ends.
        if (xc < mx - 2 || xc > mx + 7)
            continue;
        ZR_GRADIENTSTOP* dragged = stop.get();
        selected = dragged;
        markerShown = true;
        // Tracks the mouse until it is released, redrawing at each step; GetMouse uses the window
        // port swapped in above.
        while (tb::StillDown()) {
            tb::Point mouse;
            tb::GetMouse(&mouse);
            // Example: with the bar bottom at 22 the marker rows end at 36, so a mouse more than
            // 40 px below the control's top hides the marker.
            markerShown = mouse.v - originY <= barRect.bottom + 14 + kDropDistance;
            dragged->position =
                std::clamp((mouse.h - originX - barRect.left) / barWidth, 0.0f, 1.0f);
            gradient.SortStops();
            (void)Draw(255);
        }
        if (!markerShown) {
            // The selection moves to whatever RemoveStop answers.
            selected = gradient.RemoveStop(dragged);
            markerShown = true;
            (void)Draw(255);
        }
        // Returning here means the loop over stops never continues after they have been reordered
        // or one has been removed.
        return true;
    }
    // Example: xc 142 with bar left 42 and width 200 adds a stop at 0.5.
    AddStop(std::clamp((xc - barRect.left) / barWidth, 0.0f, 1.0f));
    (void)Draw(255);
    return true;
}

bool CZR_ControlGradient::OnSwatchClick(int x, int y) {
    // An inclusive test in window coordinates, offset by the control's origin.
    if (x < originX + swatchRect.left || x > originX + swatchRect.right ||
        y < originY + swatchRect.top || y > originY + swatchRect.bottom)
        return false;
    // A swatch click with no stop selected is still consumed.
    if (!selected)
        return true;
    tb::RGBColor chosen;
    if (tb::GetColor(tb::Point{0, 0}, "Choose a color", ColourOf(selected->colour), &chosen)) {
        // Dividing by 257 maps 65535 back to 255, min keeps each channel within 255, and the
        // channels are repacked in the order ColourOf reads them.
        selected->colour = std::min(chosen.red / 257, 255) |
                           std::min(chosen.green / 257, 255) << 8 |
                           std::min(chosen.blue / 257, 255) << 16;
        (void)Draw(255);
    }
    return true;
}

void CZR_ControlGradient::DrawProc(tb::ControlRef c, tb::ControlPartCode) {
    if (CZR_ControlGradient* control = GradientOf(c))
        (void)control->Draw(255);
}

// Every press on the control is a hit; the hit handler does the work.
tb::ControlPartCode CZR_ControlGradient::HitTestProc(tb::ControlRef c, tb::Point) {
    return GradientOf(c) ? tb::kControlButtonPart : tb::kControlNoPart;
}
