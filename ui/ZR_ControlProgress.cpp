/*
 * Wraps a toolbox progress bar: Create makes it in the parent's window, and each setter writes the
 * control's value or bounds and redraws it at once when asked.
 */
#include "ui/ZR_ControlProgress.h"

#include "ui/ZR_Dialog.h"

namespace tb = zr::tb;

bool CZR_ControlProgressBar::Create(CZR_Dialog* parent, tb::OSType code, const tb::Rect* bounds,
                                    const char* title) {
    if (!parent || !bounds || !CZR_Control::Create(parent, code, bounds, title))
        return false;
    // The final false argument makes the bar determinate.
    if (tb::CreateProgressBarControl(*parent->GetWindowRef(), *bounds, 0, 0, 100, false,
                                     &control) != tb::noErr) {
        control = nullptr;
        return false;
    }
    return FinishCreate(parent, code);
}

// Always returns true; the value is written without being checked here.
bool CZR_ControlProgressBar::SetPos(int position, bool redraw) {
    tb::SetControl32BitValue(control, position);
    if (redraw)
        (void)tb::Draw1Control(control);
    return true;
}

int CZR_ControlProgressBar::GetPos() {
    return tb::GetControl32BitValue(control);
}

bool CZR_ControlProgressBar::SetRange(int minimum, int maximum, bool redraw) {
    // Each bound is cast to 16 bits before being written.
    tb::SetControlMaximum(control, tb::SInt16(maximum));
    tb::SetControlMinimum(control, tb::SInt16(minimum));
    if (redraw)
        (void)tb::Draw1Control(control);
    return true;
}

bool CZR_ControlProgressBar::GetRange(int* minimum, int* maximum) {
    if (minimum)
        *minimum = GetMin();
    if (maximum)
        *maximum = GetMax();
    return true;
}

int CZR_ControlProgressBar::GetMin() {
    return tb::GetControlMinimum(control);
}

int CZR_ControlProgressBar::GetMax() {
    return tb::GetControlMaximum(control);
}

bool CZR_ControlProgressBar::SetPosToMax() {
    return SetPos(GetMax(), true);
}

// Steps by one from the value read back from the control, then redraws.
bool CZR_ControlProgressBar::StepIt() {
    return SetPos(GetPos() + 1, true);
}

bool CZR_ControlProgressBar::StepBack() {
    return SetPos(GetPos() - 1, true);
}
