/*
 * Implements a one-line text field over a toolbox edit-text control, plus free functions that read
 * and write any such field's text, selection and font. Create or OnAttach installs a static key
 * filter and registers the object in a map keyed by control id. For each character the filter
 * looks the box up there, runs the Enter action on Return, line feed or Enter, and asks
 * PassesFilter whether the key goes through. SetEnterCallback and SetNotifyDialog choose the Enter
 * action and also add a raw key handler so that Tab runs it too. Text setters end in
 * ZR_SetFieldText, and the number readers parse a length-limited copy of the text after a syntax
 * check.
 */
#include "ui/ZR_ControlEditBox.h"

#include "platform/toolbox/Input.h"
#include "ui/ZR_ControlStaticText.h"
#include "ui/ZR_ControlText.h"
#include "ui/ZR_Dialog.h"
#include "ui/ZR_Font.h"

#include <algorithm>
#include <cstdarg>
#include <strings.h>
#include <unordered_map>

namespace tb = zr::tb;

namespace {

constexpr size_t kNumberTextLimit = 255;

// The edit box of each field with our filter, so the filter never trusts a control reference
// that someone else may have set.
std::unordered_map<uint64_t, CZR_ControlEditBox*>& Boxes() {
    // A function-local static, so the map exists before any box uses it. Entries are added only
    // when the filter is installed, and the destructor erases an entry only if it still points at
    // that box.
    static std::unordered_map<uint64_t, CZR_ControlEditBox*> boxes;
    return boxes;
}

tb::ControlFontStyleRec TenPoint() {
    tb::ControlFontStyleRec style;
    style.flags = tb::kControlUseSizeMask;
    style.size = 10;
    return style;
}

bool IsDigit(tb::SInt16 ch) {
    return ch >= '0' && ch <= '9';
}

bool IsLetter(tb::SInt16 ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
}

bool IsEnterChar(tb::SInt16 ch) {
    return ch == 13 || ch == 10 || ch == 3;
}

// Left arrow, right arrow, backspace, delete.
bool IsEditingChar(tb::SInt16 ch) {
    return ch == 28 || ch == 29 || ch == 8 || ch == 127;
}

// Leading spaces, a sign, then a digit (or, for a decimal, a point and a digit).
bool StartsWithNumber(const std::string& text, bool decimal) {
    // Example: "  -42" finds '-' at 2, steps to '4' and answers true; "-.5" is true only when
    // decimal is set; "", "   " and "+" answer false.
    size_t i = text.find_first_not_of(" \t\n\r\f\v");
    if (i == std::string::npos)
        return false;
    if (text[i] == '+' || text[i] == '-')
        ++i;
    if (decimal && i < text.size() && text[i] == '.')
        ++i;
    return i < text.size() && text[i] >= '0' && text[i] <= '9';
}

} // namespace

CZR_ControlEditBox::~CZR_ControlEditBox() {
    // Removing the Tab handler first keeps its lambda, which captures this, from running during
    // teardown.
    rawKeyHandler.Remove();
    // The field must never call into a destroyed object.
    if (filterInstalled && tb::IsValidControlHandle(control))
        (void)tb::SetControlData(control, 0, tb::kControlEditTextKeyFilterTag, previousKeyFilter);
    // Another box may since have registered the same control id, so only an entry that still names
    // this box is erased.
    if (auto it = Boxes().find(control.Id()); it != Boxes().end() && it->second == this)
        Boxes().erase(it);
    Destroy();
}

bool CZR_ControlEditBox::Create(CZR_Dialog* parent, tb::OSType id_, const tb::Rect* bounds,
                                const char* text) {
    if (!CZR_Control::Create(parent, id_, bounds, text) || !parent || !bounds)
        return false;
    tb::ControlFontStyleRec style = TenPoint();
    // The field gets the given text, or an empty one, in 10-point size; on failure lastError keeps
    // the status.
    lastError = tb::CreateEditTextControl(*parent->GetWindowRef(), *bounds, text ? text : "", false,
                                          true, &style, &control);
    if (lastError != tb::noErr)
        return false;
    // OnAttach always answers true here, so a field whose filter could not be set is still
    // created, only unfiltered.
    OnAttach();
    return FinishCreate(parent, id_);
}

bool CZR_ControlEditBox::OnAttach() {
    tb::SetControlReference(control, reinterpret_cast<intptr_t>(static_cast<CZR_Control*>(this)));
    // The previous filter is read only on the first install, so attaching again does not record
    // this class's own KeyFilter as the one to restore.
    if (!filterInstalled) {
        tb::ControlKeyFilterProcPtr previous = nullptr;
        if (tb::GetControlData(control, 0, tb::kControlEditTextKeyFilterTag, &previous) ==
            tb::noErr)
            previousKeyFilter = previous;
    }
    tb::ControlKeyFilterProcPtr own = &KeyFilter;
    if (tb::SetControlData(control, 0, tb::kControlEditTextKeyFilterTag, own) == tb::noErr) {
        filterInstalled = true;
        // Registered only after the filter is in place; KeyFilter passes every key of a control it
        // finds no entry for.
        Boxes()[control.Id()] = this;
    }
    return true;
}

// Makes a bare field with the same 10-point style but no box object behind it, so it has no filter
// or Enter action.
bool CZR_ControlEditBox::CreateRef(tb::ControlRef* out, int x, int y, int width, int height,
                                   tb::WindowRef* window) {
    if (!out || !window)
        return false;
    tb::ControlFontStyleRec style = TenPoint();
    return tb::CreateEditTextControl(*window, tb::MakeRect(x, y, width, height), "", false, true,
                                     &style, out) == tb::noErr;
}

void CZR_ControlEditBox::SetRefText(const char* text, tb::ControlRef* control) {
    if (control)
        (void)ZR_SetControlTextData(*control, text ? text : "", false);
}

// ---- Enter action and filter ----

void CZR_ControlEditBox::SetEnterCallback(EnterCallback callback, void* user) {
    enterCallback = callback;
    enterUser = user;
    InstallTabHandler();
}

void CZR_ControlEditBox::SetNotifyDialog(CZR_Dialog* dialog) {
    notifyDialog = dialog;
    // Routes the Enter action to NotifyEnter with this box as user data, replacing any callback
    // set before.
    enterCallback = &NotifyEnter;
    enterUser = this;
    InstallTabHandler();
}

void CZR_ControlEditBox::NotifyEnter(CZR_ControlEditBox* box, void*) {
    if (box && box->notifyDialog)
        box->notifyDialog->OnControlChanged(tb::ControlRef(), box->control);
}

void CZR_ControlEditBox::RunEnter() {
    if (enterCallback)
        enterCallback(this, enterUser);
}

// Tab leaves the field as Return does; the key then goes on, so the focus still moves.
void CZR_ControlEditBox::InstallTabHandler() {
    // Installs at most once per box and not before the control exists; both Enter setters call it,
    // so Tab runs the Enter action only after one of them has been used.
    if (rawKeyHandler.IsInstalled() || !control)
        return;
    static const tb::EventTypeSpec kTypes[] = {{tb::kEventClassKeyboard, tb::kEventRawKeyDown}};
    (void)rawKeyHandler.Install(
        tb::GetControlEventTarget(control),
        [this](tb::EventHandlerCallRef, tb::EventRef event) {
            tb::UInt32 keyCode = 0;
            tb::GetEventParameter(event, tb::kEventParamKeyCode, &keyCode);
            if (keyCode == tb::input::kVK_Tab)
                RunEnter();
            // Answering not-handled lets the default handling still move the focus after the Enter
            // action has run.
            return tb::eventNotHandledErr;
        },
        kTypes);
}

tb::ControlKeyFilterResult CZR_ControlEditBox::KeyFilter(tb::ControlRef c, tb::SInt16*,
                                                         tb::SInt16* charCode,
                                                         tb::EventModifiers*) {
    auto it = Boxes().find(c.Id());
    // A control with no registered box, or a call with no character, is left to the field's normal
    // handling.
    if (it == Boxes().end() || !charCode)
        return tb::kControlKeyFilterPassKey;
    CZR_ControlEditBox* box = it->second;
    if (IsEnterChar(*charCode)) {
        box->RunEnter();
        // The callback may have destroyed the field.
        if (Boxes().find(c.Id()) == Boxes().end() || !box->acceptReturn)
            return tb::kControlKeyFilterBlockKey;
    }
    return box->PassesFilter(*charCode) ? tb::kControlKeyFilterPassKey
                                        : tb::kControlKeyFilterBlockKey;
}

bool CZR_ControlEditBox::PassesFilter(tb::SInt16 ch) {
    // Arrows, backspace and delete pass in every mode so that a restricted field can still be
    // edited.
    if (IsEditingChar(ch))
        return true;
    switch (filterMode) {
    case kZR_EditFilterLetters:
        return IsLetter(ch);
    case kZR_EditFilterSigned:
        return IsDigit(ch) || ch == '-';
    case kZR_EditFilterUnsigned:
        return IsDigit(ch);
    case kZR_EditFilterSignedDecimal:
        return IsDigit(ch) || ch == '-' || (ch == '.' && DecimalPointAllowed());
    case kZR_EditFilterDecimal:
        return IsDigit(ch) || (ch == '.' && DecimalPointAllowed());
    case kZR_EditFilterIdentifier: {
        if (IsLetter(ch) || ch == '_')
            return true;
        int start = 0;
        int end = 0;
        // If the selection cannot be read, start counts as 0, so digits are then blocked.
        if (!GetSel(&start, &end))
            start = 0;
        // Digits are refused only at offset 0: with the caret at 0 a typed "7" is blocked, at 3 it
        // passes. Only the selection start is consulted, not the text.
        return IsDigit(ch) && start != 0;
    }
    default:
        // kZR_EditFilterNone and any unlisted mode value accept every character.
        return true;
    }
}

// One '.' in the result: a point inside the selection will be replaced by the typed one.
bool CZR_ControlEditBox::DecimalPointAllowed() {
    std::string text = GetString();
    int start = 0;
    int end = 0;
    // With no range selected the typed character is inserted, so any '.' already present blocks
    // another.
    if (!GetSel(&start, &end) || start >= end)
        return text.find('.') == std::string::npos;
    for (size_t i = 0; i < text.size(); ++i) {
        // Example: in "1.5" with 1..3 selected, the point at 1 lies inside the range and a new '.'
        // is allowed; with 2..3 selected it lies outside and is blocked.
        if (text[i] == '.' && (int(i) < start || int(i) >= end))
            return false;
    }
    return true;
}

// ---- Text ----

bool ZR_SetFieldText(tb::ControlRef field, const char* text, bool redraw) {
    const std::string value = text ? text : "";
    // The CFString tag is tried first and the classic text tag only when that fails; false comes
    // back only when both fail.
    if (tb::SetControlData(field, 0, tb::kControlEditTextCFStringTag, value) != tb::noErr &&
        tb::SetControlData(field, 0, tb::kControlEditTextTextTag, value) != tb::noErr)
        return false;
    if (redraw)
        tb::Draw1Control(field);
    return true;
}

int ZR_GetFieldText(tb::ControlRef field, char* buffer, int size) {
    if (!buffer)
        return 0;
    return ZR_CopyTextCut(ZR_GetControlTextData(field), buffer, size);
}

int ZR_GetFieldTextLength(tb::ControlRef field) {
    return int(ZR_GetControlTextData(field).size());
}

bool ZR_SetFieldSelection(tb::ControlRef field, int start, int end) {
    // The selection fields are 16-bit, so offsets are pinned: -5 becomes 0 and 40000 becomes
    // 32767.
    const tb::ControlEditTextSelectionRec sel{tb::SInt16(std::clamp(start, 0, 0x7FFF)),
                                              tb::SInt16(std::clamp(end, 0, 0x7FFF))};
    return tb::SetControlData(field, 0, tb::kControlEditTextSelectionTag, sel) == tb::noErr;
}

bool ZR_GetFieldSelection(tb::ControlRef field, int* start, int* end) {
    tb::ControlEditTextSelectionRec sel;
    if (tb::GetControlData(field, 0, tb::kControlEditTextSelectionTag, &sel) != tb::noErr)
        return false;
    if (start)
        *start = sel.selStart;
    if (end)
        *end = sel.selEnd;
    return true;
}

bool ZR_SetFieldFont(tb::ControlRef field, const CZR_Font* font) {
    if (!font)
        return false;
    tb::ControlFontStyleRec style;
    // Only family and face are applied; the field keeps its current size.
    style.flags = tb::kControlUseFontMask | tb::kControlUseFaceMask;
    style.font = tb::SInt16(font->GetFamily());
    style.style = font->GetStyle();
    if (tb::SetControlFontStyle(field, style) != tb::noErr)
        return false;
    tb::Draw1Control(field);
    return true;
}

bool CZR_ControlEditBox::SetText(const char* text, bool redraw) {
    return ZR_SetFieldText(control, text, redraw);
}

bool CZR_ControlEditBox::SetTextPascal(const unsigned char* text, bool redraw) {
    return ZR_SetControlTextData(control, ZR_PascalText(text), redraw);
}

bool CZR_ControlEditBox::SetTextFromStringId(int stringId, bool redraw) {
    return SetText(ZR_LocalizedOrEmpty(stringId).c_str(), redraw);
}

bool CZR_ControlEditBox::ClearText(bool redraw) {
    return SetText("", redraw);
}

bool CZR_ControlEditBox::AppendText(const char* text, bool redraw) {
    // Reads the whole current text and writes back the concatenation, so each call is a full read
    // and a full write.
    return SetText((GetString() + (text ? text : "")).c_str(), redraw);
}

bool CZR_ControlEditBox::SetInt(int value, bool redraw) {
    return SetText(std::to_string(value).c_str(), redraw);
}

bool CZR_ControlEditBox::SetTextFormat(bool redraw, const char* format, ...) {
    if (!format)
        return false;
    std::string text;
    va_list args;
    va_start(args, format);
    bool formatted = zr::formatV(text, format, args);
    va_end(args);
    // A format that zr::formatV reports as failed leaves the field unchanged and answers false.
    return formatted && SetText(text.c_str(), redraw);
}

bool CZR_ControlEditBox::SetFloat(double value, int width, int precision, bool redraw) {
    return SetTextFormat(redraw, zr::floatFormat(width, precision).c_str(), value);
}

int CZR_ControlEditBox::GetText(char* buffer, int size) {
    return ZR_GetFieldText(control, buffer, size);
}

int CZR_ControlEditBox::GetTextLength() {
    return ZR_GetFieldTextLength(control);
}

std::unique_ptr<char[]> CZR_ControlEditBox::AllocText(int* length) {
    // One byte more than the length leaves room for the terminating NUL, so the whole text fits.
    int size = GetTextLength() + 1;
    auto buffer = std::make_unique<char[]>(size_t(size));
    int copied = GetText(buffer.get(), size);
    if (length)
        *length = copied;
    return buffer;
}

std::string CZR_ControlEditBox::GetString() {
    return ZR_GetControlTextData(control);
}

bool CZR_ControlEditBox::IsTrue() {
    // An exact, case-insensitive match: "TRUE" counts, while " true" and "true " do not.
    return strcasecmp(GetString().c_str(), "true") == 0;
}

// ---- Numbers ----

std::string CZR_ControlEditBox::NumberText() {
    std::string text = GetString();
    // Caps what the number parsers see at kNumberTextLimit bytes, cut where ZR_Utf8Prefix says.
    text.resize(ZR_Utf8Prefix(text, kNumberTextLimit));
    return text;
}

int CZR_ControlEditBox::GetInt() {
    int value = 0;
    return ReadInt(&value) ? value : 0;
}

double CZR_ControlEditBox::GetFloat() {
    double value = 0;
    return ReadDouble(&value) ? value : 0;
}

bool CZR_ControlEditBox::ReadInt(int* out) {
    std::string text = NumberText();
    // The syntax check turns text such as "abc" into a false answer instead of letting the parser
    // return 0 as if it had read a number.
    if (!StartsWithNumber(text, false))
        return false;
    int32_t value = ZR_StrToInt(text.c_str(), nullptr);
    if (out)
        *out = value;
    return true;
}

bool CZR_ControlEditBox::ReadDouble(double* out) {
    std::string text = NumberText();
    if (!StartsWithNumber(text, true))
        return false;
    double value = ZR_StrToDouble(text.c_str(), nullptr);
    if (out)
        *out = value;
    return true;
}

// ---- Selection, alignment, font ----

bool CZR_ControlEditBox::SetSel(int start, int end) {
    return ZR_SetFieldSelection(control, start, end);
}

bool CZR_ControlEditBox::SelectAll() {
    return SetSel(0, GetTextLength());
}

bool CZR_ControlEditBox::GetSel(int* start, int* end) {
    return ZR_GetFieldSelection(control, start, end);
}

bool CZR_ControlEditBox::SetAlignment(int alignment) {
    tb::TextAlignment current;
    if (tb::GetControlData(control, 0, tb::kControlEditTextTEHandleTag, &current) != tb::noErr)
        return false;
    tb::TextAlignment wanted = alignment == 0   ? tb::TextAlignment::Center
                               : alignment == 2 ? tb::TextAlignment::Right
                                                : tb::TextAlignment::Left;
    return tb::SetControlData(control, 0, tb::kControlEditTextTEHandleTag, wanted) == tb::noErr;
}

bool CZR_ControlEditBox::SetFont(const CZR_Font* font) {
    return ZR_SetFieldFont(control, font);
}
