/*
 * A pop-up button used as a choice list, whose items are the entries of a menu read from the
 * control on every call. Create makes the pop-up and a menu of its own, which Destroy detaches and
 * disposes; a control attached from a nib keeps whatever menu it already has. Each edit of the
 * items calls SetRange so the control's minimum and maximum follow the count. OnAttach installs a
 * handler that only passes hits on, so the owning dialog handles the choice.
 */
#include "ui/ZR_ControlDropList.h"

#include "platform/toolbox/Menus.h"
#include "ui/ZR_ControlStaticText.h"
#include "ui/ZR_Dialog.h"

#include <algorithm>
#include <cstring>

namespace tb = zr::tb;

namespace {

constexpr tb::MenuID kOwnMenuId = 9999;
constexpr tb::MenuID kNoResourceMenu = -12345;
constexpr size_t kMaxItemText = 255;

// Passes every hit on, so the owning dialog still sees the choice.
tb::OSStatus PassHitOn(tb::EventHandlerCallRef next, tb::EventRef event, void*) {
    return tb::CallNextEventHandler(next, event);
}

} // namespace

CZR_ControlDropList::~CZR_ControlDropList() {
    Destroy();
}

bool CZR_ControlDropList::Create(CZR_Dialog* parent, tb::OSType id_, const tb::Rect* bounds,
                                 const char* title) {
    if (!CZR_Control::Create(parent, id_, bounds, title) || !parent || !bounds)
        return false;
    tb::ControlRef created;
    tb::OSStatus status = tb::CreatePopupButtonControl(
        *parent->GetWindowRef(), *bounds, title ? title : "", kNoResourceMenu, false, -1, &created);
    if (status != tb::noErr) {
        lastError = status;
        return false;
    }
    control = created;
    menu = tb::NewMenu(kOwnMenuId, "");
    tb::SetControlData(control, tb::kControlEntireControl, tb::kControlPopupButtonMenuRefTag, menu);
    SetRange(0);
    return FinishCreate(parent, id_);
}

bool CZR_ControlDropList::OnAttach() {
    // A handler already installed is kept, so repeated attaches install only one.
    if (hitHandler)
        return true;
    const tb::EventTypeSpec hit{tb::kEventClassControl, tb::kEventControlHit};
    return tb::InstallEventHandler(tb::GetControlEventTarget(control), PassHitOn, {&hit, 1}, this,
                                   &hitHandler) == tb::noErr;
}

bool CZR_ControlDropList::Destroy() {
    if (hitHandler) {
        tb::RemoveEventHandler(hitHandler);
        hitHandler = nullptr;
    }
    if (menu) {
        // The pop-up is detached from the menu before disposal so it never keeps a disposed menu.
        if (tb::IsValidControlHandle(control))
            tb::SetControlData(control, tb::kControlEntireControl,
                               tb::kControlPopupButtonMenuRefTag, tb::MenuRef());
        tb::DisposeMenu(menu);
        menu = nullptr;
    }
    return CZR_Control::Destroy();
}

bool CZR_ControlDropList::ReadMenu(tb::MenuRef* out) {
    tb::OSStatus status = tb::GetControlData(control, tb::kControlEntireControl,
                                             tb::kControlPopupButtonMenuRefTag, out);
    // A menu that reads back but is not valid counts as a failure, recorded as
    // errDataNotSupported.
    if (status == tb::noErr && !tb::IsValidMenu(*out))
        status = tb::errDataNotSupported;
    if (status != tb::noErr)
        lastError = status;
    return status == tb::noErr;
}

void CZR_ControlDropList::SetRange(int count) {
    tb::SetControl32BitMinimum(control, count > 0 ? 1 : 0);
    tb::SetControl32BitMaximum(control, count);
}

int CZR_ControlDropList::AddString(const char* text) {
    tb::MenuRef m;
    if (!ReadMenu(&m))
        return -1;
    tb::AppendMenuItemText(m, text ? text : "", 0, 0, nullptr);
    int count = tb::CountMenuItems(m);
    SetRange(count);
    return count;
}

int CZR_ControlDropList::AddStringFromStringId(int stringId) {
    return AddString(ZR_LocalizedOrEmpty(stringId).c_str());
}

int CZR_ControlDropList::AddSeparator() {
    tb::MenuRef m;
    if (!ReadMenu(&m))
        return -1;
    if (tb::AppendMenuItemText(m, "", tb::kMenuItemAttrSeparator, 0, nullptr) != tb::noErr)
        return -1;
    int count = tb::CountMenuItems(m);
    SetRange(count);
    return count;
}

int CZR_ControlDropList::InsertString(const char* text, int index) {
    tb::MenuRef m;
    if (!ReadMenu(&m))
        return -1;
    int clamped = std::clamp(index, 0, int(tb::CountMenuItems(m)));
    tb::InsertMenuItemText(m, text ? text : "", tb::MenuItemIndex(clamped), 0, 0, nullptr);
    SetRange(tb::CountMenuItems(m));
    return clamped;
}

int CZR_ControlDropList::InsertStringFromStringId(int stringId, int index) {
    return InsertString(ZR_LocalizedOrEmpty(stringId).c_str(), index);
}

int CZR_ControlDropList::DeleteString(int index) {
    tb::MenuRef m;
    if (!ReadMenu(&m))
        return -1;
    int count = tb::CountMenuItems(m);
    if (count > 0) {
        // The index is clamped to 0 through count - 1 and made 1-based: -1 deletes item 1, 7 with
        // three items deletes item 3; the remaining count is returned, not the index.
        int item = std::clamp(index, 0, count - 1) + 1;
        tb::DeleteMenuItem(m, tb::MenuItemIndex(item));
    }
    count = tb::CountMenuItems(m);
    SetRange(count);
    return count;
}

bool CZR_ControlDropList::DeleteLastString() {
    int count = GetCount();
    // An empty list is left unchanged, and the call always reports success.
    if (count > 0)
        DeleteString(count - 1);
    return true;
}

int CZR_ControlDropList::GetCount() {
    tb::MenuRef m;
    return ReadMenu(&m) ? tb::CountMenuItems(m) : 0;
}

bool CZR_ControlDropList::ResetContent() {
    tb::MenuRef m;
    if (!ReadMenu(&m))
        return false;
    // Item 1 is deleted once per item, since each deletion moves the rest up.
    for (int count = tb::CountMenuItems(m); count > 0; --count)
        tb::DeleteMenuItem(m, 1);
    SetRange(0);
    return true;
}

bool CZR_ControlDropList::SetCurSel(int index) {
    int count = GetCount();
    // A negative index selects item 1; larger values are pinned to the last item by the control's
    // maximum.
    int value = index < 0 ? 1 : std::min(index, count) + 1;
    tb::SetControl32BitValue(control, value);
    return true;
}

int CZR_ControlDropList::GetCurSel(char* text, bool wantText) {
    int index = tb::GetControl32BitValue(control) - 1;
    // An empty list has value 0, giving -1, and `text` is left untouched.
    if (index < 0)
        return -1;
    tb::MenuRef m;
    if (text && wantText && ReadMenu(&m)) {
        std::string item;
        tb::GetMenuItemText(m, tb::MenuItemIndex(index + 1), &item);
        // At most 255 bytes are copied and a NUL is written after them, so the caller's buffer
        // needs 256 bytes.
        size_t length = std::min(item.size(), kMaxItemText);
        std::memcpy(text, item.data(), length);
        text[length] = 0;
    }
    return index;
}

int CZR_ControlDropList::FindString(const char* text) {
    tb::MenuRef m;
    if (!text || !ReadMenu(&m))
        return -1;
    int count = tb::CountMenuItems(m);
    for (int i = 0; i < count; ++i) {
        std::string item;
        tb::GetMenuItemText(m, tb::MenuItemIndex(i + 1), &item);
        // Item text is cut to 255 bytes before the exact byte comparison, the same limit GetCurSel
        // copies.
        if (item.size() > kMaxItemText)
            item.resize(kMaxItemText);
        // Returns the first match, so with duplicate texts only the earliest index is found.
        if (item == text)
            return i;
    }
    return -1;
}

bool CZR_ControlDropList::SetCheckCurrent(bool on) {
    return tb::SetControlData(control, tb::kControlEntireControl,
                              tb::kControlPopupButtonCheckCurrentTag, on) == tb::noErr;
}
