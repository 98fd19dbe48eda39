#pragma once

// The base of the panes that draw themselves from an offscreen: a pane-sized 32-bit world made
// when the pane attaches, copied onto the window by Draw. With drawing installed, the pane's
// update handler and user-pane draw procedure draw it; a user pane whose control has no pane as
// its reference paints its bounds.

#include "platform/toolbox/Events.h"
#include "ui/ZR_Control.h"
#include "ui/ZR_Draw.h"
#include "ui/ZR_HandlerHolder.h"

class CZR_OffscreenPane : public CZR_Control {
public:
    CZR_OffscreenPane() = default;
    ~CZR_OffscreenPane() override;

    bool Destroy() override;
    bool Redraw() override;
    // Copies the offscreen onto the pane's bounds in the window.
    virtual void Draw();

    zr::tb::GWorldPtr Offscreen() const { return offscreen.Get(); }

protected:
    // Makes the offscreen at the pane's size and takes the control's reference; with
    // `installDrawing` also the update handler and the draw procedure. False (nothing installed)
    // when the offscreen cannot be made.
    [[nodiscard]] bool AttachOffscreen(bool installDrawing);
    void CopyOffscreenToWindow();

    ZR_GWorldHolder offscreen;

private:
    static void DrawPane(zr::tb::ControlRef control, zr::tb::ControlPartCode part);

    ZR_HandlerHolder updateHandler;
};
