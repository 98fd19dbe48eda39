#include "runtime/ZR_VistrobeWindow.h"

#include "foundation/ZR_SpecialFolders.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/QuickDraw.h"
#include "projector_model/ZR_VistrobeData.h"

#include <climits>
#include <string>

namespace tb = zr::tb;

namespace {

// Where a masked window is made before its settings place it.
constexpr int kMaskedWindowOrigin = 50;

// A relative mask path lies inside the bundle's Resources folder.
CZR_Path MaskPath(const CZR_Path& path) {
    if (path.IsEmpty() || !ZR_PathIsRelative(path)) {
        return path;
    }
    std::string folder = ZR_GetResourcesFolder().text;
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    return CZR_Path(folder + path.text);
}

} // namespace

bool CZR_VistrobeWindow::CreateMasked(CZR_VistrobeData* data) {
    const tb::Rect bounds = tb::MakeRect(kMaskedWindowOrigin, kMaskedWindowOrigin,
                                         data->window_width, data->window_height);
    if (tb::CreateNewWindow(tb::kSimpleWindowClass, tb::kWindowNoAttributes, bounds, &window) !=
        tb::noErr) {
        return false;
    }
    if (!EmbedPlugin(data)) {
        return false;
    }
    masks.clear();
    lastMask = 0;
    std::unique_ptr<ZR_MaskRecord> mask = ZR_MaskRegionFromFile(data->window_mask);
    if (!mask) {
        return false;
    }
    masks[0] = std::move(mask);
    return SetMask(0);
}

bool CZR_VistrobeWindow::CreateTransparent(CZR_VistrobeData* data) {
    transparent = 1;
    return buddy.Create(data, this) && CreatePlain(data);
}

int CZR_VistrobeWindow::AddMask(const CZR_Path& path) {
    std::unique_ptr<ZR_MaskRecord> mask = ZR_MaskRegionFromFile(MaskPath(path));
    if (!mask || lastMask == INT_MAX) {
        return -1;
    }
    masks[++lastMask] = std::move(mask);
    return lastMask;
}

bool CZR_VistrobeWindow::RemoveMask(int number) {
    // The settings' mask stays; removing the mask in use keeps the window's shape.
    return number > 0 && masks.erase(number) > 0;
}

bool CZR_VistrobeWindow::SetMask(int number) {
    const auto it = masks.find(number);
    if (it == masks.end()) {
        return false;
    }
    currentMask = it->second->pixels;
    // Only a masked window takes a shape; the shape scales with the window like the picture.
    if (settings && settings->window_type == kZR_WindowTypeMasked) {
        tb::SetWindowShapeScaled(window, currentMask);
    }
    DrawMasked();
    return true;
}

bool CZR_VistrobeWindow::DrawMasked() {
    // Each window repaints its own plug-in, whichever masked window was made last.
    if (!window || !host || !host->eventHandler) {
        return false;
    }
    Draw(nullptr);
    return true;
}

bool CZR_VistrobeWindow::SetFullScreen(bool on) {
    if (!window || on == IsFullScreen()) {
        return true;
    }
    if (on) {
        tb::SetSystemUIMode(tb::kUIModeAllHidden, tb::kUIOptionAutoShowMenuBar);
        BeginFullScreen();
    } else {
        tb::SetSystemUIMode(tb::kUIModeNormal, 0);
        EndFullScreen();
    }
    // The plug-in area follows the new content size, as after any resize.
    tb::Rect content;
    tb::GetWindowBounds(window, tb::kWindowContentRgn, &content);
    OnSize(content.Width(), content.Height());
    return true;
}

bool CZR_VistrobeWindow::BuildOffscreen() {
    if (!host) {
        return false;
    }
    offscreen.Resize(host->width, host->height);
    return true;
}

void CZR_VistrobeWindow::ReleaseOffscreen() {
    offscreen.Resize(0, 0);
}

CZR_VistrobeWindowTransparent::CZR_VistrobeWindowTransparent(CZR_Vistrobe* app,
                                                             CZR_VistrobeWindowOwner* owner)
    : CZR_VistrobeWindow(app, owner) {
    transparent = 1;
}

CZR_VistrobeWindowTransparent::~CZR_VistrobeWindowTransparent() {
    ReleaseOffscreen();
}

bool CZR_VistrobeWindowTransparent::Draw(tb::EventRef) {
    if (!window || !host) {
        return false;
    }
    BuildOffscreen();
    tb::BeginUpdate(window);
    NPEvent update{};
    update.what = updateEvt;
    update.message = reinterpret_cast<uintptr_t>(&host->port);
    update.when = uint32_t(tb::GetCurrentEventTime());
    // The movie draws over opaque white, then over opaque black; what differs shows through.
    ZR_HostSetPixels(host, offscreen.PrepareOverWhite());
    SendEvent(&update);
    ZR_HostSetPixels(host, offscreen.PrepareOverBlack());
    SendEvent(&update);
    ZR_DrawPremultipliedToPort(offscreen.Combine(), offscreen.Width(), offscreen.Height(),
                               tb::GetWindowPort(window));
    tb::EndUpdate(window);
    return false;
}
