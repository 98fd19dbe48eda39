#pragma once

// Colour buttons: a small bevel button showing a colour (0x00BBGGRR) as a swatch. A click opens
// the colour picker; when the user confirms, the button takes the new colour and redraws its
// swatch. Either way the click then goes on to the owning dialog as an ordinary control hit, so
// the dialog's OnCommand runs after the colour has changed and reads it with GetColor.
//
// - CZR_ControlColorButton: makes its first swatch without drawing it.
// - CZR_ControlColorButtonX: hides up to four windows while the picker is open.
// - CZR_ControlFillButton: also keeps a fill type and a gradient for its owner (it draws only the
//   flat colour); it has no creation of its own and is only attached to a nib control.

#include "ui/ZR_Control.h"
#include "ui/ZR_Draw.h"
#include "ui/ZR_Gradient.h"
#include "ui/ZR_HandlerHolder.h"

// What the three buttons share: the colour, the swatch picture and the hit handler, which is
// removed when the object goes even if an attached control lives on.
class CZR_ColorSwatchButton : public CZR_Control {
public:
    ~CZR_ColorSwatchButton() override;

    bool OnAttach() override;
    zr::tb::UInt32 GetColor() const { return colour; }
    // Replaces the swatch; a swatch that cannot be made leaves the button showing text only.
    void SetColor(zr::tb::UInt32 newColour, bool redraw);
    void ReleaseSwatch();
    void SetPickerEnabled(bool on) { pickerEnabled = on; }
    void DisablePicker() { pickerEnabled = false; }
    bool IsPickerEnabled() const { return pickerEnabled; }

protected:
    bool CreateBevel(CZR_Dialog* parent, zr::tb::OSType id, const zr::tb::Rect* bounds,
                     const char* title);
    virtual bool RedrawsOnAttach() const { return true; }
    // False: SetColor with redraw draws even when the window or the control is hidden.
    virtual bool DrawsOnlyWhenShown() const { return true; }
    virtual void BeforePicker() {}
    virtual void AfterPicker() {}

private:
    zr::tb::OSStatus OnHit(zr::tb::EventHandlerCallRef next, zr::tb::EventRef event);

    zr::tb::UInt32 colour = 0;
    bool pickerEnabled = true;
    ZR_GWorldHolder swatch;
    ZR_HandlerHolder hitHandler;
};

class CZR_ControlColorButton : public CZR_ColorSwatchButton {
public:
    bool Create(CZR_Dialog* parent, zr::tb::OSType id, const zr::tb::Rect* bounds,
                const char* title) override;

protected:
    bool RedrawsOnAttach() const override { return false; }
};

class CZR_ControlColorButtonX : public CZR_ColorSwatchButton {
public:
    bool Create(CZR_Dialog* parent, zr::tb::OSType id, const zr::tb::Rect* bounds,
                const char* title) override;

    // True while a picker of this class is open.
    static bool IsPickerBusy() { return pickerBusy; }

    // One more window to hide while the picker is open; nothing sets it in either program.
    zr::tb::WindowRef extraWindow;
    static zr::tb::WindowRef floatingWindowA;
    static zr::tb::WindowRef floatingWindowB;

protected:
    void BeforePicker() override;
    void AfterPicker() override;

private:
    static bool pickerBusy;
};

class CZR_ControlFillButton : public CZR_ColorSwatchButton {
public:
    void SetFillType(int type) { fillType = type; }
    int GetFillType() const { return fillType; }
    void SetGradient(const CZR_Gradient* source);
    const CZR_Gradient& GetGradient() const { return gradient; }

protected:
    bool DrawsOnlyWhenShown() const override { return false; }

private:
    int fillType = 2;
    CZR_Gradient gradient;
};
