/*
 * Turns an edit text control into a one-key capture field. A key filter installed on the field
 * records each key's virtual code, selects the whole text, replaces it with the key's name and
 * blocks the keystroke from the text. A raw key-down handler on the control's event target also
 * records Return and keypad Enter, but leaves the event unhandled so it goes on. The control
 * reference holds the CZR_Control base pointer so the static filter can find the object, and the
 * destructor puts back the previous filter and clears that reference.
 */
#include "ui/ZR_ControlHotKeyEditBox.h"

#include "platform/toolbox/Input.h"
#include "ui/ZR_ControlEditBox.h"
#include "ui/ZR_ControlStaticText.h"
#include "ui/ZR_ControlText.h"
#include "ui/ZR_Dialog.h"
#include "ui/ZR_Font.h"
#include "ui/ZR_Keys.h"

namespace tb = zr::tb;

CZR_ControlHotKeyEditBox::~CZR_ControlHotKeyEditBox() {
    rawKeyHandler.Remove();
    // With an invalid handle nothing on the control can be restored, so removing the raw key
    // handler above is all that happens.
    if (!tb::IsValidControlHandle(control))
        return;
    // The field must never call into a destroyed object.
    if (filterInstalled)
        (void)tb::SetControlData(control, 0, tb::kControlEditTextKeyFilterTag, previousKeyFilter);
    // The reference is cleared only while it still names this object, so a reference set by
    // something else is left alone.
    if (tb::GetControlReference(control) ==
        reinterpret_cast<intptr_t>(static_cast<CZR_Control*>(this)))
        tb::SetControlReference(control, 0);
}

bool CZR_ControlHotKeyEditBox::Create(CZR_Dialog* parent, tb::OSType code, const tb::Rect* bounds,
                                      const char* title) {
    if (!parent || !bounds || !CZR_Control::Create(parent, code, bounds, title))
        return false;
    tb::ControlFontStyleRec style;
    style.flags = tb::kControlUseSizeMask;
    // Only the size flag is set, so 10 points is the only style value the field takes from this
    // record.
    style.size = 10;
    lastError = tb::CreateEditTextControl(*parent->GetWindowRef(), *bounds, title ? title : "",
                                          false, true, &style, &control);
    if (lastError != tb::noErr) {
        // Resetting the handle keeps later calls off a control that was never made.
        control = nullptr;
        return false;
    }
    (void)OnAttach();
    return FinishCreate(parent, code);
}

bool CZR_ControlHotKeyEditBox::OnAttach() {
    // KeyFilter reads this back as a CZR_Control pointer and dynamic_casts it, so the value stored
    // must be the base pointer, not the derived one.
    tb::SetControlReference(control, reinterpret_cast<intptr_t>(static_cast<CZR_Control*>(this)));
    // Only the first attach saves the field's filter: after that the field already holds
    // KeyFilter, and saving it would make the destructor restore this object's own filter.
    if (!filterInstalled) {
        tb::ControlKeyFilterProcPtr previous = nullptr;
        if (tb::GetControlData(control, 0, tb::kControlEditTextKeyFilterTag, &previous) ==
            tb::noErr)
            previousKeyFilter = previous;
    }
    const tb::ControlKeyFilterProcPtr own = &KeyFilter;
    if (tb::SetControlData(control, 0, tb::kControlEditTextKeyFilterTag, own) == tb::noErr)
        filterInstalled = true;
    static constexpr tb::EventTypeSpec kTypes[] = {{tb::kEventClassKeyboard, tb::kEventRawKeyDown}};
    (void)rawKeyHandler.Install(
        tb::GetControlEventTarget(control),
        [this](tb::EventHandlerCallRef, tb::EventRef event) {
            OnRawKeyDown(event);
            // Not handled, so Return or Enter still reaches the window after being recorded.
            return tb::eventNotHandledErr;
        },
        kTypes);
    return true;
}

tb::ControlKeyFilterResult CZR_ControlHotKeyEditBox::KeyFilter(tb::ControlRef c,
                                                               tb::SInt16* keyCode,
                                                               tb::SInt16* charCode,
                                                               tb::EventModifiers* modifiers) {
    auto* base = reinterpret_cast<CZR_Control*>(tb::GetControlReference(c));
    auto* box = dynamic_cast<CZR_ControlHotKeyEditBox*>(base);
    // A missing object, a control of another type or no key code lets the key through unchanged.
    if (!box || !keyCode)
        return tb::kControlKeyFilterPassKey;
    return box->FilterKey(keyCode, charCode, modifiers);
}

tb::ControlKeyFilterResult CZR_ControlHotKeyEditBox::FilterKey(tb::SInt16* keyCode, tb::SInt16*,
                                                               tb::EventModifiers*) {
    if (!keyCode)
        return tb::kControlKeyFilterPassKey;
    key = tb::UInt16(*keyCode);
    (void)SelectAll();
    ShowKeyName();
    // Blocking keeps the typed character out of the field, so the key name set just above is the
    // whole text.
    return tb::kControlKeyFilterBlockKey;
}

void CZR_ControlHotKeyEditBox::OnRawKeyDown(tb::EventRef event) {
    tb::UInt32 code = 0;
    if (tb::GetEventParameter(event, tb::kEventParamKeyCode, &code) != tb::noErr)
        return;
    // Only these two keys are taken here; every other key is recorded through FilterKey.
    if (code == tb::input::kVK_Return || code == tb::input::kVK_ANSI_KeypadEnter)
        SetKey(int(code));
}

void CZR_ControlHotKeyEditBox::SetKey(int keyCode) {
    // Only the low 16 bits are kept: for example, 0x10024 becomes 0x24.
    key = tb::UInt16(keyCode & 0xFFFF);
    ShowKeyName();
}

void CZR_ControlHotKeyEditBox::ShowKeyName() {
    char name[kZR_KeyNameSize] = {};
    ZR_GetKeyName(key, name);
    (void)SetText(name, true);
}

bool CZR_ControlHotKeyEditBox::SelectAll() {
    return SetSel(0, GetTextLength());
}

bool CZR_ControlHotKeyEditBox::SetText(const char* text, bool redraw) {
    return ZR_SetFieldText(control, text, redraw);
}

bool CZR_ControlHotKeyEditBox::SetTextPascal(const unsigned char* text, bool redraw) {
    return ZR_SetControlTextData(control, ZR_PascalText(text), redraw);
}

bool CZR_ControlHotKeyEditBox::ClearText(bool redraw) {
    return ZR_SetControlTextData(control, "", redraw);
}

int CZR_ControlHotKeyEditBox::GetText(char* buffer, int size) {
    return ZR_GetFieldText(control, buffer, size);
}

int CZR_ControlHotKeyEditBox::GetTextLength() {
    return ZR_GetFieldTextLength(control);
}

bool CZR_ControlHotKeyEditBox::SetSel(int start, int end) {
    return ZR_SetFieldSelection(control, start, end);
}

bool CZR_ControlHotKeyEditBox::GetSel(int* start, int* end) {
    return ZR_GetFieldSelection(control, start, end);
}

bool CZR_ControlHotKeyEditBox::SetFont(const CZR_Font* font) {
    return ZR_SetFieldFont(control, font);
}
