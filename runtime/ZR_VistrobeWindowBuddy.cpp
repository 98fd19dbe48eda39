/*
 * Builds the companion of a transparent window and ties its state to that window. Create opens a
 * collapsible document window far off screen and sized like the settings' window; each zoom,
 * collapse or expand of it, by the user or the program, shows or hides the transparent window, and
 * each handler returns false.
 */
#include "runtime/ZR_VistrobeWindowBuddy.h"

#include "projector_model/ZR_VistrobeData.h"
#include "runtime/ZR_VistrobeWindow.h"

namespace tb = zr::tb;

namespace {

// Far off any screen, so that only its minimized form is ever seen.
constexpr int kBuddyOrigin = 4000;

} // namespace

bool CZR_VistrobeWindowBuddy::Create(CZR_VistrobeData* settings,
                                     CZR_VistrobeWindow* transparentWindow) {
    // Stored before the null check, so a failed Create still leaves the link set.
    transparent = transparentWindow;
    if (!settings) {
        return false;
    }
    // Only the origin is moved off screen; width and height are the settings' window size.
    const tb::Rect bounds =
        tb::MakeRect(kBuddyOrigin, kBuddyOrigin, settings->window_width, settings->window_height);
    if (tb::CreateNewWindow(tb::kDocumentWindowClass,
                            tb::kWindowStandardHandlerAttribute | tb::kWindowCollapseBoxAttribute,
                            bounds, &window) != tb::noErr) {
        return false;
    }
    Show(true);
    InstallHandler();
    OnInitWindow();
    return true;
}

bool CZR_VistrobeWindowBuddy::Maximize() {
    CZR_Window::Maximize();
    return OnZoomed();
}

bool CZR_VistrobeWindowBuddy::Minimize() {
    CZR_Window::Minimize();
    return OnCollapsed();
}

bool CZR_VistrobeWindowBuddy::Restore() {
    // Uncollapses through the toolbox call rather than the base Restore, then acts on the
    // transparent window at once.
    tb::CollapseWindow(window, false);
    return OnExpanded();
}

bool CZR_VistrobeWindowBuddy::OnZoomed() {
    if (transparent) {
        transparent->Show(true);
    }
    return false;
}

bool CZR_VistrobeWindowBuddy::OnCollapsed() {
    if (transparent) {
        transparent->Hide();
    }
    return false;
}

bool CZR_VistrobeWindowBuddy::OnExpanded() {
    if (transparent) {
        transparent->Show(true);
    }
    return false;
}
