#pragma once

// A user pane (from a nib) showing a frame of a picture: the pane takes the frame's aspect, the
// picture zooms about the view's centre and, while dragging is on, pans with the mouse. Each step
// of a drag, and its end, reports how far the view's centre moved from the picture's base place,
// in picture pixels. Empty pictures, frames and panes, and buffers that cannot be made, are
// refused, never divided by or drawn through.

#include "ui/ZR_ControlPicture.h"

class CZR_ControlPictureDrag : public CZR_PicturePane {
public:
    using PanCallback = void (*)(int dx, int dy, bool done, void* user);

    bool OnAttach() override;
    void SetLayout(const zr::tb::Rect* bounds);
    // Sizes the pane to the frame's aspect within the pane's first size and places the whole
    // source (from 0, 0) at the frame's scale.
    bool SetPicture(zr::tb::CGrafPtr* port, const zr::tb::Rect* source, const zr::tb::Rect* frame);
    void SetZoom(double factor, bool redraw);
    void SetView(int x, int y, double factor, bool redraw);
    void SetOffset(int dx, int dy, bool redraw);
    void SetDragEnabled(bool on) { dragEnabled = on; }
    void SetPanCallback(PanCallback callback, void* user);

    void DrawPane() override;
    bool Refresh();
    void Clear();
    void TrackPan();
    void NotifyPan(bool done);
    zr::tb::ControlPartCode OnHitTest() override;

    const zr::tb::Rect& GetBaseRect() const { return baseRect; }

private:
    zr::tb::Rect fitRect;
    zr::tb::Rect pictureRect;
    zr::tb::Rect baseRect;
    zr::tb::Rect frameRect;
    PanCallback panCallback = nullptr;
    void* panUserData = nullptr;
    double zoom = 1.0;
    bool dragEnabled = false;
};
