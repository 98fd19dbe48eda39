/*
 * A push button whose title shows a font's family, style and size, and which changes that font
 * through either the shared font panel or a modal font dialog. OnAttach installs one handler on
 * the control for hits, commands and font events. A hit calls OnClick, which either sends a
 * show-font-panel command back to the control or runs the dialog. The static panelOwner records
 * which button last showed the panel, and font selections go to that button, which updates its
 * title and calls its change callback.
 */
#include "ui/ZR_ControlFontButton.h"

#include "foundation/ZR_System.h"
#include "platform/toolbox/FontPanel.h"
#include "ui/ZR_CarbonFunctions.h"
#include "ui/ZR_ControlText.h"
#include "ui/ZR_Dialog.h"
#include "ui/ZR_FontDialog.h"

#include <string>

namespace tb = zr::tb;

namespace {

constexpr int kTitleSize = 256;

bool UsesFontPanel() {
    // Both the system-version test and the ZR_GetUseFontPanel setting must hold; otherwise clicks
    // use the modal dialog.
    return ZR_GetSystemVersion() > 0x101F && ZR_GetUseFontPanel();
}

template <class T> bool ReadShort(tb::EventRef event, tb::EventParamName name, T* out) {
    return tb::GetEventParameter(event, name, out) == tb::noErr;
}

} // namespace

CZR_ControlFontButton* CZR_ControlFontButton::panelOwner = nullptr;

CZR_ControlFontButton::~CZR_ControlFontButton() {
    CloseFontPanel();
    handler.Remove();
}

bool CZR_ControlFontButton::Create(CZR_Dialog* parent, tb::OSType id_, const tb::Rect* bounds,
                                   const char* title) {
    return CZR_ControlButton::Create(parent, id_, bounds, title) && OnAttach();
}

bool CZR_ControlFontButton::OnAttach() {
    static const tb::EventTypeSpec kTypes[] = {
        {tb::kEventClassControl, tb::kEventControlHit},
        {tb::kEventClassCommand, tb::kEventCommandProcess},
        {tb::kEventClassFont, tb::kEventFontPanelClosed},
        {tb::kEventClassFont, tb::kEventFontSelection},
    };
    if (!handler.Install(
            tb::GetControlEventTarget(control),
            [this](tb::EventHandlerCallRef next, tb::EventRef event) {
                return OnEvent(next, event);
            },
            kTypes))
        return false;
    UpdateTitle();
    return true;
}

bool CZR_ControlFontButton::UpdateTitle() {
    char style[kZR_FontStyleNameSize];
    font.GetStyleName(style);
    const std::string title = std::string(font.GetFamilyName()) + " " + style + " " +
                              std::to_string(font.GetSize()) + " pt";
    // The title is cut to at most kTitleSize - 1, that is 255, bytes before it is set.
    return SetText(title.substr(0, ZR_Utf8Prefix(title, kTitleSize - 1)).c_str(), true);
}

tb::OSStatus CZR_ControlFontButton::OnEvent(tb::EventHandlerCallRef next, tb::EventRef event) {
    // With the panel disabled every event passes unhandled, the control hit included, so OnClick
    // never runs and the button acts as a plain push button.
    if (!panelEnabled)
        return tb::eventNotHandledErr;
    switch (tb::GetEventClass(event)) {
    case tb::kEventClassCommand: {
        tb::HICommand command;
        if (tb::GetEventKind(event) != tb::kEventCommandProcess ||
            tb::GetEventParameter(event, tb::kEventParamDirectObject, &command) != tb::noErr ||
            command.commandID != kZR_CommandShowFontPanel)
            return tb::CallNextEventHandler(next, event);
        const tb::OSStatus status = ZR_FPShowHideFontPanel();
        // The owner is set after the toggle: showing the panel makes this button the owner, and
        // hiding it clears the owner for every button.
        panelOwner = ZR_FPIsFontPanelVisible() ? this : nullptr;
        if (panelOwner)
            TellPanel();
        return status;
    }
    case tb::kEventClassFont:
        // The selection goes to the panel owner, which may be a different button from the one
        // receiving the event; other font events pass on untouched.
        if (tb::GetEventKind(event) == tb::kEventFontSelection && panelOwner)
            panelOwner->OnFontChanged(event);
        return tb::eventNotHandledErr;
    default:
        OnClick();
        // The hit is passed on after OnClick so that the owner still receives the control hit.
        return tb::CallNextEventHandler(next, event);
    }
}

void CZR_ControlFontButton::OnClick() {
    if (UsesFontPanel()) {
        tb::HICommand command;
        command.commandID = kZR_CommandShowFontPanel;
        tb::Event event = tb::CreateEvent(tb::kEventClassCommand, tb::kEventCommandProcess);
        event.Set(tb::kEventParamDirectObject, command);
        (void)tb::SendEventToEventTarget(&event, tb::GetControlEventTarget(control));
        return;
    }
    CZR_FontDialog dialog;
    tb::Rect frame;
    // dialogFrame holds x, y, width, height; the default 400, 400, 500, 320 gives a rectangle from
    // (400, 400) to (900, 720).
    tb::SetRect(&frame, dialogFrame[0], dialogFrame[1], dialogFrame[0] + dialogFrame[2],
                dialogFrame[1] + dialogFrame[3]);
    if (dialog.DoModal(&font, tb::GetControlOwner(control), &frame) == int(tb::FourCC("ok  ")))
        UpdateTitle();
    // The frame is kept whether or not the dialog was confirmed, so the dialog reopens where it
    // was left.
    const CZR_FontDialog::Frame& last = dialog.GetFrame();
    dialogFrame[0] = last.x;
    dialogFrame[1] = last.y;
    dialogFrame[2] = last.width;
    dialogFrame[3] = last.height;
}

bool CZR_ControlFontButton::OnFontChanged(tb::EventRef event) {
    tb::FMFontFamily family = 0;
    tb::FMFontStyle style = 0;
    int16_t size = 0;
    // Family, style and size are each applied only when the event carries them; missing ones keep
    // their old values.
    if (ReadShort(event, tb::kEventParamFMFontFamily, &family))
        font.SetFamily(family);
    if (ReadShort(event, tb::kEventParamFMFontStyle, &style))
        font.SetStyle(style);
    if (ReadShort(event, tb::kEventParamFMFontSize, &size))
        font.SetSize(size);
    UpdateTitle();
    if (changeCallback)
        changeCallback(&font, changeUserData);
    return true;
}

void CZR_ControlFontButton::SetFont(const CZR_Font* newFont, bool redraw) {
    if (newFont) {
        font.Assign(*newFont);
        UpdateTitle();
    }
    if (UsesFontPanel())
        TellPanel();
    if (redraw)
        tb::Draw1Control(control);
}

// Hands the panel this button's font, and this button as the one its choices go to.
void CZR_ControlFontButton::TellPanel() {
    tb::FMFont id = 0;
    if (tb::FMGetFontFromFontFamilyInstance(tb::FMFontFamily(font.GetFamily()),
                                            tb::FMFontStyle(font.GetStyle() & 0xFF), &id,
                                            nullptr) != tb::noErr)
        return;
    ZR_FontPanelStyle style;
    style.font = id;
    // The size is passed in 16.16 fixed point: 12 pt becomes 0x000C0000.
    style.size = uint32_t(font.GetSize()) << 16;
    (void)ZR_SetFontInfoForSelection(kZR_FontSelectionStyleType, 1, &style,
                                     tb::GetControlEventTarget(control));
}

void CZR_ControlFontButton::GetDialogFrame(int* x, int* y, int* width, int* height) const {
    if (x)
        *x = dialogFrame[0];
    if (y)
        *y = dialogFrame[1];
    if (width)
        *width = dialogFrame[2];
    if (height)
        *height = dialogFrame[3];
}

void CZR_ControlFontButton::CloseFontPanel() {
    if (panelOwner && ZR_FPIsFontPanelVisible())
        (void)ZR_FPShowHideFontPanel();
    panelOwner = nullptr;
}
