/*
 * Makes a static text control shown as a link whose mouse-down handler opens the stored URL.
 * Create builds the control with a 10 point font, FinishCreate attaches it, and OnAttach then
 * applies the link style and installs the handler; the destructor removes the handler before
 * destroying the control.
 */
#include "ui/ZR_ControlUrl.h"

#include "platform/net/Browser.h"
#include "platform/toolbox/QuickDraw.h"
#include "ui/ZR_ControlStaticText.h"
#include "ui/ZR_ControlText.h"
#include "ui/ZR_Dialog.h"

namespace tb = zr::tb;

zr::tb::ControlFontStyleRec ZR_LinkStyle() {
    tb::ControlFontStyleRec style;
    style.flags = tb::kControlUseFaceMask | tb::kControlUseForeColorMask;
    style.style = tb::underline;
    style.foreColor = tb::RGBColor{0xFFFF, 0, 0xFFFF};
    // Only the face and fore colour masks are set, so the back colour is not applied.
    style.backColor = style.foreColor;
    return style;
}

CZR_ControlUrl::~CZR_ControlUrl() {
    mouseHandler.Remove();
    Destroy();
}

bool CZR_ControlUrl::Create(CZR_Dialog* parent, tb::OSType id_, const tb::Rect* bounds,
                            const char* title) {
    // The base Create runs first; a null parent or bounds fails after it.
    if (!CZR_Control::Create(parent, id_, bounds, title) || !parent || !bounds)
        return false;
    tb::ControlFontStyleRec style;
    style.flags = tb::kControlUseSizeMask;
    style.size = 10;
    if (tb::CreateStaticTextControl(*parent->GetWindowRef(), *bounds, title ? title : "", &style,
                                    &control) != tb::noErr)
        return false;
    // After FinishCreate, whose small system font would replace the link style.
    return FinishCreate(parent, id_) && OnAttach();
}

bool CZR_ControlUrl::OnAttach() {
    (void)tb::SetControlFontStyle(control, ZR_LinkStyle());
    static const tb::EventTypeSpec kTypes[] = {{tb::kEventClassMouse, tb::kEventMouseDown}};
    // The handler captures this, so it must be removed before the object dies, which the
    // destructor does first.
    return mouseHandler.Install(
        tb::GetControlEventTarget(control),
        [this](tb::EventHandlerCallRef next, tb::EventRef event) {
            (void)OpenURL();
            return tb::CallNextEventHandler(next, event);
        },
        kTypes);
}

bool CZR_ControlUrl::SetURL(const char* newUrl) {
    if (!newUrl)
        return false;
    url = newUrl;
    return true;
}

bool CZR_ControlUrl::OpenURL() {
    return zr::net::OpenUrlInBrowser(url);
}

bool CZR_ControlUrl::SetText(const char* text, bool redraw) {
    return ZR_SetControlTextData(control, text ? text : "", redraw);
}

bool CZR_ControlUrl::SetTextPascal(const unsigned char* text, bool redraw) {
    return ZR_SetControlTextData(control, ZR_PascalText(text), redraw);
}

bool CZR_ControlUrl::GetText(char* buffer, int* size) {
    std::string text;
    if (!buffer || !size ||
        tb::GetControlData(control, 0, tb::kControlStaticTextTextTag, &text) != tb::noErr)
        return false;
    *size = ZR_CopyTextCut(text, buffer, *size);
    return true;
}
