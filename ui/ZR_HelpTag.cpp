/*
 * Both setters wrap their input in a CFString and pass it to the toolbox as UTF-8; they answer
 * true only when the toolbox reports noErr.
 */
#include "ui/ZR_HelpTag.h"

#include "foundation/ZR_CFString.h"

namespace tb = zr::tb;

namespace {

// The toolbox keeps help text as UTF-8.
bool SetHelp(tb::ControlRef control, const CZR_CFString& text) {
    // A wrapper with no string fails here, before the toolbox is called.
    return text.string && tb::SetControlHelpText(
                              control, text.ToStringEncoded(kCFStringEncodingUTF8)) == tb::noErr;
}

} // namespace

bool CZR_HelpTag::SetText(tb::ControlRef control, const char* text) {
    return text && SetHelp(control, CZR_CFString(text));
}

bool CZR_HelpTag::SetTextFromStringId(tb::ControlRef control, int stringId) {
    CZR_CFString text;
    return text.LoadString(stringId) && SetHelp(control, text);
}
