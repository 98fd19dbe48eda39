#include "media/ZR_MoviePanes.h"

#include "media/ZR_PaneFit.h"
#include "platform/toolbox/Windows.h"
#include "ui/ZR_UserPane.h"

namespace tb = zr::tb;

namespace {

constexpr tb::EventTypeSpec kUpdate[] = {{tb::kEventClassWindow, tb::kEventWindowUpdate}};

} // namespace

CZR_MoviePosterPane::~CZR_MoviePosterPane() {
    CZR_MoviePosterPane::Destroy();
}

bool CZR_MoviePosterPane::OnAttach() {
    int width = 0;
    int height = 0;
    GetSize(&width, &height);
    tb::GWorldPtr world;
    if (!ZR_NewGWorld(&world, width, height, 32)) {
        return false;
    }
    offscreen.Reset(world);
    tb::SetControlReference(control, reinterpret_cast<intptr_t>(this));
    (void)tb::InstallEventHandler(
        tb::GetControlEventTarget(control),
        [this](tb::EventHandlerCallRef, tb::EventRef) {
            Draw();
            return tb::eventNotHandledErr;
        },
        kUpdate, &handler);
    (void)ZR_SetUserPaneProcs(control, &CZR_MoviePosterPane::DrawPane);
    return true;
}

void CZR_MoviePosterPane::DrawPane(tb::ControlRef control, tb::ControlPartCode) {
    if (auto* pane = reinterpret_cast<CZR_MoviePosterPane*>(tb::GetControlReference(control))) {
        pane->Draw();
        return;
    }
    tb::Rect bounds;
    (void)tb::GetControlBounds(control, &bounds);
    tb::PaintRect(bounds);
}

bool CZR_MoviePosterPane::Destroy() {
    if (handler) {
        (void)tb::RemoveEventHandler(handler);
        handler = tb::EventHandlerRef();
    }
    if (control && tb::IsValidControlHandle(control)) {
        tb::SetControlReference(control, 0);
    }
    offscreen.Reset();
    return CZR_Control::Destroy();
}

bool CZR_MoviePosterPane::Redraw() {
    Draw();
    return true;
}

bool CZR_MoviePosterPane::LoadPoster(const char* path, bool fit) {
    if (!offscreen) {
        return false;
    }
    CZR_Movie movie;
    const bool opened = movie.OpenFile(path);
    int mw = 0;
    int mh = 0;
    movie.GetSize(&mw, &mh);
    int cw = 0;
    int ch = 0;
    GetSize(&cw, &ch);
    const tb::Rect box = ZR_PosterBox(mw, mh, cw, ch, fit);
    tb::CGrafPtr saved;
    tb::GetGWorld(&saved);
    tb::SetGWorld(offscreen.Get());
    tb::EraseRect(tb::MakeRect(0, 0, cw, ch));
    tb::SetGWorld(saved);
    GWorldPtr target = offscreen.Get();
    if (opened) {
        movie.DrawToGWorld(&target, &box);
    }
    Draw();
    return opened;
}

void CZR_MoviePosterPane::Draw() {
    if (!control || !offscreen) {
        return;
    }
    const tb::Rect whole = tb::GetPortBounds(offscreen.Get());
    tb::Rect bounds;
    (void)tb::GetControlBounds(control, &bounds);
    ZR_CopyBitsToWindow(offscreen.Get(), &whole, tb::GetControlOwner(control), &bounds, nullptr);
}
