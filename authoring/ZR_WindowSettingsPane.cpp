#include "authoring/ZR_WindowSettingsPane.h"

#include "authoring/ZR_EditHost.h"
#include "projector_model/ZR_VistrobeData.h"
#include "ui/ZR_Nib.h"

namespace tb = zr::tb;

namespace {

constexpr tb::OSType kTabSignature = tb::FourCC("tbSt");

struct PaneSlot {
    int paneId;
    int titleStringId;
};
// In tab order: Files, Window, Input, Flash.
constexpr PaneSlot kPaneSlots[] = {{2100, 1040}, {2101, 1041}, {2102, 1042}, {2103, 1043}};

} // namespace

CZR_WindowSettingsPane::CZR_WindowSettingsPane(CZR_EditHost* host)
    : filesPane(host), windowPane(host), inputPane(host), flashPane(host), host(host) {}

CZR_WindowSettingsPane::~CZR_WindowSettingsPane() = default;

bool CZR_WindowSettingsPane::OnInitDialog() {
    if (!AttachControl(kTabSignature, &tab))
        return false;
    CZR_Dialog* const panes[] = {&filesPane, &windowPane, &inputPane, &flashPane};
    for (size_t i = 0; i < std::size(panes); ++i) {
        const int id = kPaneSlots[i].paneId;
        if (!panes[i]->AttachToPane(ZR_GetMainNib(), id, window, id))
            return false;
    }
    for (const PaneSlot& slot : kPaneSlots)
        tab.AddPaneWithTitle(window, slot.paneId, slot.titleStringId);
    tab.SetCurSel(0, true);
    SetData(nullptr);
    return true;
}

bool CZR_WindowSettingsPane::OnClose() {
    return Hide();
}

bool CZR_WindowSettingsPane::OnCommand(tb::UInt32, tb::EventRef*) {
    return false;
}

void CZR_WindowSettingsPane::SelectTab(int index) {
    tab.SetCurSel(index, true);
}

void CZR_WindowSettingsPane::SetData(CZR_VistrobeData* record) {
    data = record;
    filesPane.SetData(record);
    windowPane.SetData(record);
    inputPane.SetData(record);
    flashPane.SetData(record);
}

void CZR_WindowSettingsPane::RefreshSize() {
    windowPane.RefreshSize();
}

// Commits of typed text make no undo step (the main window runs them before saving and
// building); what they change still makes the project count as modified. The change counter is
// only read, so an edit in progress keeps its count.
bool CZR_WindowSettingsPane::ApplyAll() {
    if (!data)
        return true;
    const int32_t before = CZR_VistrobeData::GetChangeCount(false);
    const bool applied =
        filesPane.Apply() && windowPane.Apply() && inputPane.Apply() && flashPane.Apply();
    if (host && CZR_VistrobeData::GetChangeCount(false) != before)
        host->MarkModified();
    return applied;
}
