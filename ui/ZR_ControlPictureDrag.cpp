/*
 * Implements a pan-and-zoom picture pane on the shared picture-pane base. SetPicture shrinks the
 * pane to the frame's aspect and stores a scaled copy of the whole source in the picture buffer.
 * baseRect is where that copy sits unpanned and unzoomed, and viewRect is where DrawPane stretches
 * it each time. SetZoom resizes viewRect from baseRect about viewRect's current centre, while
 * SetView and SetOffset reposition it from baseRect in source pixels. TrackPan shifts viewRect by
 * mouse deltas, and NotifyPan reports the centre's offset from baseRect.
 */
#include "ui/ZR_ControlPictureDrag.h"

#include "platform/toolbox/Mouse.h"
#include "platform/toolbox/QuickDraw.h"
#include "ui/ZR_UserPane.h"

namespace tb = zr::tb;

namespace {

// Builds a Rect in top, left, bottom, right order, with each value cut to 16 bits.
tb::Rect RectOf(int top, int left, int bottom, int right) {
    return tb::Rect{int16_t(top), int16_t(left), int16_t(bottom), int16_t(right)};
}

} // namespace

// Until a picture is set, the picture, base and view rects all cover the whole pane, so drawing
// shows the cleared buffer.
bool CZR_ControlPictureDrag::OnAttach() {
    if (!MakeBuffers())
        return false;
    pictureRect = RectOf(0, 0, GetHeight(), GetWidth());
    baseRect = viewRect = pictureRect;
    tb::Rect bounds;
    (void)GetBounds(&bounds);
    SetLayout(&bounds);
    // SetLayout here leaves paneLeft and paneTop alone, so they are taken from the bounds it
    // stored.
    paneLeft = boundsRect.left;
    paneTop = boundsRect.top;
    return InstallProcs();
}

void CZR_ControlPictureDrag::SetLayout(const tb::Rect* bounds) {
    if (!bounds)
        return;
    // fitRect keeps the size given here; SetPicture shrinks the pane but always fits within
    // fitRect, so later pictures do not shrink it further.
    fitRect = localRect = RectOf(0, 0, bounds->Height(), bounds->Width());
    boundsRect = *bounds;
}

bool CZR_ControlPictureDrag::SetPicture(tb::CGrafPtr* port, const tb::Rect* source,
                                        const tb::Rect* frame) {
    if (!port || !tb::IsValidPort(*port) || !source || !frame || frame->IsEmpty() ||
        source->IsEmpty() || source->right < 1 || source->bottom < 1 || fitRect.IsEmpty())
        return false;
    frameRect = *frame;
    const int W = fitRect.Width();
    const int H = fitRect.Height();
    const int fw = frame->Width();
    const int fh = frame->Height();
    int w = W;
    // Fits the frame to the full width, then to the full height if too tall; a 400×300 frame in
    // 200×200 gives 200×150, and 300×400 gives h 267, then w 150, h 200.
    int h = fw == W ? fh : int(double(fh) * W / fw + 0.5);
    if (h > H) {
        w = int(double(W) * H / h + 0.5);
        h = H;
    }
    // The buffer holds the whole source at the frame-to-pane scale; w 200 for a 400-wide frame
    // halves an 800-wide source to 400.
    const int pw = int(double(w) / fw * source->right + 0.5);
    const int ph = int(double(h) / fh * source->bottom + 0.5);
    // Checked before resizing, so a fit that rounds to nothing leaves the pane size unchanged.
    if (w < 1 || h < 1 || pw < 1 || ph < 1)
        return false;
    (void)SetSize(w, h);
    localRect = RectOf(0, 0, h, w);
    boundsRect.bottom = int16_t(boundsRect.top + h);
    boundsRect.right = int16_t(boundsRect.left + w);
    // The buffer is remade only when its size changes; on failure the old buffer is dropped too,
    // so DrawPane draws nothing.
    if (!pictureBuffer.Get() || pictureRect.Width() != pw || pictureRect.Height() != ph) {
        tb::GWorldPtr made;
        if (!ZR_NewGWorld(&made, pw, ph, 32)) {
            pictureBuffer.Reset();
            return false;
        }
        pictureBuffer.Reset(made);
    }
    // Maps source pixels to buffer pixels; SetView, SetOffset and NotifyPan convert with it.
    scaleX = double(pw) / source->right;
    scaleY = double(ph) / source->bottom;
    pictureRect = RectOf(0, 0, ph, pw);
    ZR_CopyPortBits(*port, source, pictureBuffer.Get(), &pictureRect);
    baseRect = viewRect = pictureRect;
    return true;
}

void CZR_ControlPictureDrag::SetZoom(double factor, bool redraw) {
    zoom = factor;
    // The size comes from baseRect by truncation, centred on viewRect's current centre; a 200×150
    // base at factor 2 becomes 400×300 about the same point.
    const int zw = int(baseRect.Width() * factor);
    const int zh = int(baseRect.Height() * factor);
    const int left = viewRect.left + (viewRect.Width() >> 1) - (zw >> 1);
    const int top = viewRect.top + (viewRect.Height() >> 1) - (zh >> 1);
    viewRect = RectOf(top, left, top + zh, left + zw);
    if (redraw)
        DrawPane();
}

void CZR_ControlPictureDrag::SetView(int x, int y, double factor, bool redraw) {
    // Puts baseRect's top-left at source point x, y in buffer pixels, then restarts the view there
    // before zooming.
    tb::OffsetRect(&baseRect, int(x * scaleX + 0.5) - baseRect.left,
                   int(y * scaleY + 0.5) - baseRect.top);
    viewRect = baseRect;
    SetZoom(factor, redraw);
}

void CZR_ControlPictureDrag::SetOffset(int dx, int dy, bool redraw) {
    // The view is placed from baseRect, not from its current place, and then the current zoom is
    // reapplied about its new centre.
    viewRect = baseRect;
    tb::OffsetRect(&viewRect, int(dx * scaleX + 0.5), int(dy * scaleY + 0.5));
    SetZoom(zoom, redraw);
}

void CZR_ControlPictureDrag::SetPanCallback(PanCallback callback, void* user) {
    panCallback = callback;
    panUserData = user;
}

void CZR_ControlPictureDrag::DrawPane() {
    if (!tb::IsControlVisible(control) || !composeBuffer.Get() || !pictureBuffer.Get())
        return;
    {
        ZR_PortSaver swap(composeBuffer.Get());
        ZR_ClearGWorldPixels(composeBuffer.Get(), localRect.Width(), localRect.Height());
        // An empty viewRect, as a zero zoom gives, leaves the compose buffer blank.
        if (!viewRect.IsEmpty())
            ZR_CopyPortBits(pictureBuffer.Get(), &pictureRect, composeBuffer.Get(), &viewRect);
    }
    ZR_PortSaver swap(tb::GetWindowPort(window));
    ZR_CopyBitsToWindow(composeBuffer.Get(), &localRect, window, &boundsRect, nullptr);
}

bool CZR_ControlPictureDrag::Refresh() {
    DrawPane();
    return true;
}

void CZR_ControlPictureDrag::Clear() {
    if (pictureBuffer.Get())
        ZR_ClearGWorldPixels(pictureBuffer.Get(), pictureRect.Width(), pictureRect.Height());
    // Turning dragging off makes OnHitTest ignore presses until it is turned on again.
    dragEnabled = false;
    DrawPane();
}

void CZR_ControlPictureDrag::TrackPan() {
    tb::Point last;
    tb::GetMouse(&last);
    tb::MouseTrackingResult result = tb::kMouseTrackingMouseDown;
    // Each step moves viewRect by the change since the previous point, redraws and reports with
    // done false; one final report has done true.
    while (result != tb::kMouseTrackingMouseUp && tb::IsValidControlHandle(control)) {
        tb::Point now;
        ZR_TrackControlMouse(control, &now, &result);
        tb::OffsetRect(&viewRect, now.h - last.h, now.v - last.v);
        last = now;
        DrawPane();
        NotifyPan(false);
    }
    NotifyPan(true);
}

void CZR_ControlPictureDrag::NotifyPan(bool done) {
    if (!panCallback)
        return;
    // Centres are compared, so zooming about the centre does not change the report; the difference
    // is divided by the scale and rounded, so 50 pane pixels at scaleX 0.5 reports 100.
    const double viewX = viewRect.left + viewRect.Width() * 0.5;
    const double viewY = viewRect.top + viewRect.Height() * 0.5;
    const double baseX = baseRect.left + baseRect.Width() * 0.5;
    const double baseY = baseRect.top + baseRect.Height() * 0.5;
    panCallback(int((viewX - baseX) / scaleX + 0.5), int((viewY - baseY) / scaleY + 0.5), done,
                panUserData);
}

tb::ControlPartCode CZR_ControlPictureDrag::OnHitTest() {
    if (!dragEnabled || !tb::Button())
        return tb::kControlNoPart;
    ZR_PortSaver swap(tb::GetWindowPort(window));
    TrackPan();
    return tb::kControlNoPart;
}
