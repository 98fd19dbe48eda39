/*
 * Binds the Flash pane's five controls to one window record and writes their values back in two
 * ways. A control change calls Edit, which runs the store as a window edit through the host, while
 * Apply writes every control straight into the record and marks the host modified if the record
 * change count moved. The drop lists are filled in OnInitDialog, and SetData then selects items by
 * stored value, so it relies on that fill having run. With no record every control is disabled,
 * and the colour button is enabled only while its check box is on.
 */
#include "authoring/ZR_FlashPane.h"

#include "authoring/ZR_EditHost.h"
#include "projector_model/ZR_VistrobeData.h"
#include "ui/ZR_HelpTag.h"

#include <initializer_list>
#include <utility>

namespace tb = zr::tb;

namespace {

// The list is cleared first, so a second call replaces the items; item i is the string of the i-th
// id given.
void Fill(CZR_ControlDropList& list, std::initializer_list<int> stringIds) {
    list.ResetContent();
    for (int id : stringIds)
        list.AddStringFromStringId(id);
}

} // namespace

CZR_FlashPane::CZR_FlashPane(CZR_EditHost* host) : host(host) {}
CZR_FlashPane::~CZR_FlashPane() = default;

bool CZR_FlashPane::OnInitDialog() {
    const std::pair<tb::OSType, CZR_Control*> controls[] = {
        {tb::FourCC("cBgc"), &useBackground}, {tb::FourCC("bBgc"), &background},
        {tb::FourCC("mQul"), &quality},       {tb::FourCC("cMen"), &showMenu},
        {tb::FourCC("mScl"), &scale},
    };
    bool attached = true;
    // AttachControl is called before the && so every control is tried even after one fails; the
    // result is false if any attach failed.
    for (const auto& [signature, control] : controls)
        attached = AttachControl(signature, control) && attached;
    // Item index = stored value: low, auto low, auto high, medium, high, best.
    Fill(quality, {1012, 1013, 1014, 1015, 1016, 1017});
    // Show all, no border, exact fit.
    Fill(scale, {1034, 1035, 1036});
    // Each control with its help string id; the menu check box and the scale list share the loop
    // with the colour button and quality list.
    const std::pair<CZR_Control*, int> help[] = {
        {&background, 2061}, {&quality, 2062}, {&showMenu, 2063}, {&scale, 2066}};
    // A missing help text leaves the control without a tag.
    for (const auto& [control, stringId] : help)
        (void)CZR_HelpTag::SetTextFromStringId(*control->GetControlRef(), stringId);
    return attached;
}

void CZR_FlashPane::SetData(CZR_VistrobeData* record) {
    data = record;
    // The controls keep their last values when no record is given; only their enabled state
    // changes below.
    if (data) {
        useBackground.SetCheck(data->use_flash_bgcolor, true);
        background.SetColor(data->flash_bgcolor, true);
        // The stored quality is used directly as the item index, so it must lie in 0 to 5 to show
        // an item.
        quality.SetCurSel(int(data->flash_quality));
        showMenu.SetCheck(data->flash_show_menu, true);
        scale.SetCurSel(data->flash_scale);
    }
    for (CZR_Control* control :
         std::initializer_list<CZR_Control*>{&useBackground, &quality, &showMenu, &scale})
        control->Enable(data != nullptr);
    // The colour follows the check box, so with no record, or with the box off, it stays disabled.
    background.Enable(data && useBackground.GetCheck());
}

// Without both a record and a host nothing is stored, though the control itself has already
// changed.
void CZR_FlashPane::Edit(const std::function<void()>& apply) {
    if (data && host)
        ZR_RunWindowEdit(*host, data, apply);
}

bool CZR_FlashPane::OnCommand(tb::UInt32 command, tb::EventRef*) {
    switch (command) {
    case tb::FourCC("cBgc"):
        Edit([this] { data->SetUseFlashBgcolor(useBackground.GetCheck()); });
        // After the store the colour button is re-enabled or disabled to match the new check
        // state.
        background.Enable(data && useBackground.GetCheck());
        return true;
    case tb::FourCC("bBgc"):
        // The button has already run the picker; a cancelled one left the colour as it was.
        Edit([this] { data->SetFlashBgcolor(background.GetColor()); });
        return true;
    case tb::FourCC("mQul"):
        // GetCurSel gives a negative value for no selection; then nothing is stored, but the
        // command is still claimed.
        if (const int selection = quality.GetCurSel(); selection >= 0)
            Edit([this, selection] { data->SetFlashQuality(uint32_t(selection)); });
        return true;
    case tb::FourCC("cMen"):
        Edit([this] { data->SetFlashShowMenu(showMenu.GetCheck()); });
        return true;
    case tb::FourCC("mScl"):
        if (const int selection = scale.GetCurSel(); selection >= 0)
            Edit([this, selection] { data->SetFlashScale(selection); });
        return true;
    default:
        return false;
    }
}

// Returns false only when there is no record; otherwise every control is written, even those
// unchanged since SetData.
bool CZR_FlashPane::Apply() {
    if (!data)
        return false;
    // The count is a class-wide one, read with the same argument before and after, so any
    // difference comes from the setters below.
    const int32_t changesBefore = CZR_VistrobeData::GetChangeCount(false);
    data->SetUseFlashBgcolor(useBackground.GetCheck());
    data->SetFlashBgcolor(background.GetColor());
    if (const int selection = quality.GetCurSel(); selection >= 0)
        data->SetFlashQuality(uint32_t(selection));
    data->SetFlashShowMenu(showMenu.GetCheck());
    if (const int selection = scale.GetCurSel(); selection >= 0)
        data->SetFlashScale(selection);
    // Stored without an undo step: the project must still count as modified.
    if (CZR_VistrobeData::GetChangeCount(false) != changesBefore && host)
        host->MarkModified();
    return true;
}
