/*
 * Places a text object over a user pane and drives it through the toolbox text API. Create makes
 * the pane, builds the text object on the pane's bounds, fills it, then locks it read-only;
 * OnAttach builds the same object over a pane already in a nib window. Text goes in as UTF-16
 * through SetUnicode, which lifts read-only around each write. Hide parks the frame off view, and
 * Show puts it back at the stored frame.
 */
#include "ui/ZR_ControlTextBox.h"

#include "foundation/ZR_CFString.h"
#include "foundation/ZR_String.h"
#include "platform/cf/CFString.h"
#include "ui/ZR_Dialog.h"

#include <vector>

namespace tb = zr::tb;

namespace {

constexpr tb::UInt32 kTextBoxFeatures = 1438;
constexpr tb::TXNFrameOptions kTextBoxOptions = tb::kTXNWantVScrollBarMask |
                                                tb::kTXNAlwaysWrapAtViewEdgeMask |
                                                tb::kTXNDontDrawCaretWhenInactiveMask;
// Moving the frame here rather than deleting the object keeps the text while the box is hidden.
const tb::Rect kOffView = {-1000, -1000, 0, 0};

// UTF-16 of a text in the framework's string encoding; empty when it does not convert.
std::u16string Utf16Of(const char* text) {
    CZR_CFString string(text ? text : "");
    if (!string.string)
        return {};
    // Sized from the string's UTF-16 length so CFStringGetCharacters fills every unit.
    std::vector<UniChar> units(size_t(CFStringGetLength(string.string)));
    CFStringGetCharacters(string.string, CFRangeMake(0, CFIndex(units.size())), units.data());
    return std::u16string(units.begin(), units.end());
}

} // namespace

CZR_ControlTextBox::~CZR_ControlTextBox() {
    DisposeTextObject();
}

void CZR_ControlTextBox::DisposeTextObject() {
    tb::TXNDeleteObject(textObject);
    // Nulled so that no later call uses the deleted object.
    textObject = nullptr;
}

bool CZR_ControlTextBox::Create(CZR_Dialog* parent, tb::OSType code, const tb::Rect* bounds,
                                const char* text) {
    if (!parent || !bounds || !CZR_Control::Create(parent, code, bounds, text))
        return false;
    const tb::OSStatus status =
        tb::CreateUserPaneControl(*parent->GetWindowRef(), *bounds, kTextBoxFeatures, &control);
    if (status != tb::noErr) {
        lastError = status;
        control = nullptr;
        return false;
    }
    if (!CreateTextObject())
        return false;
    (void)SetText(text, true);
    tb::TXNDraw(textObject);
    // Read-only is applied only after the first SetText. The flag is set so that later SetUnicode
    // calls lift it and then restore it.
    readOnly = true;
    (void)tb::TXNSetReadOnly(textObject, true);
    return FinishCreate(parent, code);
}

bool CZR_ControlTextBox::OnAttach() {
    tb::SetControlReference(control, reinterpret_cast<intptr_t>(this));
    return CreateTextObject();
}

bool CZR_ControlTextBox::CreateTextObject() {
    // An earlier object is deleted first, so a second call rebuilds the object rather than adding
    // another. The frame is read from the pane's bounds now, and Show later returns the text to
    // it.
    DisposeTextObject();
    tb::GetControlBounds(control, &frame);
    if (tb::TXNNewObject(tb::GetControlOwner(control), frame, kTextBoxOptions, &textObject,
                         &frameId) != tb::noErr)
        return false;
    (void)tb::TXNSetBackground(textObject, tb::RGBColor{65535, 65535, 65535});
    (void)tb::TXNSetMargins(textObject, tb::TXNMargins{2, 3, 2, 1});
    // Activated and focused together, so the text and its scroll bar respond without a separate
    // activation.
    tb::TXNActivate(textObject, true);
    tb::TXNFocus(textObject, true);
    return true;
}

bool CZR_ControlTextBox::Show(bool on) {
    (void)tb::TXNSetFrameBounds(textObject, on ? frame : kOffView);
    if (on)
        tb::TXNDraw(textObject);
    return CZR_Control::Show(on);
}

bool CZR_ControlTextBox::Hide() {
    (void)tb::TXNSetFrameBounds(textObject, kOffView);
    return CZR_Control::Hide();
}

bool CZR_ControlTextBox::SetText(const char* text, bool redraw) {
    return SetUnicode(Utf16Of(text), redraw);
}

bool CZR_ControlTextBox::SetTextFromStringId(int stringId, bool redraw) {
    const CZR_String text(stringId);
    return SetText(text.GetString(), redraw);
}

// Reads the whole current text and writes it back with the addition, so the view returns to the
// beginning, as it does with SetText.
bool CZR_ControlTextBox::AppendText(const char* text, bool redraw) {
    std::u16string current;
    (void)tb::TXNGetData(textObject, &current);
    return SetUnicode(current + Utf16Of(text), redraw);
}

bool CZR_ControlTextBox::SetUnicode(const std::u16string& text, bool redraw) {
    // Read-only is lifted around the write so that it does not block the write. The caret is then
    // placed at 0 and scrolled into view.
    if (readOnly)
        (void)tb::TXNSetReadOnly(textObject, false);
    (void)tb::TXNSetData(textObject, text);
    (void)tb::TXNSetSelection(textObject, 0, 0);
    tb::TXNShowSelection(textObject);
    if (readOnly)
        (void)tb::TXNSetReadOnly(textObject, true);
    if (redraw) {
        // Both draws are needed: the text object paints the text, and Draw1Control paints the
        // pane.
        tb::TXNDraw(textObject);
        (void)tb::Draw1Control(control);
    }
    return true;
}

bool CZR_ControlTextBox::SetReadOnly(bool on) {
    // Keeps the flag in step with the object, so SetUnicode restores the chosen state.
    readOnly = on;
    return tb::TXNSetReadOnly(textObject, on) == tb::noErr;
}
