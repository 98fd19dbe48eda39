/*
 * Implements the push button, check box, radio button and group box over a few helpers that read
 * and write the control's value and title. Each Create calls the base Create (which refuses while
 * a control is held), then checks its arguments, keeps the model's creation status in lastError
 * and finishes through FinishCreate. The static CreateRef helpers build a bare control in any
 * window without a wrapping object, so they involve no ControlID, no dialog and no object. Value
 * setters write 1 or 0 and redraw only when asked; title getters read the model's title and cut it
 * to kTitleLimit bytes.
 */
#include "ui/ZR_ControlButton.h"

#include "ui/ZR_ControlStaticText.h"
#include "ui/ZR_ControlText.h"
#include "ui/ZR_Dialog.h"

namespace tb = zr::tb;

namespace {

constexpr size_t kTitleLimit = 255;

// Builds the bounds from a position and size for the CreateRef helpers.
tb::Rect RefBounds(int x, int y, int width, int height) {
    return tb::MakeRect(x, y, width, height);
}

bool IsOn(tb::ControlRef c) {
    // Any nonzero value reads as on, so a control holding 2 counts as checked.
    return tb::GetControl32BitValue(c) != 0;
}

void SetValue(tb::ControlRef c, tb::SInt32 value, bool redraw) {
    // Without redraw the new value is stored but the control keeps its old look until it is drawn
    // again.
    tb::SetControl32BitValue(c, value);
    if (redraw)
        tb::Draw1Control(c);
}

bool SetTitle(tb::ControlRef c, const std::string& title, bool redraw) {
    // The control is redrawn only after the model accepted the title.
    if (tb::SetControlTitle(c, title) != tb::noErr)
        return false;
    if (redraw)
        tb::Draw1Control(c);
    return true;
}

// The title as the model keeps it, cut to what a length-prefixed string holds.
std::string ShortTitle(tb::ControlRef c) {
    std::string title;
    // A failed read gives an empty title, so the getters report an empty title rather than an
    // error.
    if (tb::CopyControlTitle(c, &title) != tb::noErr)
        return {};
    title.resize(ZR_Utf8Prefix(title, kTitleLimit));
    return title;
}

bool SetIconContent(tb::ControlRef c, ZR_IconHolder& icon, short resourceId, tb::OSType creator) {
    // If the icon cannot be registered, the button's content stays as it was.
    if (!icon.Register(resourceId, creator))
        return false;
    tb::ControlButtonContentInfo content;
    content.contentType = tb::kControlContentIconRef;
    content.iconRef = icon.Get();
    return tb::SetControlData(c, 0, tb::kControlBevelButtonContentTag, content) == tb::noErr;
}

} // namespace

// ---- Push button ----

CZR_ControlButton::~CZR_ControlButton() {
    // The control goes before the icon it shows.
    Destroy();
}

bool CZR_ControlButton::Create(CZR_Dialog* parent, tb::OSType id_, const tb::Rect* bounds,
                               const char* title) {
    // The base check runs first; the argument checks follow, so either failure answers false
    // before anything is created.
    if (!CZR_Control::Create(parent, id_, bounds, title) || !parent || !bounds)
        return false;
    // The model's status is kept so the caller can read it through GetLastError.
    lastError =
        tb::CreatePushButtonControl(*parent->GetWindowRef(), *bounds, title ? title : "", &control);
    if (lastError != tb::noErr)
        return false;
    return FinishCreate(parent, id_);
}

bool CZR_ControlButton::CreateFromStringId(CZR_Dialog* parent, tb::OSType id_,
                                           const tb::Rect* bounds, int stringId) {
    // The temporary string lives until the end of the full expression, so its c_str pointer stays
    // valid for the whole Create call.
    return Create(parent, id_, bounds, ZR_LocalizedOrEmpty(stringId).c_str());
}

bool CZR_ControlButton::CreateRef(tb::ControlRef* out, int x, int y, int width, int height,
                                  const char* title, tb::WindowRef* window) {
    // The new control belongs to the window and is not wrapped or registered by any object, so no
    // ControlID lookup finds it.
    if (!out || !window)
        return false;
    return tb::CreatePushButtonControl(*window, RefBounds(x, y, width, height), title ? title : "",
                                       out) == tb::noErr;
}

void CZR_ControlButton::Toggle(bool redraw) {
    // Toggling reads the current value: 0 becomes 1 and any nonzero value, such as 2, becomes 0.
    SetValue(control, IsOn(control) ? 0 : 1, redraw);
}

void CZR_ControlButton::SetCheck(bool on, bool redraw) {
    SetValue(control, on ? 1 : 0, redraw);
}

bool CZR_ControlButton::GetCheck() {
    return IsOn(control);
}

bool CZR_ControlButton::SetText(const char* title, bool redraw) {
    // A null title is refused here, whereas the bevel button's SetText treats it as empty.
    return title && SetTitle(control, title, redraw);
}

bool CZR_ControlButton::SetTextFromStringId(int stringId, bool redraw) {
    return SetText(ZR_LocalizedOrEmpty(stringId).c_str(), redraw);
}

bool CZR_ControlButton::GetText(char* buffer, int* size) {
    if (!buffer || !size)
        return false;
    std::string title = ShortTitle(control);
    // With *size 10, a title of 9 bytes is refused (9 + 1 >= 10) and one of 8 bytes passes.
    if (int(title.size()) + 1 >= *size)
        return false;
    ZR_CopyTextCut(title, buffer, *size);
    *size = int(title.size());
    return true;
}

bool CZR_ControlButton::SetIcon(short resourceId, tb::OSType creator) {
    return SetIconContent(control, icon, resourceId, creator);
}

// ---- Check box ----

bool CZR_ControlCheckBox::Create(CZR_Dialog* parent, tb::OSType id_, const tb::Rect* bounds,
                                 const char* title) {
    if (!CZR_Control::Create(parent, id_, bounds, title) || !parent || !bounds)
        return false;
    // The check box starts with value 0, so it reads as unchecked until set.
    lastError = tb::CreateCheckBoxControl(*parent->GetWindowRef(), *bounds, title ? title : "", 0,
                                          true, &control);
    if (lastError != tb::noErr)
        return false;
    return FinishCreate(parent, id_);
}

bool CZR_ControlCheckBox::CreateRef(tb::ControlRef* out, int x, int y, int width, int height,
                                    const char* title, tb::WindowRef* window) {
    if (!out || !window)
        return false;
    return tb::CreateCheckBoxControl(*window, RefBounds(x, y, width, height), title ? title : "", 0,
                                     true, out) == tb::noErr;
}

void CZR_ControlCheckBox::Toggle(bool redraw) {
    SetValue(control, IsOn(control) ? 0 : 1, redraw);
}

void CZR_ControlCheckBox::SetCheck(bool on, bool redraw) {
    SetValue(control, on ? 1 : 0, redraw);
}

void CZR_ControlCheckBox::Uncheck(bool redraw) {
    // Same effect as SetCheck(false, redraw).
    SetValue(control, 0, redraw);
}

bool CZR_ControlCheckBox::GetCheck() {
    return IsOn(control);
}

bool CZR_ControlCheckBox::SetText(const char* title, bool redraw) {
    return title && SetTitle(control, title, redraw);
}

// ---- Radio button ----

CZR_ControlRadioButton::~CZR_ControlRadioButton() {
    // Destroying here runs before the icon member is destroyed, so the control goes before the
    // icon it shows.
    Destroy();
}

bool CZR_ControlRadioButton::Create(CZR_Dialog* parent, tb::OSType id_, const tb::Rect* bounds,
                                    const char* title) {
    if (!CZR_Control::Create(parent, id_, bounds, title) || !parent || !bounds)
        return false;
    lastError = tb::CreateRadioButtonControl(*parent->GetWindowRef(), *bounds, title ? title : "",
                                             0, false, &control);
    if (lastError != tb::noErr)
        return false;
    return FinishCreate(parent, id_);
}

bool CZR_ControlRadioButton::CreateRef(tb::ControlRef* out, int x, int y, int width, int height,
                                       const char* title, tb::WindowRef* window) {
    if (!out || !window)
        return false;
    return tb::CreateRadioButtonControl(*window, RefBounds(x, y, width, height), title ? title : "",
                                        0, false, out) == tb::noErr;
}

bool CZR_ControlRadioButton::SetCheck(bool on, bool redraw) {
    // Writing a value reports no status, so these setters always answer true.
    SetValue(control, on ? 1 : 0, redraw);
    return true;
}

bool CZR_ControlRadioButton::Uncheck(bool redraw) {
    SetValue(control, 0, redraw);
    return true;
}

bool CZR_ControlRadioButton::GetCheck() {
    return IsOn(control);
}

bool CZR_ControlRadioButton::SetText(const char* title, bool redraw) {
    return title && SetTitle(control, title, redraw);
}

bool CZR_ControlRadioButton::SetIcon(short resourceId, tb::OSType creator) {
    return SetIconContent(control, icon, resourceId, creator);
}

// ---- Group box ----

bool CZR_ControlGroupBox::Create(CZR_Dialog* parent, tb::OSType id_, const tb::Rect* bounds,
                                 const char* title) {
    if (!CZR_Control::Create(parent, id_, bounds, title) || !parent || !bounds)
        return false;
    lastError = tb::CreateGroupBoxControl(*parent->GetWindowRef(), *bounds, title ? title : "",
                                          true, &control);
    if (lastError != tb::noErr)
        return false;
    return FinishCreate(parent, id_);
}

bool CZR_ControlGroupBox::SetText(const char* title, bool redraw) {
    // A null title becomes empty and a long one is cut to 255 bytes at a character boundary;
    // SetTitle's answer is ignored, so this always returns true.
    std::string_view text = title ? title : "";
    (void)SetTitle(control, std::string(text.substr(0, ZR_Utf8Prefix(text, kTitleLimit))), redraw);
    return true;
}

bool CZR_ControlGroupBox::SetTextPascal(const unsigned char* title, bool redraw) {
    // The length-prefixed title goes through SetText, so the same cut applies.
    return SetText(ZR_PascalText(title).c_str(), redraw);
}

bool CZR_ControlGroupBox::GetText(char* buffer, int* length) {
    std::string title = ShortTitle(control);
    // The copy assumes the caller's buffer holds 256 bytes, the most a cut title and its NUL need.
    int copied = ZR_CopyTextCut(title, buffer, int(kTitleLimit) + 1);
    // length is optional; when given it receives the count that ZR_CopyTextCut returned.
    if (length)
        *length = copied;
    return true;
}
