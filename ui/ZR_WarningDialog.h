#pragma once

// A warning read from the application's nib, with OK ('ok  '), Cancel ('not!') and a check box
// ('cDwm', number 60) asking not to show it again. The caller owns the flag "show this warning":
// OK with the box ticked turns it false, and later calls then answer OK at once without showing
// anything. A null flag shows the warning every time and remembers nothing.

#include "platform/toolbox/Windows.h"
#include "ui/ZR_ControlButton.h"
#include "ui/ZR_Dialog.h"

constexpr zr::tb::OSType kZR_WarningOk = zr::tb::FourCC("ok  ");
constexpr zr::tb::OSType kZR_WarningCancel = zr::tb::FourCC("not!");
constexpr zr::tb::OSType kZR_WarningCheckBox = zr::tb::FourCC("cDwm");
constexpr int kZR_WarningUserValue = 60;

class CZR_WarningDialog : public CZR_Dialog {
public:
    explicit CZR_WarningDialog(bool* showFlag) : showFlag(showFlag) {}

    bool OnInitDialog() override;
    bool OnCommand(zr::tb::UInt32 command, zr::tb::EventRef* event) override;

    // 'ok  ', 'not!', or -1 (as an OSType) when the window could not be made.
    static zr::tb::OSType Ask(const char* nibWindowName, zr::tb::WindowRef parent, bool* showFlag);
    // As Ask, the answer ignored; true.
    static bool Warn(const char* nibWindowName, zr::tb::WindowRef parent, bool* showFlag);

private:
    CZR_ControlCheckBox checkBox;
    bool* showFlag;
};
