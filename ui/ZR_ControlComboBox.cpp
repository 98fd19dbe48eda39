/*
 * A combo box built from two controls: an edit field on the left and a pop-up button whose menu
 * holds the items. Create makes both and a menu of its own; attaching to a nib instead finds the
 * field by its derived code. Either path ends in BindMenuAndHandler, which reads the pop-up's menu
 * back into `menu` and installs a hit handler that copies the chosen item's text into the field
 * before passing the hit on. Geometry and visibility calls are split across both parts, with the
 * field giving position and height and the pop-up the right edge. The list box repeats the item
 * operations on a pop-up it does not own, reading its menu on every call.
 */
#include "ui/ZR_ControlComboBox.h"

#include "platform/toolbox/Menus.h"
#include "ui/ZR_ControlStaticText.h"
#include "ui/ZR_Dialog.h"

#include <algorithm>
#include <cstdarg>

namespace tb = zr::tb;

namespace {

constexpr tb::MenuID kNoResourceMenu = -12345;
constexpr tb::MenuID kOwnMenuId = 9998;
constexpr size_t kMaxItemText = 255;

// Returns the item's text cut to 255 bytes, or an empty string if it cannot be read, so a failed
// read clears the field.
std::string ItemText(tb::MenuRef m, int item) {
    std::string text;
    if (tb::GetMenuItemText(m, tb::MenuItemIndex(item), &text) != tb::noErr)
        return {};
    if (text.size() > kMaxItemText)
        text.resize(kMaxItemText);
    return text;
}

} // namespace

CZR_ControlComboBox::~CZR_ControlComboBox() {
    Destroy();
}

bool CZR_ControlComboBox::Destroy() {
    // The handler goes first so no hit arrives while the parts are being torn down; `menu` may
    // point at `ownMenu`, so it is dropped before that is disposed.
    hitHandler.Remove();
    menu = nullptr;
    if (ownMenu) {
        // The pop-up is detached from the menu before disposal so it never keeps a disposed menu.
        if (tb::IsValidControlHandle(control))
            (void)tb::SetControlData(control, tb::kControlEntireControl,
                                     tb::kControlPopupButtonMenuRefTag, tb::MenuRef());
        (void)tb::DisposeMenu(ownMenu);
        ownMenu = nullptr;
    }
    (void)edit.Destroy();
    return CZR_Control::Destroy();
}

bool CZR_ControlComboBox::Create(CZR_Dialog* parent, tb::OSType code, const tb::Rect* bounds,
                                 const char* title) {
    if (!parent || !bounds || !CZR_Control::Create(parent, code, bounds, title))
        return false;
    // The pop-up takes the rightmost kPopupWidth pixels and the field the rest: bounds left 10,
    // right 210 give a field 10 to 178 and a pop-up 178 to 210.
    const tb::Rect popupRect{bounds->top, int16_t(bounds->right - kPopupWidth), bounds->bottom,
                             bounds->right};
    const tb::Rect editRect{bounds->top, bounds->left, bounds->bottom,
                            int16_t(bounds->right - kPopupWidth)};
    lastError = tb::CreatePopupButtonControl(*parent->GetWindowRef(), popupRect, title ? title : "",
                                             kNoResourceMenu, false, 0, &control);
    if (lastError != tb::noErr) {
        // Cleared so Destroy and later calls do not act on a control that was never made.
        control = nullptr;
        return false;
    }
    ownMenu = tb::NewMenu(kOwnMenuId, "");
    (void)tb::SetControlData(control, tb::kControlEntireControl, tb::kControlPopupButtonMenuRefTag,
                             ownMenu);
    SetRange(0);
    if (!edit.Create(parent, EditCode(code), &editRect, "") || !FinishCreate(parent, code))
        return false;
    // The menu is read back from the pop-up, so this path and OnAttach bind it the same way.
    return BindMenuAndHandler();
}

bool CZR_ControlComboBox::OnAttach() {
    // The field is looked up by the code EditCode derives and by the combo box's own control
    // number.
    return edit.Attach(EditCode(id), &window, controlNumber) && BindMenuAndHandler();
}

bool CZR_ControlComboBox::AttachEdit(tb::OSType signature) {
    return edit.Attach(signature, &window, 0);
}

bool CZR_ControlComboBox::BindMenuAndHandler() {
    lastError = tb::GetControlData(control, tb::kControlEntireControl,
                                   tb::kControlPopupButtonMenuHandleTag, &menu);
    if (lastError != tb::noErr || !tb::IsValidMenu(menu))
        return false;
    static constexpr tb::EventTypeSpec kHit[] = {{tb::kEventClassControl, tb::kEventControlHit}};
    return hitHandler.Install(
        tb::GetControlEventTarget(control),
        [this](tb::EventHandlerCallRef next, tb::EventRef event) {
            (void)OnSelect();
            return tb::CallNextEventHandler(next, event);
        },
        kHit);
}

bool CZR_ControlComboBox::OnSelect() {
    // The low 16 bits of the value are the 1-based item: a value of 3 copies the third item's
    // text.
    CopyItemText(tb::GetControl32BitValue(control) & 0xFFFF);
    return true;
}

void CZR_ControlComboBox::CopyItemText(int item) {
    if (menu && tb::IsValidMenu(menu))
        (void)edit.SetText(ItemText(menu, item).c_str(), true);
}

// Three items give minimum 1 and maximum 3; an empty list gives 0 and 0.
void CZR_ControlComboBox::SetRange(int count) {
    tb::SetControl32BitMinimum(control, count > 0 ? 1 : 0);
    tb::SetControl32BitMaximum(control, count);
}

// ---- Geometry and state ----

bool CZR_ControlComboBox::GetBounds(tb::Rect* out) {
    tb::Rect field, popup;
    if (!out || !edit.GetBounds(&field) || !CZR_Control::GetBounds(&popup))
        return false;
    *out = tb::Rect{field.top, field.left, field.bottom, popup.right};
    return true;
}

bool CZR_ControlComboBox::GetPosition(int* x, int* y) {
    return edit.GetPosition(x, y);
}

bool CZR_ControlComboBox::Move(int x, int y) {
    // Both parts move by the field's offset: field at x 10, pop-up at 178, Move(30, y) puts the
    // pop-up at 198.
    const int dx = x - edit.GetX();
    const int dy = y - edit.GetY();
    return edit.Move(x, y) && CZR_Control::Move(CZR_Control::GetX() + dx, CZR_Control::GetY() + dy);
}

int CZR_ControlComboBox::GetX() {
    return edit.GetX();
}

bool CZR_ControlComboBox::SetX(int x) {
    return Move(x, edit.GetY());
}

int CZR_ControlComboBox::GetY() {
    return edit.GetY();
}

bool CZR_ControlComboBox::SetY(int y) {
    return Move(edit.GetX(), y);
}

bool CZR_ControlComboBox::GetSize(int* width, int* height) {
    // Each size is read from the combined bounds, so a failed bounds read reports 0; the call
    // itself reports success.
    if (width)
        *width = GetWidth();
    if (height)
        *height = GetHeight();
    return true;
}

bool CZR_ControlComboBox::SetSize(int width, int height) {
    return SetWidth(width) && SetHeight(height);
}

int CZR_ControlComboBox::GetWidth() {
    tb::Rect r;
    return GetBounds(&r) ? r.right - r.left : 0;
}

bool CZR_ControlComboBox::SetWidth(int width) {
    const int popupWidth = CZR_Control::GetWidth();
    // A width of 200 with a 32-pixel pop-up gives a 168-pixel field; a width below the pop-up's
    // gives a field of 0.
    const int fieldWidth = std::max(0, width - popupWidth);
    return edit.SetWidth(fieldWidth) &&
           CZR_Control::Move(edit.GetX() + fieldWidth, CZR_Control::GetY());
}

int CZR_ControlComboBox::GetHeight() {
    return edit.GetHeight();
}

bool CZR_ControlComboBox::SetHeight(int height) {
    (void)edit.SetHeight(height);
    return true;
}

bool CZR_ControlComboBox::Redraw() {
    (void)tb::Draw1Control(control);
    return edit.Redraw();
}

bool CZR_ControlComboBox::Enable(bool on) {
    // Both parts are set before the results are combined, so a failure on one does not skip the
    // other.
    const bool popup = CZR_Control::Enable(on);
    const bool field = edit.Enable(on);
    return popup && field;
}

bool CZR_ControlComboBox::Disable() {
    return Enable(false);
}

bool CZR_ControlComboBox::Show(bool on) {
    const bool popup = CZR_Control::Show(on);
    const bool field = edit.Show(on);
    return popup && field;
}

bool CZR_ControlComboBox::Hide() {
    return Show(false);
}

// ---- Items ----

int CZR_ControlComboBox::AddString(const char* text) {
    if (!menu)
        return -1;
    // Null text adds an empty item; longer text is cut to 255 bytes, the same limit ItemText
    // applies when reading.
    std::string item = text ? text : "";
    if (item.size() > kMaxItemText)
        item.resize(kMaxItemText);
    (void)tb::AppendMenuItemText(menu, item, 0, 0, nullptr);
    // Returns the new count, which is also the 1-based number of the item just added.
    const int count = tb::CountMenuItems(menu);
    SetRange(count);
    return count;
}

int CZR_ControlComboBox::AddString(int stringId) {
    return AddString(ZR_LocalizedOrEmpty(stringId).c_str());
}

int CZR_ControlComboBox::AddSeparator() {
    if (!menu ||
        tb::AppendMenuItemText(menu, "", tb::kMenuItemAttrSeparator, 0, nullptr) != tb::noErr)
        return -1;
    const int count = tb::CountMenuItems(menu);
    SetRange(count);
    return count;
}

int CZR_ControlComboBox::InsertString(const char* text, int index) {
    if (!menu)
        return -1;
    std::string item = text ? text : "";
    if (item.size() > kMaxItemText)
        item.resize(kMaxItemText);
    // The index is clamped to 0 through the count: 9 with four items becomes 4, -3 becomes 0; the
    // clamped value is returned.
    const int position = std::clamp(index, 0, int(tb::CountMenuItems(menu)));
    (void)tb::InsertMenuItemText(menu, item, tb::MenuItemIndex(position), 0, 0, nullptr);
    SetRange(tb::CountMenuItems(menu));
    return position;
}

int CZR_ControlComboBox::InsertString(int stringId, int index) {
    return InsertString(ZR_LocalizedOrEmpty(stringId).c_str(), index);
}

int CZR_ControlComboBox::DeleteString(int index) {
    // The menu is read from the control here, not taken from `menu`.
    tb::MenuRef m;
    if (tb::GetControlData(control, tb::kControlEntireControl, tb::kControlPopupButtonMenuHandleTag,
                           &m) != tb::noErr ||
        !tb::IsValidMenu(m))
        return -1;
    const int count = tb::CountMenuItems(m);
    if (count == 0)
        return -1;
    // The 0-based index becomes a 1-based item clamped to the list: -1 deletes item 1, 10 with
    // four items deletes item 4; the item number is returned.
    const int item = std::clamp(index + 1, 1, count);
    if (tb::DeleteMenuItem(m, tb::MenuItemIndex(item)) != tb::noErr)
        return -1;
    SetRange(tb::CountMenuItems(m));
    return item;
}

bool CZR_ControlComboBox::ResetContent() {
    if (!menu)
        return false;
    // Item 1 is deleted once per item, since each deletion moves the rest up.
    for (int count = tb::CountMenuItems(menu); count > 0; --count)
        (void)tb::DeleteMenuItem(menu, 1);
    SetRange(0);
    return true;
}

int CZR_ControlComboBox::GetCount() {
    return menu ? tb::CountMenuItems(menu) : 0;
}

int CZR_ControlComboBox::GetCurSel() {
    // An empty list has value 0, giving -1.
    return tb::GetControl32BitValue(control) - 1;
}

bool CZR_ControlComboBox::SetCurSel(int index) {
    const int count = GetCount();
    // A negative index selects item 1, an index past the end selects the last item, and the field
    // takes that item's text.
    const int item = index < 0 ? 1 : index < count ? index + 1 : count;
    tb::SetControl32BitValue(control, item);
    CopyItemText(item);
    return true;
}

bool CZR_ControlComboBox::SetCheckCurrent(bool on) {
    return tb::SetControlData(control, tb::kControlEntireControl,
                              tb::kControlPopupButtonCheckCurrentTag, on) == tb::noErr;
}

// ---- Text of the field ----

bool CZR_ControlComboBox::SetText(const char* text, bool redraw) {
    // The field is set without drawing so that Redraw below can draw both parts at once.
    if (!edit.SetText(text, false))
        return false;
    if (redraw)
        (void)Redraw();
    return true;
}

bool CZR_ControlComboBox::SetInt(int value, bool redraw) {
    return SetText(std::to_string(value).c_str(), redraw);
}

bool CZR_ControlComboBox::SetTextFormat(bool redraw, const char* format, ...) {
    if (!format)
        return false;
    std::string text;
    va_list args;
    va_start(args, format);
    // The text is set only if formatting succeeded.
    const bool formatted = zr::formatV(text, format, args);
    va_end(args);
    return formatted && SetText(text.c_str(), redraw);
}

bool CZR_ControlComboBox::SetFloat(double value, int width, int precision, bool redraw) {
    return SetTextFormat(redraw, zr::floatFormat(width, precision).c_str(), value);
}

bool CZR_ControlComboBox::ClearText(bool redraw) {
    return SetText("", redraw);
}

int CZR_ControlComboBox::GetText(char* buffer, int size) {
    return edit.GetText(buffer, size);
}

int CZR_ControlComboBox::GetInt() {
    return edit.GetInt();
}

double CZR_ControlComboBox::GetFloat() {
    return edit.GetFloat();
}

// ---- List box ----

bool CZR_ControlListBox::ReadMenu(tb::MenuRef* out) {
    lastError = tb::GetControlData(control, tb::kControlEntireControl,
                                   tb::kControlPopupButtonMenuHandleTag, out);
    // Fails when the data cannot be read or the menu is not valid; the status stays in lastError.
    return lastError == tb::noErr && tb::IsValidMenu(*out);
}

void CZR_ControlListBox::SetRange(int count) {
    tb::SetControlMinimum(control, count > 0 ? 1 : 0);
    // The maximum is set as a 16-bit value, unlike the combo box's 32-bit range.
    tb::SetControlMaximum(control, tb::SInt16(count));
}

bool CZR_ControlListBox::AddString(const char* text) {
    tb::MenuRef m;
    if (!ReadMenu(&m))
        return false;
    (void)tb::AppendMenuItemText(m, text ? text : "", 0, 0, nullptr);
    SetRange(tb::CountMenuItems(m));
    return true;
}

bool CZR_ControlListBox::InsertString(const char* text, int index) {
    tb::MenuRef m;
    if (!ReadMenu(&m))
        return false;
    const int position = std::clamp(index, 0, int(tb::CountMenuItems(m)));
    (void)tb::InsertMenuItemText(m, text ? text : "", tb::MenuItemIndex(position), 0, 0, nullptr);
    SetRange(tb::CountMenuItems(m));
    return true;
}

bool CZR_ControlListBox::DeleteString(int index) {
    tb::MenuRef m;
    if (!ReadMenu(&m))
        return false;
    const int count = tb::CountMenuItems(m);
    // A negative index deletes the first item and one past the end deletes the last; an empty list
    // is left as it is and still counts as success.
    if (count > 0)
        (void)tb::DeleteMenuItem(m, tb::MenuItemIndex(std::clamp(index + 1, 1, count)));
    SetRange(tb::CountMenuItems(m));
    return true;
}

bool CZR_ControlListBox::ResetContent() {
    tb::MenuRef m;
    if (!ReadMenu(&m))
        return false;
    for (int count = tb::CountMenuItems(m); count > 0; --count)
        (void)tb::DeleteMenuItem(m, 1);
    SetRange(0);
    return true;
}

int CZR_ControlListBox::GetCount() {
    tb::MenuRef m;
    return ReadMenu(&m) ? tb::CountMenuItems(m) : 0;
}

bool CZR_ControlListBox::SetCurSel(int index) {
    tb::MenuRef m;
    if (!ReadMenu(&m))
        return false;
    const int count = tb::CountMenuItems(m);
    // The value is the 0-based index + 1, with a negative index giving item 1 and one past the end
    // giving the last item.
    tb::SetControl32BitValue(control, index < 0 ? 1 : index < count ? index + 1 : count);
    return true;
}

int CZR_ControlListBox::GetCurSel() {
    return tb::GetControl32BitValue(control) - 1;
}
