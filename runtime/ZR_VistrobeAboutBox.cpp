/*
 * Shows the about box modally from the main nib's window, centred on the screen, and ends it when
 * the user clicks anywhere in it.
 */
#include "runtime/ZR_VistrobeAboutBox.h"

#include "ui/ZR_Nib.h"

namespace {

constexpr const char* kAboutWindowName = "IDD_ABOUT";
constexpr int kAboutUserValue = 50;

} // namespace

bool CZR_VistrobeAboutBox::OnInitDialog() {
    CenterOnScreen(zr::tb::WindowRef{});
    userValue = kAboutUserValue;
    return true;
}

bool CZR_VistrobeAboutBox::OnPaint() {
    return false;
}

bool CZR_VistrobeAboutBox::OnLButtonDown(int, int, zr::tb::UInt32) {
    // The modal result is the four-character code 'ok  ' taken as an int.
    EndDialog(int(zr::tb::FourCC("ok  ")));
    return true;
}

int ZR_RunVistrobeAboutBox(zr::tb::WindowRef parent) {
    CZR_VistrobeAboutBox about;
    return about.DoModal(ZR_GetMainNib(), kAboutWindowName, parent, 0);
}
