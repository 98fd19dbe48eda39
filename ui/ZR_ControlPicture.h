#pragma once

// The picture control: an image well showing a copy of a port's pixels scaled to its size. The
// crop pane: a user pane (from a nib) that shows a picture fitted with its aspect kept and, while
// cropping is on, a crop rectangle with eight handles the mouse drags; the rectangle stays on the
// picture, and each drag ends by reporting it in picture pixels. Empty pictures, panes and frames
// are refused, never divided by.

#include "ui/ZR_Control.h"
#include "ui/ZR_Draw.h"

class CZR_ControlPicture : public CZR_Control {
public:
    ~CZR_ControlPicture() override;

    bool Create(CZR_Dialog* parent, zr::tb::OSType id, const zr::tb::Rect* bounds,
                const char* title) override;
    // Takes over a picture the control shows already.
    bool OnAttach() override;
    // False for an empty source or control.
    bool SetPicture(zr::tb::CGrafPtr* source);
    bool ReleasePicture();

private:
    ZR_GWorldHolder picture;
};

// What the crop and drag panes share: a nib user pane with a composing buffer and a picture
// buffer of the pane's size, its place in the window, the picture's place and scale in it, and
// the draw and hit-test procedures that call DrawPane and OnHitTest (removed with the object).
class CZR_PicturePane : public CZR_Control {
public:
    ~CZR_PicturePane() override;

    virtual void DrawPane() = 0;
    virtual zr::tb::ControlPartCode OnHitTest() = 0;

    const zr::tb::Rect& GetViewRect() const { return viewRect; }
    double GetScaleX() const { return scaleX; }
    double GetScaleY() const { return scaleY; }

protected:
    // Both buffers at the pane's size, cleared; false for an empty pane or a buffer that cannot
    // be made.
    bool MakeBuffers();
    // Points the control at this object and installs the procedures.
    bool InstallProcs();

    ZR_GWorldHolder composeBuffer;
    ZR_GWorldHolder pictureBuffer;
    zr::tb::Rect localRect;
    zr::tb::Rect boundsRect;
    int paneLeft = 0;
    int paneTop = 0;
    zr::tb::Rect viewRect;
    double scaleX = 1;
    double scaleY = 1;

private:
    static void Draw(zr::tb::ControlRef c, zr::tb::ControlPartCode part);
    static zr::tb::ControlPartCode HitTest(zr::tb::ControlRef c, zr::tb::Point where);

    bool installed = false;
};

class CZR_ControlPictureCrop : public CZR_PicturePane {
public:
    using CropCallback = void (*)(const zr::tb::Rect* cropPixels, void* user);

    // False when the pane is empty or its buffers cannot be made.
    bool OnAttach() override;
    void SetLayout(const zr::tb::Rect* bounds);
    // `source` (from 0, 0) of the port is fitted into the pane; `frame` is the picture's size in
    // pixels, `crop` the crop rectangle in them. False for an empty source, frame or pane.
    bool SetPicture(zr::tb::CGrafPtr* port, const zr::tb::Rect* source, const zr::tb::Rect* frame,
                    const zr::tb::Rect* crop);
    void SetCropRect(const zr::tb::Rect* crop, bool redraw);
    void SetCropEnabled(bool on);
    void SetCropCallback(CropCallback callback, void* user);

    void DrawPane() override;
    bool Refresh();
    void Clear();
    void MoveCrop(int dx, int dy);
    void AdjustCrop(int dLeft, int dTop, int dRight, int dBottom);
    void NormalizeCrop();
    void NotifyCrop();
    void DrawCropFrame(int ox, int oy);
    // Follows a press at the window point until release; false when it is not on the rectangle.
    bool TrackMouse(int x, int y);
    zr::tb::ControlPartCode OnHitTest() override;

    const zr::tb::Rect& GetCropView() const { return cropView; }
    const zr::tb::Rect& GetCropPixels() const { return cropPixels; }

private:
    zr::tb::Rect cropView;
    zr::tb::Rect cropPixels;
    CropCallback cropCallback = nullptr;
    void* cropUserData = nullptr;
    bool cropEnabled = false;
};
