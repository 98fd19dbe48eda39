#pragma once

// A gradient editor in a user pane: a small preview, the gradient as a bar with a marker per stop
// below it, and a swatch of the selected stop's colour. Markers are dragged along the bar (one
// let go well below the row is removed while more than two stops remain), a click in the marker
// row adds a stop there (up to eight), and a click on the swatch chooses the selected stop's
// colour with the colour picker. Every click then goes on to the dialog as a control hit.

#include "ui/ZR_Control.h"
#include "ui/ZR_Draw.h"
#include "ui/ZR_Gradient.h"
#include "ui/ZR_HandlerHolder.h"

class CZR_ControlGradient : public CZR_Control {
public:
    static constexpr int kMaxStops = 8;

    ~CZR_ControlGradient() override;

    // `bounds` gives the bar's place and size; the control adds the preview, swatch and markers.
    bool Create(CZR_Dialog* parent, zr::tb::OSType id, const zr::tb::Rect* bounds,
                const char* title) override;
    bool OnAttach() override;
    void ComputeLayout(const zr::tb::Rect* bounds);
    // Buffers, frames, marker, procedures; false when a buffer cannot be made.
    bool Setup();

    bool Draw(int parts);
    bool Refresh();
    void SetGradient(const CZR_Gradient* from);
    void AddStop(float position);
    bool OnClick(int globalX, int globalY);
    bool OnBarClick(int x, int y);
    bool OnSwatchClick(int x, int y);

    const CZR_Gradient& GetGradient() const { return gradient; }
    ZR_GRADIENTSTOP* GetSelected() const { return selected; }
    const zr::tb::Rect& GetTotalRect() const { return totalRect; }
    const zr::tb::Rect& GetBarRect() const { return barRect; }
    const zr::tb::Rect& GetSwatchRect() const { return swatchRect; }
    const zr::tb::Rect& GetControlRect() const { return controlRect; }

private:
    static void DrawProc(zr::tb::ControlRef c, zr::tb::ControlPartCode part);
    static zr::tb::ControlPartCode HitTestProc(zr::tb::ControlRef c, zr::tb::Point where);
    int MarkerX(float position) const;
    void DrawStopMarker(float position, uint32_t colour);
    void DrawSwatch();
    void DrawFrames();
    void DrawBevelFrame(const zr::tb::Rect* r);

    float barWidth = 0;
    CZR_Gradient gradient;
    ZR_GRADIENTSTOP* selected = nullptr;
    bool markerShown = true;
    zr::tb::Rect totalRect, controlRect, previewRect, barRect, swatchRect;
    int barPixels = 0;
    int barHeight = 0;
    ZR_GWorldHolder frameBuffer, composeBuffer, markerImage, markerMask;
    int originX = 0;
    int originY = 0;
    ZR_HandlerHolder hitHandler;
    bool installed = false;
};
