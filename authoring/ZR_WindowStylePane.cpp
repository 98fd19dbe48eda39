#include "authoring/ZR_WindowStylePane.h"

#include "authoring/ZR_EditHost.h"
#include "projector_model/ZR_VistrobeData.h"
#include "ui/ZR_FileDialog.h"
#include "ui/ZR_HelpTag.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace tb = zr::tb;

namespace {

// The "none" label of the mask row.
constexpr int kNoneText = 10021;

void Fill(CZR_ControlDropList& list, std::initializer_list<int> stringIds) {
    list.ResetContent();
    for (int id : stringIds)
        list.AddStringFromStringId(id);
}

void SetHelp(CZR_Control& control, int stringId) {
    // A missing help text leaves the control without a tag; nothing else depends on it.
    (void)CZR_HelpTag::SetTextFromStringId(*control.GetControlRef(), stringId);
}

// The box's number pinned to [low, high]; false when the text does not start with a number.
bool ReadPinned(CZR_ControlEditBox& box, int32_t low, int32_t high, int32_t* out) {
    int value = 0;
    if (!box.ReadInt(&value))
        return false;
    *out = std::clamp<int32_t>(value, low, high);
    return true;
}

} // namespace

CZR_WindowStylePane::CZR_WindowStylePane(CZR_EditHost* host) : host(host) {}
CZR_WindowStylePane::~CZR_WindowStylePane() = default;

std::array<CZR_WindowStylePane::CheckRow, CZR_WindowStylePane::kCheckCount>
CZR_WindowStylePane::Checks() {
    using D = CZR_VistrobeData;
    return {{
        {tb::FourCC("cMax"), &maximize, &D::window_has_maximize, &D::SetWindowHasMaximize},
        {tb::FourCC("cMin"), &minimize, &D::window_has_minimize, &D::SetWindowHasMinimize},
        {tb::FourCC("cClo"), &closeBox, &D::window_has_close, &D::SetWindowHasClose},
        {tb::FourCC("cSiz"), &resizable, &D::window_is_resizable, &D::SetWindowIsResizable},
        {tb::FourCC("cVis"), &visible, &D::window_is_visible, &D::SetWindowIsVisible},
        {tb::FourCC("cMen"), &menuBar, &D::window_has_menu, &D::SetWindowHasMenu},
        {tb::FourCC("cFul"), &fullscreen, &D::window_fullscreen, &D::SetWindowFullscreen},
    }};
}

bool CZR_WindowStylePane::OnInitDialog() {
    const std::pair<tb::OSType, CZR_Control*> controls[] = {
        {tb::FourCC("eTit"), &title},
        {tb::FourCC("mTyp"), &type},
        {tb::FourCC("sMsk"), &maskCaption},
        {tb::FourCC("mMsk"), &maskName},
        {tb::FourCC("bMsk"), &maskButton},
        {tb::FourCC("mSet"), &style},
        {tb::FourCC("cMax"), &maximize},
        {tb::FourCC("cMin"), &minimize},
        {tb::FourCC("cClo"), &closeBox},
        {tb::FourCC("cSiz"), &resizable},
        {tb::FourCC("cVis"), &visible},
        {tb::FourCC("cMen"), &menuBar},
        {tb::FourCC("cFul"), &fullscreen},
        {tb::FourCC("mSiz"), &size},
        {tb::FourCC("eWid"), &width},
        {tb::FourCC("eHei"), &height},
        {tb::FourCC("sWid"), &widthCaption},
        {tb::FourCC("sHei"), &heightCaption},
        {tb::FourCC("sWip"), &widthPercent},
        {tb::FourCC("sHep"), &heightPercent},
        {tb::FourCC("mPos"), &position},
        {tb::FourCC("eWnx"), &x},
        {tb::FourCC("eWny"), &y},
        {tb::FourCC("sWnx"), &xCaption},
        {tb::FourCC("sWny"), &yCaption},
    };
    // A control missing from the nib fails the pane, so a broken nib shows at once.
    bool attached = true;
    for (const auto& [signature, control] : controls)
        attached = AttachControl(signature, control) && attached;
    // The runtime gives no window a menu bar.
    menuBar.Hide();

    for (CZR_ControlEditBox* box : {&title, &width, &height, &x, &y})
        box->SetNotifyDialog(this);

    Fill(type, {1001, 1002, 1003});
    Fill(style, {1001, 1019, 1020, 1021});
    Fill(size, {1004, 1005, 1006});
    Fill(position, {1007, 1008});

    const std::pair<CZR_Control*, int> help[] = {
        {&title, 2043},     {&type, 2044},     {&maskName, 2045}, {&maskButton, 2046},
        {&style, 2053},     {&maximize, 2055}, {&minimize, 2054}, {&closeBox, 2056},
        {&resizable, 2057}, {&visible, 2064},  {&menuBar, 2065},  {&size, 2047},
        {&width, 2048},     {&height, 2049},   {&position, 2050}, {&x, 2051},
        {&y, 2052},
    };
    for (const auto& [control, stringId] : help)
        SetHelp(*control, stringId);
    return attached;
}

// ---- Showing a record ----

void CZR_WindowStylePane::SetData(CZR_VistrobeData* record) {
    data = record;
    if (!data) {
        maskName.SetTextFromStringId(kNoneText, true);
        EnableEditable(false);
        return;
    }
    EnableEditable(true);
    ShowBox(title);
    ShowMaskLabel();
    type.SetCurSel(data->window_type);
    ShowByType();
    style.SetCurSel(data->window_style);
    EnableByStyle();
    for (const CheckRow& row : Checks())
        row.box->SetCheck(data->*row.member, true);
    position.SetCurSel(data->window_position);
    ShowPositionMode();
    ShowBox(x);
    ShowBox(y);
    size.SetCurSel(data->window_size);
    ShowSizeMode();
}

void CZR_WindowStylePane::RefreshSize() {
    if (!data)
        return;
    // In screen-percent mode the boxes keep showing the percentages: pixels shown there would
    // be stored as percentages by the next commit.
    ShowBox(width);
    ShowBox(height);
}

void CZR_WindowStylePane::EnableEditable(bool on) {
    for (CZR_Control* control : std::initializer_list<CZR_Control*>{
             &title, &type, &maskButton, &style, &maximize, &minimize, &closeBox, &resizable,
             &visible, &menuBar, &fullscreen, &size, &width, &height, &position, &x, &y})
        control->Enable(on);
}

void CZR_WindowStylePane::ShowByType() {
    using D = CZR_VistrobeData;
    const int32_t kind = data->window_type;
    if (kind < D::kTypeStandard || kind > D::kTypeTransparent)
        return;
    for (CZR_Control* control :
         std::initializer_list<CZR_Control*>{&maskCaption, &maskName, &maskButton})
        control->Show(kind == D::kTypeMask);
    for (CZR_Control* control :
         std::initializer_list<CZR_Control*>{&maximize, &minimize, &closeBox, &resizable})
        control->Show(kind == D::kTypeStandard);
}

void CZR_WindowStylePane::EnableByStyle() {
    using D = CZR_VistrobeData;
    const int32_t kind = data->window_style;
    if (kind < D::kStyleNormal || kind > D::kStyleNoBorder)
        return;
    for (CZR_Control* control :
         std::initializer_list<CZR_Control*>{&maximize, &minimize, &closeBox})
        control->Enable(kind != D::kStyleModal);
}

void CZR_WindowStylePane::ShowSizeMode() {
    const bool percent = data->window_size == CZR_VistrobeData::kSizeScreenPercent;
    const bool editable = data->window_size != CZR_VistrobeData::kSizeSwf;
    width.Show(true);
    height.Show(true);
    width.Enable(editable);
    height.Enable(editable);
    widthPercent.Show(percent);
    heightPercent.Show(percent);
    ShowBox(width);
    ShowBox(height);
}

void CZR_WindowStylePane::ShowPositionMode() {
    const int32_t mode = data->window_position;
    if (mode != CZR_VistrobeData::kPositionCustom && mode != CZR_VistrobeData::kPositionCenter)
        return;
    const bool custom = mode == CZR_VistrobeData::kPositionCustom;
    for (CZR_Control* control : std::initializer_list<CZR_Control*>{&x, &y, &xCaption, &yCaption})
        control->Show(custom);
}

void CZR_WindowStylePane::ShowMaskLabel() {
    const CZR_Path& mask = data->window_mask;
    if (!mask.IsEmpty() && ZR_FileExists(mask))
        maskName.SetText(ZR_PathGetFileName(mask, false).c_str(), true);
    else
        maskName.SetTextFromStringId(kNoneText, true);
}

// ---- Edit boxes ----

CZR_ControlEditBox* CZR_WindowStylePane::BoxOf(tb::ControlRef control) {
    if (!control)
        return nullptr;
    for (CZR_ControlEditBox* box : {&title, &width, &height, &x, &y})
        if (*box->GetControlRef() == control)
            return box;
    return nullptr;
}

void CZR_WindowStylePane::ShowBox(CZR_ControlEditBox& box) {
    const bool percent = data->window_size == CZR_VistrobeData::kSizeScreenPercent;
    if (&box == &title)
        box.SetText(data->window_title.c_str(), true);
    else if (&box == &width)
        box.SetInt(percent ? data->window_width_percent : data->window_width, true);
    else if (&box == &height)
        box.SetInt(percent ? data->window_height_percent : data->window_height, true);
    else if (&box == &x)
        box.SetInt(data->window_x, true);
    else if (&box == &y)
        box.SetInt(data->window_y, true);
}

// Writes the box into the record through the setters; text that cannot be stored (an empty
// title, no number) writes nothing.
void CZR_WindowStylePane::StoreBox(CZR_ControlEditBox& box) {
    using D = CZR_VistrobeData;
    if (&box == &title) {
        char text[kTitleBytes + 1];
        if (box.GetText(text, sizeof text) > 0)
            data->SetWindowTitle(text);
        return;
    }
    int32_t value = 0;
    if (&box == &x || &box == &y) {
        if (ReadPinned(box, kMinPosition, kMaxPosition, &value))
            &box == &x ? data->SetWindowX(value) : data->SetWindowY(value);
        return;
    }
    const bool isWidth = &box == &width;
    if (data->window_size == D::kSizeCustom && ReadPinned(box, kMinSize, kMaxSize, &value))
        isWidth ? data->SetWindowWidth(value) : data->SetWindowHeight(value);
    else if (data->window_size == D::kSizeScreenPercent &&
             ReadPinned(box, kMinPercent, kMaxPercent, &value))
        isWidth ? data->SetWindowWidthPercent(value) : data->SetWindowHeightPercent(value);
}

// One edit step of its own; the box then shows what is stored (a pinned or cut value, or the
// old value when nothing could be stored).
void CZR_WindowStylePane::CommitBox(CZR_ControlEditBox& box) {
    Edit([&] { StoreBox(box); });
    ShowBox(box);
}

bool CZR_WindowStylePane::OnControlChanged(tb::ControlRef, tb::ControlRef oldControl) {
    if (!data)
        return false;
    CZR_ControlEditBox* box = BoxOf(oldControl);
    if (!box)
        return false;
    CommitBox(*box);
    return true;
}

// ---- Handlers ----

void CZR_WindowStylePane::Edit(const std::function<void()>& apply) {
    if (data && host)
        ZR_RunEdit(*host, apply);
}

void CZR_WindowStylePane::OnList(CZR_ControlDropList& list, ListSetter setter) {
    const int selection = list.GetCurSel();
    if (selection < 0)
        return;
    Edit([&] { (data->*setter)(selection); });
    if (&list == &type)
        ShowByType();
    else if (&list == &style)
        EnableByStyle();
    else if (&list == &size)
        ShowSizeMode();
    else if (&list == &position)
        ShowPositionMode();
}

void CZR_WindowStylePane::ChooseMask() {
    CZR_OpenFileDialog panel;
    CZR_FileDialogResult result;
    if (!panel.Run(&result, window, nullptr) || !result.hasPath)
        return;
    // An undo step like any other edit, so the choice marks the project modified and Undo
    // takes back exactly this choice.
    Edit([&] { data->SetWindowMask(result.path); });
    ShowMaskLabel();
}

bool CZR_WindowStylePane::OnCommand(tb::UInt32 command, tb::EventRef*) {
    using D = CZR_VistrobeData;
    std::function<void()> handler;
    switch (command) {
    case tb::FourCC("bMsk"):
        handler = [this] { ChooseMask(); };
        break;
    case tb::FourCC("mTyp"):
        handler = [this] { OnList(type, &D::SetWindowType); };
        break;
    case tb::FourCC("mSet"):
        handler = [this] { OnList(style, &D::SetWindowStyle); };
        break;
    case tb::FourCC("mSiz"):
        handler = [this] { OnList(size, &D::SetWindowSize); };
        break;
    case tb::FourCC("mPos"):
        handler = [this] { OnList(position, &D::SetWindowPosition); };
        break;
    default:
        for (const CheckRow& row : Checks())
            if (row.signature == command)
                handler = [this, row] { Edit([&] { (data->*row.setter)(row.box->GetCheck()); }); };
        break;
    }
    if (!handler)
        return false;
    if (!data)
        return true;
    // The box left for this control is stored first: the handler may show other values in it.
    if (CZR_ControlEditBox* pending = BoxOf(GetLastControl()))
        CommitBox(*pending);
    handler();
    return true;
}

// ---- Apply ----

bool CZR_WindowStylePane::Apply() {
    if (!data)
        return false;
    const int32_t changesBefore = CZR_VistrobeData::GetChangeCount(false);
    StoreBox(title);
    const std::pair<CZR_ControlDropList*, ListSetter> modes[] = {
        {&type, &CZR_VistrobeData::SetWindowType},
        {&style, &CZR_VistrobeData::SetWindowStyle},
        {&size, &CZR_VistrobeData::SetWindowSize},
    };
    for (const auto& [list, setter] : modes)
        if (const int selection = list->GetCurSel(); selection >= 0)
            (data->*setter)(selection);
    for (const CheckRow& row : Checks())
        (data->*row.setter)(row.box->GetCheck());
    StoreBox(width);
    StoreBox(height);
    if (const int selection = position.GetCurSel(); selection >= 0)
        data->SetWindowPosition(selection);
    StoreBox(x);
    StoreBox(y);
    // Typed text stored here makes no undo step, but the project must still count as modified.
    if (CZR_VistrobeData::GetChangeCount(false) != changesBefore && host)
        host->MarkModified();
    for (CZR_ControlEditBox* box : {&title, &width, &height, &x, &y})
        ShowBox(*box);
    return true;
}
