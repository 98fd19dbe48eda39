/*
 * Creates and updates static text controls, and provides the text-tag and localized-string helpers
 * that the other text controls share. Every creator uses a 10-point style. Every setter ends in
 * ZR_SetControlTextData, which writes the whole text and redraws on request.
 */
#include "ui/ZR_ControlStaticText.h"

#include "foundation/ZR_CFString.h"
#include "ui/ZR_ControlText.h"
#include "ui/ZR_Dialog.h"

#include <cstdarg>

namespace tb = zr::tb;

namespace {

// Only the size flag is set, so the control keeps its default font and face and takes only the
// size, 10.
tb::ControlFontStyleRec TenPoint() {
    tb::ControlFontStyleRec style;
    style.flags = tb::kControlUseSizeMask;
    style.size = 10;
    return style;
}

} // namespace

// When the control rejects the data, the method answers false and draws nothing.
bool ZR_SetControlTextData(tb::ControlRef control, const std::string& text, bool redraw) {
    if (tb::SetControlData(control, 0, tb::kControlStaticTextTextTag, text) != tb::noErr)
        return false;
    if (redraw)
        tb::Draw1Control(control);
    return true;
}

std::string ZR_GetControlTextData(tb::ControlRef control) {
    std::string text;
    if (tb::GetControlData(control, 0, tb::kControlEditTextTextTag, &text) != tb::noErr)
        return {};
    return text;
}

// First looks the number up as a CF string, then converts it to bytes. A failed lookup or a null
// conversion both give an empty string, never a null pointer.
std::string ZR_LocalizedOrEmpty(int stringId) {
    CZR_CFString text;
    if (!text.LoadString(stringId))
        return {};
    CZR_String bytes;
    bytes.SetCFString(text.string);
    return bytes.GetString() ? bytes.GetString() : "";
}

bool CZR_ControlStaticText::Create(CZR_Dialog* parent, tb::OSType id_, const tb::Rect* bounds,
                                   const char* text) {
    if (!CZR_Control::Create(parent, id_, bounds, text) || !parent || !bounds)
        return false;
    tb::ControlFontStyleRec style = TenPoint();
    if (tb::CreateStaticTextControl(*parent->GetWindowRef(), *bounds, text ? text : "", &style,
                                    &control) != tb::noErr)
        return false;
    return FinishCreate(parent, id_);
}

bool CZR_ControlStaticText::CreateFromStringId(CZR_Dialog* parent, tb::OSType id_,
                                               const tb::Rect* bounds, int stringId) {
    // The temporary string lives until the end of the full expression, so its c_str stays valid
    // for the whole of Create.
    return Create(parent, id_, bounds, ZR_LocalizedOrEmpty(stringId).c_str());
}

// Makes a bare toolbox control, with no wrapping object and no FinishCreate. A null text becomes
// empty.
bool CZR_ControlStaticText::CreateRef(tb::ControlRef* out, int x, int y, int width, int height,
                                      const char* text, tb::WindowRef* window) {
    if (!out || !window)
        return false;
    tb::ControlFontStyleRec style = TenPoint();
    return tb::CreateStaticTextControl(*window, tb::MakeRect(x, y, width, height), text ? text : "",
                                       &style, out) == tb::noErr;
}

bool CZR_ControlStaticText::SetText(const char* text, bool redraw) {
    return ZR_SetControlTextData(control, text ? text : "", redraw);
}

// The first byte gives the length, so at most 255 bytes are taken.
bool CZR_ControlStaticText::SetTextPascal(const unsigned char* text, bool redraw) {
    return ZR_SetControlTextData(control, ZR_PascalText(text), redraw);
}

bool CZR_ControlStaticText::SetTextFromStringId(int stringId, bool redraw) {
    return SetText(ZR_LocalizedOrEmpty(stringId).c_str(), redraw);
}

bool CZR_ControlStaticText::ClearText(bool redraw) {
    return SetText("", redraw);
}

// Formats into a std::string with the caller's arguments. A failed format leaves the control
// unchanged.
bool CZR_ControlStaticText::SetTextFormat(bool redraw, const char* format, ...) {
    if (!format)
        return false;
    std::string text;
    va_list args;
    va_start(args, format);
    bool formatted = zr::formatV(text, format, args);
    va_end(args);
    return formatted && SetText(text.c_str(), redraw);
}

bool CZR_ControlStaticText::SetInt(int value, bool redraw) {
    return SetText(std::to_string(value).c_str(), redraw);
}

// Example: width 6, precision 2, value 3.14159 gives "%6.2f" and the text "  3.14".
bool CZR_ControlStaticText::SetFloat(double value, int width, int precision, bool redraw) {
    return SetTextFormat(redraw, zr::floatFormat(width, precision).c_str(), value);
}

// *size is the capacity on entry and the copied byte count on exit. The text "héllo" with size 3
// copies only "h", because 2 bytes would split é, and sets *size to 1.
bool CZR_ControlStaticText::GetText(char* buffer, int* size) {
    std::string text;
    if (!buffer || !size ||
        tb::GetControlData(control, 0, tb::kControlStaticTextTextTag, &text) != tb::noErr)
        return false;
    *size = ZR_CopyTextCut(text, buffer, *size);
    return true;
}
