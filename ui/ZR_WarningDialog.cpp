/*
 * A modal warning from the main nib: Ask answers OK at once when the caller's flag is already
 * false and otherwise runs the dialog, which OnCommand ends with the pressed command as its
 * result.
 */
#include "ui/ZR_WarningDialog.h"

#include "ui/ZR_Nib.h"

namespace tb = zr::tb;

bool CZR_WarningDialog::OnInitDialog() {
    // A nib window without the check box still shows its warning.
    (void)AttachControl(kZR_WarningCheckBox, &checkBox);
    return true;
}

bool CZR_WarningDialog::OnCommand(tb::UInt32 command, tb::EventRef*) {
    switch (command) {
    case kZR_WarningOk:
        // Only OK writes the flag: a ticked box makes it false, an unticked one true; Cancel
        // leaves it as it was.
        if (showFlag)
            *showFlag = !checkBox.GetCheck();
        EndDialog(int(kZR_WarningOk));
        return true;
    case kZR_WarningCancel:
        EndDialog(int(kZR_WarningCancel));
        return true;
    default:
        return false;
    }
}

tb::OSType CZR_WarningDialog::Ask(const char* nibWindowName, tb::WindowRef parent, bool* showFlag) {
    if (showFlag && !*showFlag)
        return kZR_WarningOk;
    CZR_WarningDialog dialog(showFlag);
    return tb::OSType(dialog.DoModal(ZR_GetMainNib(), nibWindowName, parent, kZR_WarningUserValue));
}

bool CZR_WarningDialog::Warn(const char* nibWindowName, tb::WindowRef parent, bool* showFlag) {
    (void)Ask(nibWindowName, parent, showFlag);
    return true;
}
