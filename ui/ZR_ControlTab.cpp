/*
 * Runs a tab control whose pages are user panes looked up by ID. A control-hit handler turns a tab
 * click into SetCurSel. OnAttach installs that handler once, Destroy removes it, and the
 * destructor calls Destroy, so the handler goes before the object does. Pane numbers are stored in
 * order, and entry i matches tab value i + 1.
 */
#include "ui/ZR_ControlTab.h"

#include "ui/ZR_ControlStaticText.h"

namespace tb = zr::tb;

CZR_ControlTab::~CZR_ControlTab() {
    Destroy();
}

bool CZR_ControlTab::OnAttach() {
    // Testing hitHandler keeps the handler from being installed twice. This object is passed as
    // user data for HitHandler.
    if (hitHandler)
        return true;
    const tb::EventTypeSpec hit{tb::kEventClassControl, tb::kEventControlHit};
    return tb::InstallEventHandler(tb::GetControlEventTarget(control), HitHandler, {&hit, 1}, this,
                                   &hitHandler) == tb::noErr;
}

// The handler points at this object, while the control belongs to the window and may outlive it.
bool CZR_ControlTab::Destroy() {
    if (hitHandler) {
        tb::RemoveEventHandler(hitHandler);
        hitHandler = nullptr;
    }
    return CZR_Control::Destroy();
}

// The window is ignored, because panes are looked up later through the tab's owner window. Always
// answers 0.
int CZR_ControlTab::AddPane(tb::WindowRef, int paneId) {
    panes.push_back(tb::ControlID{0, paneId});
    return 0;
}

int CZR_ControlTab::AddPaneWithTitle(tb::WindowRef window_, int paneId, int titleStringId) {
    if (ZR_LocalizedOrEmpty(titleStringId).empty())
        return -1;
    return AddPane(window_, paneId);
}

// Panes are found by ID on each call, so a pane that is no longer in the window answers null.
tb::ControlRef CZR_ControlTab::GetPaneControl(int index) {
    if (index < 0 || index >= GetPaneCount())
        return {};
    tb::ControlRef pane;
    if (tb::GetControlByID(tb::GetControlOwner(control), panes[size_t(index)], &pane) != tb::noErr)
        return {};
    return pane;
}

int CZR_ControlTab::GetCurSel() {
    // Tab values are 1-based, while every index here is 0-based: value 1 gives 0.
    return tb::GetControlValue(control) - 1;
}

bool CZR_ControlTab::SetCurSel(int index, bool redraw) {
    tb::ControlRef chosen;
    for (int i = 0; i < GetPaneCount(); ++i) {
        tb::ControlRef pane = GetPaneControl(i);
        if (!pane)
            continue;
        if (i == index)
            chosen = pane;
        else
            tb::SetControlVisibility(pane, false, true);
    }
    if (chosen) {
        // Focus is cleared before the chosen pane shows, so it does not stay in a pane that is now
        // hidden.
        tb::ClearKeyboardFocus(tb::GetControlOwner(control));
        tb::SetControlVisibility(chosen, true, true);
    }
    tb::SetControlValue(control, tb::SInt16(index + 1));
    if (redraw)
        tb::Draw1Control(control);
    changed.Fire(*this);
    return true;
}

// A hit on another control, or on one whose ID signature differs from this tab's, goes on down the
// handler chain. A hit on this tab is consumed after the clicked tab is selected.
tb::OSStatus CZR_ControlTab::HitHandler(tb::EventHandlerCallRef next, tb::EventRef event,
                                        void* tab) {
    auto* self = static_cast<CZR_ControlTab*>(tab);
    tb::ControlRef hit;
    tb::ControlID hitId;
    if (tb::GetEventParameter(event, tb::kEventParamDirectObject, &hit) != tb::noErr ||
        tb::GetControlID(hit, &hitId) != tb::noErr || hitId.signature != self->id)
        return tb::CallNextEventHandler(next, event);
    self->SetCurSel(tb::GetControlValue(hit) - 1, true);
    return tb::noErr;
}
