#include "authoring/ZR_WindowStylePane.h"

#include "authoring/ZR_EditHost.h"
#include "projector_model/ZR_VistrobeData.h"
#include "ui/ZR_FileDialog.h"
#include "ui/ZR_HelpTag.h"

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

namespace tb = zr::tb;

namespace {

// The "none" label of the mask row.
constexpr int kNoneText = 10021;

// The check boxes' grid in the nib, three to a row, and where the rows below it begin.
constexpr int kChecksLeft = 30;
constexpr int kChecksTop = 170;
constexpr int kCheckColumn = 150;
constexpr int kCheckRow = 25;
constexpr int kChecksPerRow = 3;
constexpr int kCheckRows = 2;
constexpr int kBelowChecksTop = 245;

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

std::array<CZR_WindowStylePane::ListRow, CZR_WindowStylePane::kListCount>
CZR_WindowStylePane::Lists() {
    using D = CZR_VistrobeData;
    using P = CZR_WindowStylePane;
    return {{
        {tb::FourCC("mTyp"), &type, &D::SetWindowType, &P::ShowByType},
        {tb::FourCC("mSet"), &style, &D::SetWindowStyle, &P::EnableByStyle},
        {tb::FourCC("mSiz"), &size, &D::SetWindowSize, &P::ShowSizeMode},
        {tb::FourCC("mPos"), &position, &D::SetWindowPosition, &P::ShowPositionMode},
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
    LayOutChecks(kind == D::kTypeStandard);
}

// The check boxes shown fill the grid from its first place, and the rows below follow the last
// row in use: without the standard window's four boxes no row stands empty.
void CZR_WindowStylePane::LayOutChecks(bool standard) {
    std::vector<CZR_Control*> shown{&visible, &fullscreen};
    if (standard)
        shown = {&maximize, &minimize, &closeBox, &resizable, &visible, &fullscreen};
    for (size_t i = 0; i < shown.size(); ++i)
        shown[i]->Move(kChecksLeft + int(i % kChecksPerRow) * kCheckColumn,
                       kChecksTop + int(i / kChecksPerRow) * kCheckRow);
    const int rows = int((shown.size() + kChecksPerRow - 1) / kChecksPerRow);
    const int raised = (kCheckRows - rows) * kCheckRow;
    MoveBelowChecks(belowChecksRaised - raised);
    belowChecksRaised = raised;
}

// Every control of the pane below the check boxes, labels included, moved down by `by`.
void CZR_WindowStylePane::MoveBelowChecks(int by) {
    tb::UInt16 count = 0;
    if (by == 0 || tb::CountSubControls(hostControl, &count) != tb::noErr)
        return;
    for (tb::UInt16 i = 1; i <= count; ++i) {
        tb::ControlRef child;
        tb::Rect bounds;
        if (tb::GetIndexedSubControl(hostControl, i, &child) != tb::noErr ||
            tb::GetControlBounds(child, &bounds) != tb::noErr ||
            bounds.top < kBelowChecksTop - belowChecksRaised)
            continue;
        tb::MoveControl(child, bounds.left, bounds.top + by);
    }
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
    Edit([this, &box] { StoreBox(box); });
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
        ZR_RunWindowEdit(*host, data, apply);
}

void CZR_WindowStylePane::OnList(const ListRow& row) {
    const int selection = row.list->GetCurSel();
    if (selection < 0)
        return;
    Edit([record = data, setter = row.setter, selection] { (record->*setter)(selection); });
    (this->*row.then)();
}

void CZR_WindowStylePane::ChooseMask() {
    // No filter list: a mask may be a picture or a movie, whatever its name.
    CZR_FileDialogOptions options;
    CZR_FileDialog::GetDefaultOptions(&options);
    CZR_OpenFileDialog panel;
    CZR_FileDialogResult result;
    if (!panel.Run(&result, window, &options) || !result.hasPath)
        return;
    // An undo step like any other edit, so the choice marks the project modified and Undo
    // takes back exactly this choice.
    Edit([this, &result] { data->SetWindowMask(result.path); });
    ShowMaskLabel();
}

bool CZR_WindowStylePane::OnCommand(tb::UInt32 command, tb::EventRef*) {
    const auto lists = Lists();
    const auto checks = Checks();
    const auto list = std::find_if(lists.begin(), lists.end(),
                                   [command](const ListRow& r) { return r.signature == command; });
    const auto check = std::find_if(checks.begin(), checks.end(), [command](const CheckRow& r) {
        return r.signature == command;
    });
    const bool mask = command == tb::FourCC("bMsk");
    if (!mask && list == lists.end() && check == checks.end())
        return false;
    if (!data)
        return true;
    // The box left for this control is stored first: the handler may show other values in it.
    if (CZR_ControlEditBox* pending = BoxOf(GetLastControl()))
        CommitBox(*pending);
    if (mask)
        ChooseMask();
    else if (list != lists.end())
        OnList(*list);
    else
        Edit([record = data, setter = check->setter, on = check->box->GetCheck()] {
            (record->*setter)(on);
        });
    return true;
}

// ---- Apply ----

bool CZR_WindowStylePane::Apply() {
    if (!data)
        return false;
    const int32_t changesBefore = CZR_VistrobeData::GetChangeCount(false);
    StoreBox(title);
    const auto lists = Lists();
    // Type, style and size mode here; the position mode after the size boxes.
    // Setting the size mode again would re-apply the movie's size over the stored one: only a
    // changed mode is stored.
    for (int i = 0; i < kListCount - 1; ++i) {
        const int selection = lists[i].list->GetCurSel();
        if (selection < 0 || (lists[i].list == &size && selection == data->window_size))
            continue;
        (data->*lists[i].setter)(selection);
    }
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
