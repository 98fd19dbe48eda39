/*
 * Bevel buttons that show a colour as a painted swatch and open the system colour picker when
 * clicked. CreateBevel makes the control and calls OnAttach, which installs the hit handler and
 * paints the first swatch through SetColor. Each SetColor releases the old off-screen world,
 * paints a new one the size of the control and hands it to the button as its picture content. The
 * subclasses only change hooks: whether attaching redraws, whether hidden buttons draw, and what
 * happens around the picker.
 */
#include "ui/ZR_ControlColorButton.h"

#include "platform/toolbox/Services.h"
#include "ui/ZR_Dialog.h"

namespace tb = zr::tb;

namespace {

constexpr const char* kPickerPrompt = "Choose a color";

// Spreads each 8-bit channel of 0x00BBGGRR to 16 bits, red from the low byte: 0x00FF8000 gives red
// 0, green 0x80 * 257 = 0x8080, blue 0xFF * 257 = 0xFFFF.
tb::RGBColor Wide(tb::UInt32 colour) {
    return tb::RGBColor{uint16_t((colour & 0xFF) * 257), uint16_t(((colour >> 8) & 0xFF) * 257),
                        uint16_t(((colour >> 16) & 0xFF) * 257)};
}

// Inverse of Wide: 0x8080 / 257 = 0x80, so an 8-bit colour survives the round trip unchanged.
tb::UInt32 Packed(const tb::RGBColor& c) {
    return tb::UInt32(c.red / 257) | tb::UInt32(c.green / 257) << 8 |
           tb::UInt32(c.blue / 257) << 16;
}

void SetContent(tb::ControlRef control, tb::SInt16 type, tb::GWorldPtr picture) {
    tb::ControlButtonContentInfo content;
    content.contentType = type;
    content.picture = picture;
    (void)tb::SetControlData(control, tb::kControlPicturePart, tb::kControlBevelButtonContentTag,
                             content);
}

// A world the size of the control, filled with the colour.
tb::GWorldPtr PaintSwatch(tb::ControlRef control, tb::UInt32 colour) {
    tb::Rect bounds;
    if (tb::GetControlBounds(control, &bounds) != tb::noErr)
        return {};
    const tb::Rect r = tb::MakeRect(0, 0, bounds.Width(), bounds.Height());
    tb::GWorldPtr world;
    if (tb::NewGWorld(&world, 32, r) != tb::noErr)
        return {};
    // Drawing goes to the current port, so the world is made current for the erase and the
    // previous port is restored afterwards.
    const tb::GrafPtr saved = tb::QDSwapPort(world);
    tb::ClipRect(r);
    tb::RGBBackColor(Wide(colour));
    tb::EraseRect(r);
    tb::QDSwapPort(saved);
    return world;
}

void HideIfSet(tb::WindowRef w) {
    if (w)
        tb::HideWindow(w);
}

void ShowIfSet(tb::WindowRef w) {
    if (w)
        tb::ShowWindow(w);
}

} // namespace

// ---- Shared swatch button ----

CZR_ColorSwatchButton::~CZR_ColorSwatchButton() {
    // The handler goes first so no hit can reach OnHit during teardown; the swatch is released
    // while the control still exists, because ReleaseSwatch resets its content.
    hitHandler.Remove();
    ReleaseSwatch();
    Destroy();
}

bool CZR_ColorSwatchButton::CreateBevel(CZR_Dialog* parent, tb::OSType id_, const tb::Rect* bounds,
                                        const char* title) {
    if (!CZR_Control::Create(parent, id_, bounds, title) || !parent || !bounds)
        return false;
    lastError = tb::CreateBevelButtonControl(*parent->GetWindowRef(), *bounds, title ? title : "",
                                             nullptr, &control);
    if (lastError != tb::noErr)
        return false;
    (void)OnAttach();
    return FinishCreate(parent, id_);
}

bool CZR_ColorSwatchButton::OnAttach() {
    static const tb::EventTypeSpec kTypes[] = {{tb::kEventClassControl, tb::kEventControlHit}};
    if (!hitHandler.Install(
            tb::GetControlEventTarget(control),
            [this](tb::EventHandlerCallRef next, tb::EventRef event) { return OnHit(next, event); },
            kTypes))
        return false;
    // CZR_ControlColorButton answers false here, so its first swatch is set without drawing.
    SetColor(colour, RedrawsOnAttach());
    return true;
}

void CZR_ColorSwatchButton::SetColor(tb::UInt32 newColour, bool redraw) {
    colour = newColour;
    // The old world is detached from the button and freed before the new one is painted.
    ReleaseSwatch();
    swatch.Reset(PaintSwatch(control, colour));
    if (swatch)
        SetContent(control, tb::kControlContentPictHandle, swatch.Get());
    if (!redraw)
        return;
    // Only while both the owning window and the control are visible; CZR_ControlFillButton skips
    // this test.
    if (DrawsOnlyWhenShown() &&
        (!tb::IsWindowVisible(tb::GetControlOwner(control)) || !tb::IsControlVisible(control)))
        return;
    tb::Draw1Control(control);
}

void CZR_ColorSwatchButton::ReleaseSwatch() {
    if (!swatch)
        return;
    SetContent(control, tb::kControlContentTextOnly, tb::GWorldPtr());
    swatch.Reset();
}

tb::OSStatus CZR_ColorSwatchButton::OnHit(tb::EventHandlerCallRef next, tb::EventRef event) {
    // With the picker off, no picker opens and the hit is reported as not handled.
    if (!pickerEnabled)
        return tb::eventNotHandledErr;
    BeforePicker();
    tb::RGBColor chosen;
    // Cancelling the picker leaves the colour as it was; either way the hit is passed on below,
    // after any change.
    if (tb::GetColor(tb::Point{0, 0}, kPickerPrompt, Wide(colour), &chosen))
        SetColor(Packed(chosen), true);
    AfterPicker();
    return tb::CallNextEventHandler(next, event);
}

// ---- Colour button ----

bool CZR_ControlColorButton::Create(CZR_Dialog* parent, tb::OSType id_, const tb::Rect* bounds,
                                    const char* title) {
    return CreateBevel(parent, id_, bounds, title);
}

// ---- Colour button hiding windows ----

bool CZR_ControlColorButtonX::pickerBusy = false;
tb::WindowRef CZR_ControlColorButtonX::floatingWindowA;
tb::WindowRef CZR_ControlColorButtonX::floatingWindowB;

bool CZR_ControlColorButtonX::Create(CZR_Dialog* parent, tb::OSType id_, const tb::Rect* bounds,
                                     const char* title) {
    return CreateBevel(parent, id_, bounds, title);
}

void CZR_ControlColorButtonX::BeforePicker() {
    // Shared by every instance, so IsPickerBusy reports any open picker of this class; windows
    // left null are skipped.
    pickerBusy = true;
    HideIfSet(floatingWindowB);
    HideIfSet(floatingWindowA);
    HideIfSet(extraWindow);
    HideIfSet(tb::GetControlOwner(control));
}

void CZR_ControlColorButtonX::AfterPicker() {
    ShowIfSet(floatingWindowB);
    ShowIfSet(extraWindow);
    ShowIfSet(floatingWindowA);
    ShowIfSet(tb::GetControlOwner(control));
    pickerBusy = false;
}

// ---- Fill button ----

void CZR_ControlFillButton::SetGradient(const CZR_Gradient* source) {
    if (source)
        gradient.Assign(*source);
}
