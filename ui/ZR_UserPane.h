#pragma once

// Installs and removes a user pane's procedures for the control object that answers them.

#include "platform/toolbox/Controls.h"
#include "ui/ZR_Control.h"

// Sets the pane's drawing procedure and, when given, its hit-test procedure; false when either
// is refused.
[[nodiscard]] inline bool ZR_SetUserPaneProcs(zr::tb::ControlRef control,
                                              zr::tb::ControlUserPaneDrawProcPtr draw,
                                              zr::tb::ControlUserPaneHitTestProcPtr hit = nullptr) {
    namespace tb = zr::tb;
    if (tb::SetControlData(control, 0, tb::kControlUserPaneDrawProcTag, draw) != tb::noErr)
        return false;
    return !hit ||
           tb::SetControlData(control, 0, tb::kControlUserPaneHitTestProcTag, hit) == tb::noErr;
}

// Takes both procedures away and forgets the owner, so a pane that outlives its control object
// never calls back into it.
inline void ZR_ClearUserPaneProcs(zr::tb::ControlRef control, const CZR_Control* owner) {
    namespace tb = zr::tb;
    if (!tb::IsValidControlHandle(control))
        return;
    (void)tb::SetControlData(control, 0, tb::kControlUserPaneDrawProcTag,
                             tb::ControlUserPaneDrawProcPtr(nullptr));
    (void)tb::SetControlData(control, 0, tb::kControlUserPaneHitTestProcTag,
                             tb::ControlUserPaneHitTestProcPtr(nullptr));
    if (tb::GetControlReference(control) == reinterpret_cast<intptr_t>(owner))
        tb::SetControlReference(control, 0);
}
