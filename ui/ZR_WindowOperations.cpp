/*
 * Each operation hands the bound window straight to one toolbox call, without checking it first.
 * Only IsVisible, IsMaximized, IsMinimized and Activate pass on what the toolbox answers.
 */
#include "ui/ZR_WindowOperations.h"

namespace tb = zr::tb;

bool CZR_WindowOperations::Show(bool on) {
    // The conditional picks one of the two toolbox calls, and true is answered whatever either
    // did.
    on ? tb::ShowWindow(window) : tb::HideWindow(window);
    return true;
}

bool CZR_WindowOperations::Hide() {
    return Show(false);
}

bool CZR_WindowOperations::IsVisible() {
    return tb::IsWindowVisible(window);
}

bool CZR_WindowOperations::Maximize() {
    // Maximize and Restore share ZoomWindow and differ only in direction: inZoomOut here, inZoomIn
    // in Restore.
    tb::ZoomWindow(window, tb::inZoomOut, false);
    return true;
}

bool CZR_WindowOperations::Minimize() {
    tb::CollapseWindow(window, true);
    return true;
}

bool CZR_WindowOperations::Restore() {
    tb::ZoomWindow(window, tb::inZoomIn, false);
    return true;
}

bool CZR_WindowOperations::IsMaximized() {
    return tb::IsWindowInStandardState(window);
}

bool CZR_WindowOperations::IsMinimized() {
    return tb::IsWindowCollapsed(window);
}

bool CZR_WindowOperations::Activate(bool on) {
    // Any status other than noErr gives false.
    return tb::ActivateWindow(window, on) == tb::noErr;
}

bool CZR_WindowOperations::Deactivate() {
    return Activate(false);
}

bool CZR_WindowOperations::BringToFront() {
    tb::BringToFront(window);
    return true;
}

bool CZR_WindowOperations::CenterOnScreen(tb::WindowRef parent) {
    tb::RepositionWindow(window, parent, tb::kWindowCenterOnMainScreen);
    return true;
}
