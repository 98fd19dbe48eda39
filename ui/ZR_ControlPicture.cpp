/*
 * Implements three controls: an image well that owns a scaled copy of a port's pixels, a shared
 * user-pane base, and a crop pane built on that base. The base's static draw and hit-test
 * procedures find the object through the control's reference and forward to DrawPane and
 * OnHitTest. The crop pane fits a picture into its picture buffer once in SetPicture. Each
 * DrawPane then clears the compose buffer, copies the picture in, overlays the inverted crop frame
 * and copies the result to the window. A press reaches TrackMouse through OnHitTest, which edits
 * cropView in pane coordinates; on release, NotifyCrop converts cropView back to picture pixels.
 */
#include "ui/ZR_ControlPicture.h"

#include "platform/toolbox/Mouse.h"
#include "platform/toolbox/QuickDraw.h"
#include "ui/ZR_Dialog.h"
#include "ui/ZR_UserPane.h"

#include <algorithm>
#include <utility>

namespace tb = zr::tb;

namespace {

constexpr int kHandle = 4; // half a handle's side, and the gap an edge leaves for it

// Builds a Rect in top, left, bottom, right order, with each int cut to 16 bits.
tb::Rect RectOf(int top, int left, int bottom, int right) {
    return tb::Rect{int16_t(top), int16_t(left), int16_t(bottom), int16_t(right)};
}

// Maps a picture-pixel coordinate to pane pixels; with round set it adds 0.5 before truncating, so
// 7 at scale 0.5 gives 4 rounded and 3 truncated.
int16_t Scaled(int value, double scale, bool round) {
    return int16_t(value * scale + (round ? 0.5 : 0.0));
}

// Draws one line with the current pen from (h1, v1) to (h2, v2).
void Segment(int h1, int v1, int h2, int v2) {
    tb::MoveTo(int16_t(h1), int16_t(v1));
    tb::LineTo(int16_t(h2), int16_t(v2));
}

} // namespace

// ---- Picture control ----

CZR_ControlPicture::~CZR_ControlPicture() {
    (void)ReleasePicture();
}

// Creates the base control, then an image well with empty content in the parent's window; on
// failure the handle is cleared, lastError keeps the status, and FinishCreate is not reached.
bool CZR_ControlPicture::Create(CZR_Dialog* parent, tb::OSType code, const tb::Rect* bounds,
                                const char* title) {
    if (!parent || !bounds || !CZR_Control::Create(parent, code, bounds, title))
        return false;
    const tb::ControlButtonContentInfo none;
    lastError = tb::CreateImageWellControl(*parent->GetWindowRef(), *bounds, &none, &control);
    if (lastError != tb::noErr) {
        control = nullptr;
        return false;
    }
    return FinishCreate(parent, code);
}

// Takes ownership of a picture already set in the well, dropping any picture held before; it
// returns true whether or not one was found.
bool CZR_ControlPicture::OnAttach() {
    (void)ReleasePicture();
    tb::ControlButtonContentInfo content;
    // Only PICT-handle content whose port is valid is adopted; any other content stays with the
    // control and is not owned here.
    if (tb::GetControlData(control, tb::kControlPicturePart, tb::kControlImageWellContentTag,
                           &content) == tb::noErr &&
        content.contentType == tb::kControlContentPictHandle && tb::IsValidPort(content.picture))
        picture.Reset(content.picture);
    return true;
}

// Detaches the picture from the well before freeing it, so the control is not left pointing at a
// freed world; with no picture held it does nothing and returns true.
bool CZR_ControlPicture::ReleasePicture() {
    if (!picture.Get())
        return true;
    bool cleared = true;
    // If the control handle is gone, only the world is freed; the result is false only when the
    // control refused the empty content.
    if (tb::IsValidControlHandle(control))
        cleared =
            tb::SetControlData(control, tb::kControlPicturePart, tb::kControlImageWellContentTag,
                               tb::ControlButtonContentInfo{}) == tb::noErr;
    picture.Reset();
    return cleared;
}

// Releases the old picture first, so on any failure below the well is left empty.
bool CZR_ControlPicture::SetPicture(tb::CGrafPtr* source) {
    (void)ReleasePicture();
    if (!source || !tb::IsValidPort(*source))
        return false;
    const tb::Rect from = tb::GetPortBounds(*source);
    const tb::Rect to = tb::MakeRect(0, 0, GetWidth(), GetHeight());
    tb::GWorldPtr world;
    // A zero-sized source or control is refused before anything is allocated or scaled.
    if (from.IsEmpty() || to.IsEmpty() || !ZR_NewGWorld(&world, to.Width(), to.Height(), 32))
        return false;
    // The holder owns the world before CopyBits, so a later failure frees it through Reset.
    picture.Reset(world);
    tb::CopyBits(*source, world, from, to, tb::srcCopy, nullptr);
    tb::ControlButtonContentInfo content;
    content.contentType = tb::kControlContentPictHandle;
    content.picture = world;
    // If the well rejects the content, the world is freed at once, since the control does not hold
    // it.
    if (tb::SetControlData(control, tb::kControlPicturePart, tb::kControlImageWellContentTag,
                           content) != tb::noErr) {
        picture.Reset();
        return false;
    }
    (void)tb::Draw1Control(control);
    return true;
}

// ---- Crop pane ----

// ---- Picture panes ----

CZR_PicturePane::~CZR_PicturePane() {
    // The procedures are removed only if InstallProcs set them, and before the object goes.
    if (installed)
        ZR_ClearUserPaneProcs(control, this);
}

// If the second allocation fails, the compose buffer stays held and false is returned.
bool CZR_PicturePane::MakeBuffers() {
    const int width = GetWidth();
    const int height = GetHeight();
    tb::GWorldPtr compose, pictures;
    if (width < 1 || height < 1 || !ZR_NewGWorld(&compose, width, height, 32))
        return false;
    composeBuffer.Reset(compose);
    if (!ZR_NewGWorld(&pictures, width, height, 32))
        return false;
    pictureBuffer.Reset(pictures);
    // Both buffers start cleared, so a pane drawn before any picture is set shows blank pixels.
    ZR_ClearGWorldPixels(compose, width, height);
    ZR_ClearGWorldPixels(pictures, width, height);
    return true;
}

bool CZR_PicturePane::InstallProcs() {
    // The pointer is stored as CZR_Control*, so Draw and HitTest cast it back to that same type
    // before the dynamic_cast.
    tb::SetControlReference(control, reinterpret_cast<intptr_t>(static_cast<CZR_Control*>(this)));
    installed = ZR_SetUserPaneProcs(control, &Draw, &HitTest);
    return installed;
}

// A control whose reference is not a CZR_PicturePane draws nothing.
void CZR_PicturePane::Draw(tb::ControlRef c, tb::ControlPartCode) {
    if (auto* pane = dynamic_cast<CZR_PicturePane*>(
            reinterpret_cast<CZR_Control*>(tb::GetControlReference(c))))
        pane->DrawPane();
}

// Returns the part from OnHitTest, or no part when the reference is not a picture pane.
tb::ControlPartCode CZR_PicturePane::HitTest(tb::ControlRef c, tb::Point) {
    auto* pane =
        dynamic_cast<CZR_PicturePane*>(reinterpret_cast<CZR_Control*>(tb::GetControlReference(c)));
    return pane ? pane->OnHitTest() : tb::kControlNoPart;
}

// ---- Crop pane ----

bool CZR_ControlPictureCrop::OnAttach() {
    // Buffers come first, so a zero-sized pane fails here before any procedures are installed.
    if (!MakeBuffers())
        return false;
    tb::Rect bounds;
    (void)GetBounds(&bounds);
    SetLayout(&bounds);
    return InstallProcs();
}

// localRect is the compose-buffer area at 0, 0 and boundsRect its destination in the window;
// paneLeft and paneTop turn cropView into window coordinates for hit tests.
void CZR_ControlPictureCrop::SetLayout(const tb::Rect* bounds) {
    if (!bounds)
        return;
    localRect = RectOf(0, 0, bounds->Height(), bounds->Width());
    boundsRect = *bounds;
    paneLeft = bounds->left;
    paneTop = bounds->top;
}

bool CZR_ControlPictureCrop::SetPicture(tb::CGrafPtr* port, const tb::Rect* source,
                                        const tb::Rect* frame, const tb::Rect* crop) {
    const int W = GetWidth();
    const int H = GetHeight();
    if (!port || !tb::IsValidPort(*port) || !source || !frame || !crop || source->IsEmpty() ||
        !pictureBuffer.Get() || W < 1 || H < 1 || source->right < 1 || source->bottom < 1 ||
        frame->right < 1 || frame->bottom < 1)
        return false;
    const int sw = source->right;
    const int sh = source->bottom;
    int w = sw;
    int h = sh;
    // When the source is too wide, the width is cut to the pane and the height scaled to keep the
    // aspect, so a 400×300 source in a 200-wide pane becomes 200×150.
    if (W < sw) {
        w = W;
        h = int(double(W) * sh / sw + 0.5);
    }
    // Centres vertically, halving each size separately; H 101 and h 50 give top 50 − 25 = 25.
    int top = (H >> 1) - (h >> 1);
    // When the picture is still too tall, the height is cut to the pane and the width recomputed
    // from the source aspect: a 300×400 source in a 200×200 pane goes 200×267, then 150×200 at top
    // 0, left 25.
    if (h > H) {
        w = int(double(sw) * H / sh + 0.5);
        h = H;
        top = 0;
    }
    const int left = (W >> 1) - (w >> 1);
    viewRect = RectOf(top, left, top + h, left + w);
    // The scale runs from frame pixels to shown pixels, so the frame may differ from the source; a
    // 200-wide view of an 800-wide frame gives scaleX 0.25.
    scaleX = double(w) / frame->right;
    scaleY = double(h) / frame->bottom;
    ZR_CopyPortBits(*port, source, pictureBuffer.Get(), &viewRect);
    cropPixels = *crop;
    // Crop edges are rounded onto the view, then shifted by the view's origin into pane
    // coordinates.
    cropView = RectOf(Scaled(crop->top, scaleY, true), Scaled(crop->left, scaleX, true),
                      Scaled(crop->bottom, scaleY, true), Scaled(crop->right, scaleX, true));
    tb::OffsetRect(&cropView, viewRect.left, viewRect.top);
    return true;
}

void CZR_ControlPictureCrop::SetCropRect(const tb::Rect* crop, bool redraw) {
    if (!crop)
        return;
    cropPixels = *crop;
    // Same mapping as in SetPicture but truncating, using the scale and viewRect that SetPicture
    // last set.
    cropView = RectOf(Scaled(crop->top, scaleY, false), Scaled(crop->left, scaleX, false),
                      Scaled(crop->bottom, scaleY, false), Scaled(crop->right, scaleX, false));
    tb::OffsetRect(&cropView, viewRect.left, viewRect.top);
    if (redraw)
        DrawPane();
}

// Redraws at once so the frame appears or disappears.
void CZR_ControlPictureCrop::SetCropEnabled(bool on) {
    cropEnabled = on;
    DrawPane();
}

void CZR_ControlPictureCrop::SetCropCallback(CropCallback callback, void* user) {
    cropCallback = callback;
    cropUserData = user;
}

// Composes off-screen so the window gets one copy with the frame already on it.
void CZR_ControlPictureCrop::DrawPane() {
    if (!tb::IsControlVisible(control) || !composeBuffer.Get() || !pictureBuffer.Get())
        return;
    {
        // The scope makes the compose buffer the current port for the frame's pen drawing and ends
        // before the window port is made current.
        ZR_PortSaver swap(composeBuffer.Get());
        ZR_ClearGWorldPixels(composeBuffer.Get(), localRect.Width(), localRect.Height());
        ZR_CopyPortBits(pictureBuffer.Get(), &viewRect, composeBuffer.Get(), &viewRect);
        DrawCropFrame(0, 0);
    }
    ZR_PortSaver swap(tb::GetWindowPort(window));
    ZR_CopyBitsToWindow(composeBuffer.Get(), &localRect, window, &boundsRect, nullptr);
}

bool CZR_ControlPictureCrop::Refresh() {
    DrawPane();
    return true;
}

// Turns cropping off and redraws, then clears the picture buffer and redraws again, so the pane
// ends blank.
void CZR_ControlPictureCrop::Clear() {
    cropEnabled = false;
    DrawPane();
    if (pictureBuffer.Get())
        ZR_ClearGWorldPixels(pictureBuffer.Get(), localRect.Width(), localRect.Height());
    DrawPane();
}

// Shifts the rectangle without resizing it, pinning one edge to viewRect per axis; left 10, right
// 60 and delta −20 with min 0 give left 0, right 50.
void CZR_ControlPictureCrop::MoveCrop(int dx, int dy) {
    auto move = [](int16_t& low, int16_t& high, int delta, int16_t min, int16_t max) {
        const int size = high - low;
        low = int16_t(low + delta);
        high = int16_t(high + delta);
        if (low < min) {
            low = min;
            high = int16_t(low + size);
        } else if (high > max) {
            high = max;
            low = int16_t(high - size);
        }
    };
    move(cropView.left, cropView.right, dx, viewRect.left, viewRect.right);
    move(cropView.top, cropView.bottom, dy, viewRect.top, viewRect.bottom);
}

// Each edge is clamped to viewRect on its own; edges may cross during a drag, and NormalizeCrop
// orders them afterwards.
void CZR_ControlPictureCrop::AdjustCrop(int dLeft, int dTop, int dRight, int dBottom) {
    auto limit = [](int value, int16_t min, int16_t max) {
        return int16_t(std::clamp<int>(value, min, max));
    };
    cropView.left = limit(cropView.left + dLeft, viewRect.left, viewRect.right);
    cropView.right = limit(cropView.right + dRight, viewRect.left, viewRect.right);
    cropView.top = limit(cropView.top + dTop, viewRect.top, viewRect.bottom);
    cropView.bottom = limit(cropView.bottom + dBottom, viewRect.top, viewRect.bottom);
}

void CZR_ControlPictureCrop::NormalizeCrop() {
    if (cropView.right < cropView.left)
        std::swap(cropView.left, cropView.right);
    if (cropView.bottom < cropView.top)
        std::swap(cropView.top, cropView.bottom);
}

void CZR_ControlPictureCrop::NotifyCrop() {
    if (!cropCallback)
        return;
    // Removes the view origin and divides by the scale, rounded; view left 125 with viewRect.left
    // 25 and scaleX 0.25 gives 400. With no callback, cropPixels is left unchanged.
    auto back = [](int view, int origin, double scale) {
        return int16_t((view - origin) / scale + 0.5);
    };
    cropPixels = RectOf(
        back(cropView.top, viewRect.top, scaleY), back(cropView.left, viewRect.left, scaleX),
        back(cropView.bottom, viewRect.top, scaleY), back(cropView.right, viewRect.left, scaleX));
    cropCallback(&cropPixels, cropUserData);
}

// Drawn inverting, so the frame shows on any picture and drawing it twice takes it away.
void CZR_ControlPictureCrop::DrawCropFrame(int ox, int oy) {
    if (!cropEnabled)
        return;
    tb::RGBColor fore;
    tb::GetForeColor(&fore);
    tb::RGBForeColor(tb::RGBColor{0xFFFF, 0xFFFF, 0xFFFF});
    tb::PenMode(tb::patXor);
    // Edges are ordered first because cropView may be inverted mid-drag, before NormalizeCrop
    // runs.
    const int L = std::min(cropView.left, cropView.right);
    const int R = std::max(cropView.left, cropView.right);
    const int T = std::min(cropView.top, cropView.bottom);
    const int B = std::max(cropView.top, cropView.bottom);
    const int x0 = ox + L, y0 = oy + T, w = R - L, h = B - T;
    // Each edge is drawn as two segments that stop kHandle short of the handles, so lines and
    // boxes do not overlap, where xor would invert pixels twice.
    for (int y : {y0, y0 + h}) {
        Segment(x0 + kHandle, y, x0 + w / 2 - kHandle, y);
        Segment(x0 + w / 2 + kHandle, y, x0 + w - kHandle, y);
    }
    for (int x : {x0, x0 + w}) {
        Segment(x, y0 + kHandle, x, y0 + h / 2 - kHandle);
        Segment(x, y0 + h / 2 + kHandle, x, y0 + h - kHandle);
    }
    // Handle centres run clockwise from the top-left corner, with corners alternating with edge
    // midpoints.
    const std::pair<int, int> centres[] = {
        {x0, y0},         {x0 + w / 2, y0},         {x0 + w, y0}, {x0 + w, y0 + h / 2},
        {x0 + w, y0 + h}, {x0 + w - w / 2, y0 + h}, {x0, y0 + h}, {x0, y0 + h - h / 2}};
    for (auto [cx, cy] : centres)
        tb::FrameRect(RectOf(cy - kHandle, cx - kHandle, cy + kHandle, cx + kHandle));
    // Restores copy mode and the saved colour for later drawing in this port.
    tb::PenMode(tb::patCopy);
    tb::RGBForeColor(fore);
}

// The bounds are offset by paneLeft and paneTop into window coordinates, and a press up to kHandle
// outside the rectangle still counts.
bool CZR_ControlPictureCrop::TrackMouse(int x, int y) {
    if (!cropEnabled)
        return false;
    const int X0 = cropView.left + paneLeft;
    const int Y0 = cropView.top + paneTop;
    const int w = cropView.right - cropView.left;
    const int h = cropView.bottom - cropView.top;
    if (x < X0 - kHandle || x > X0 + w + kHandle || y < Y0 - kHandle || y > Y0 + h + kHandle)
        return false;
    struct Zone {
        int cx, cy;
        bool left, top, right, bottom;
    };
    // Same clockwise order as the drawn handles; the flags name the edges a handle moves, two for
    // a corner and one for a midpoint.
    const Zone zones[] = {
        {X0, Y0, true, true, false, false},
        {X0 + w / 2, Y0, false, true, false, false},
        {X0 + 2 * (w / 2), Y0, false, true, true, false},
        {X0 + 2 * (w / 2), Y0 + h / 2, false, false, true, false},
        {X0 + 2 * (w / 2), Y0 + 2 * (h / 2), false, false, true, true},
        {X0 + w / 2, Y0 + 2 * (h / 2), false, false, false, true},
        {X0, Y0 + 2 * (h / 2), true, false, false, true},
        {X0, Y0 + h / 2, true, false, false, false},
    };
    // The first handle within kHandle on both axes wins; a press elsewhere leaves handle null and
    // moves the whole rectangle.
    const Zone* handle = nullptr;
    for (const Zone& z : zones) {
        if (std::abs(x - z.cx) <= kHandle && std::abs(y - z.cy) <= kHandle) {
            handle = &z;
            break;
        }
    }
    // Point stores v before h, so y goes in v and x in h.
    tb::Point last{int16_t(y), int16_t(x)};
    tb::MouseTrackingResult result = tb::kMouseTrackingMouseDown;
    // Loops until release or until the control handle is no longer valid; each step applies only
    // the change since the previous point.
    while (result != tb::kMouseTrackingMouseUp && tb::IsValidControlHandle(control)) {
        tb::Point now;
        ZR_TrackControlMouse(control, &now, &result);
        const int dx = now.h - last.h;
        const int dy = now.v - last.v;
        last = now;
        if (handle)
            AdjustCrop(handle->left ? dx : 0, handle->top ? dy : 0, handle->right ? dx : 0,
                       handle->bottom ? dy : 0);
        else
            MoveCrop(dx, dy);
        DrawPane();
    }
    // Only resizing can invert edges; MoveCrop keeps their order.
    if (handle)
        NormalizeCrop();
    // The crop is reported once per drag, at release.
    NotifyCrop();
    DrawPane();
    return true;
}

tb::ControlPartCode CZR_ControlPictureCrop::OnHitTest() {
    // Acts only while the button is down; with the window's port current, GetMouse gives the
    // window point that TrackMouse expects.
    if (!tb::Button())
        return tb::kControlNoPart;
    ZR_PortSaver swap(tb::GetWindowPort(window));
    tb::Point mouse;
    tb::GetMouse(&mouse);
    (void)TrackMouse(mouse.h, mouse.v);
    return tb::kControlNoPart;
}
