/*
 * Binds the Input pane's two mouse-action lists and its Escape check box to one window record.
 * Each control change goes through Edit as a window edit on the host; Apply instead writes all
 * three values straight into the record and marks the host modified if the record change count
 * moved. The lists are filled in OnInitDialog, the left one with three actions and the right one
 * with four, and SetData selects items by the stored actions. With no record the controls are
 * disabled but keep their last values.
 */
#include "authoring/ZR_InputPane.h"

#include "authoring/ZR_EditHost.h"
#include "projector_model/ZR_VistrobeData.h"
#include "ui/ZR_HelpTag.h"

#include <initializer_list>
#include <utility>

namespace tb = zr::tb;

namespace {

// Item index = stored action: drag, pass to the movie, ignore, then (right button only) the
// custom menu.
void FillActions(CZR_ControlDropList& list, bool withCustomMenu) {
    // Clearing first means refilling replaces the items; the left list ends with indexes 0 to 2,
    // the right with 0 to 3.
    list.ResetContent();
    for (int id : {1009, 1011, 1010})
        list.AddStringFromStringId(id);
    if (withCustomMenu)
        list.AddStringFromStringId(1018);
}

} // namespace

CZR_InputPane::CZR_InputPane(CZR_EditHost* host) : host(host) {}
CZR_InputPane::~CZR_InputPane() = default;

bool CZR_InputPane::OnInitDialog() {
    const std::pair<tb::OSType, CZR_Control*> controls[] = {
        {tb::FourCC("mMsl"), &leftButton},
        {tb::FourCC("mMsr"), &rightButton},
        {tb::FourCC("cEsc"), &escapeQuits},
    };
    bool attached = true;
    for (const auto& [signature, control] : controls)
        attached = AttachControl(signature, control) && attached;
    FillActions(leftButton, false);
    FillActions(rightButton, true);
    // A missing help text leaves the control without a tag.
    (void)CZR_HelpTag::SetTextFromStringId(*leftButton.GetControlRef(), 2058);
    (void)CZR_HelpTag::SetTextFromStringId(*rightButton.GetControlRef(), 2059);
    (void)CZR_HelpTag::SetTextFromStringId(*escapeQuits.GetControlRef(), 2060);
    return attached;
}

void CZR_InputPane::SetData(CZR_VistrobeData* record) {
    data = record;
    // Enabling comes before the early return so a null record still disables all three controls.
    for (CZR_Control* control :
         std::initializer_list<CZR_Control*>{&leftButton, &rightButton, &escapeQuits})
        control->Enable(data != nullptr);
    if (!data)
        return;
    // Stored actions are used directly as item indexes; a custom-menu action of 3 shows an item
    // only in the right list.
    leftButton.SetCurSel(data->left_mouse_action);
    rightButton.SetCurSel(data->right_mouse_action);
    escapeQuits.SetCheck(data->exit_on_escape, true);
}

// Without both a record and a host the change stays in the control and is not stored.
void CZR_InputPane::Edit(const std::function<void()>& apply) {
    if (data && host)
        ZR_RunWindowEdit(*host, data, apply);
}

bool CZR_InputPane::OnCommand(tb::UInt32 command, tb::EventRef*) {
    switch (command) {
    case tb::FourCC("mMsl"):
        // A negative selection means none is chosen; nothing is stored but the command is still
        // claimed.
        if (const int selection = leftButton.GetCurSel(); selection >= 0)
            Edit([this, selection] { data->SetLeftMouseAction(selection); });
        return true;
    case tb::FourCC("mMsr"):
        if (const int selection = rightButton.GetCurSel(); selection >= 0)
            Edit([this, selection] { data->SetRightMouseAction(selection); });
        return true;
    case tb::FourCC("cEsc"):
        Edit([this] { data->SetExitOnEscape(escapeQuits.GetCheck()); });
        return true;
    default:
        return false;
    }
}

// Returns false only without a record; otherwise all three values are written, even unchanged
// ones.
bool CZR_InputPane::Apply() {
    if (!data)
        return false;
    // The count is read again after the setters; only a difference marks the host modified.
    const int32_t changesBefore = CZR_VistrobeData::GetChangeCount(false);
    if (const int selection = leftButton.GetCurSel(); selection >= 0)
        data->SetLeftMouseAction(selection);
    if (const int selection = rightButton.GetCurSel(); selection >= 0)
        data->SetRightMouseAction(selection);
    data->SetExitOnEscape(escapeQuits.GetCheck());
    // Stored without an undo step: the project must still count as modified.
    if (CZR_VistrobeData::GetChangeCount(false) != changesBefore && host)
        host->MarkModified();
    return true;
}
