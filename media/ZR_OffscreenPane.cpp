/*
 * Keeps a 32-bit offscreen the size of the pane and copies it onto the pane's bounds in the owning
 * window. AttachOffscreen makes the offscreen and stores this object as the control's reference,
 * which the static DrawPane reads back to reach the pane. With drawing installed, window updates
 * and the user-pane draw procedure both go through Draw. Destroy undoes that attachment before the
 * base control is destroyed.
 */
#include "media/ZR_OffscreenPane.h"

#include "platform/toolbox/Windows.h"
#include "ui/ZR_UserPane.h"

namespace tb = zr::tb;

namespace {

constexpr tb::EventTypeSpec kUpdate[] = {{tb::kEventClassWindow, tb::kEventWindowUpdate}};

} // namespace

CZR_OffscreenPane::~CZR_OffscreenPane() {
    // The qualified call names this class's Destroy explicitly, so the handler and draw procedure
    // are removed before the base Destroy runs.
    CZR_OffscreenPane::Destroy();
}

bool CZR_OffscreenPane::AttachOffscreen(bool installDrawing) {
    int width = 0;
    int height = 0;
    GetSize(&width, &height);
    tb::GWorldPtr world;
    if (!ZR_NewGWorld(&world, width, height, 32)) {
        return false;
    }
    offscreen.Reset(world);
    // Stored even without drawing installed, so DrawPane can find this pane from the control
    // alone.
    tb::SetControlReference(control, reinterpret_cast<intptr_t>(this));
    if (!installDrawing) {
        return true;
    }
    (void)updateHandler.Install(
        tb::GetControlEventTarget(control),
        [this](tb::EventHandlerCallRef, tb::EventRef) {
            Draw();
            // Reporting the event as unhandled lets the update go on to other handlers after the
            // copy.
            return tb::eventNotHandledErr;
        },
        kUpdate);
    (void)ZR_SetUserPaneProcs(control, &CZR_OffscreenPane::DrawPane);
    return true;
}

void CZR_OffscreenPane::DrawPane(tb::ControlRef control, tb::ControlPartCode) {
    if (auto* pane = reinterpret_cast<CZR_OffscreenPane*>(tb::GetControlReference(control))) {
        pane->Draw();
        return;
    }
    tb::Rect bounds;
    (void)tb::GetControlBounds(control, &bounds);
    tb::PaintRect(bounds);
}

bool CZR_OffscreenPane::Destroy() {
    updateHandler.Remove();
    if (control) {
        ZR_ClearUserPaneProcs(control, this);
    }
    offscreen.Reset();
    return CZR_Control::Destroy();
}

bool CZR_OffscreenPane::Redraw() {
    Draw();
    return true;
}

void CZR_OffscreenPane::Draw() {
    CopyOffscreenToWindow();
}

void CZR_OffscreenPane::CopyOffscreenToWindow() {
    if (!control || !offscreen || !tb::IsValidControlHandle(control)) {
        return;
    }
    const tb::Rect whole = tb::GetPortBounds(offscreen.Get());
    tb::Rect bounds;
    (void)tb::GetControlBounds(control, &bounds);
    ZR_CopyBitsToWindow(offscreen.Get(), &whole, tb::GetControlOwner(control), &bounds, nullptr);
}
