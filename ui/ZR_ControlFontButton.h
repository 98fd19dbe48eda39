#pragma once

// A push button whose title names a font ("Alpha Regular 12 pt") and that lets the user pick
// another. While the font panel is in use (system version above 0x101F and ZR_GetUseFontPanel) a
// click shows or hides the panel, and each choice made in it updates the button that showed the
// panel and calls that button's change callback. Otherwise a click runs the font dialog where it
// was last left (first at 400, 400, 500 by 320) and, when confirmed, updates the title; the
// owner learns of it from the control hit that follows. While the panel is disabled the button is
// a plain push button. A button that goes hides the panel it showed.

#include "ui/ZR_ControlButton.h"
#include "ui/ZR_Font.h"
#include "ui/ZR_HandlerHolder.h"

class CZR_ControlFontButton : public CZR_ControlButton {
public:
    using ChangeCallback = void (*)(CZR_Font* font, void* user);

    explicit CZR_ControlFontButton(ChangeCallback callback = nullptr, void* user = nullptr)
        : changeCallback(callback), changeUserData(user) {}
    ~CZR_ControlFontButton() override;

    // The push button's creation, then OnAttach, so that a created button works as an attached one.
    bool Create(CZR_Dialog* parent, zr::tb::OSType id, const zr::tb::Rect* bounds,
                const char* title) override;
    bool OnAttach() override;
    bool UpdateTitle();
    void OnClick();
    bool OnFontChanged(zr::tb::EventRef event);
    void SetFont(const CZR_Font* newFont, bool redraw);
    CZR_Font* GetFont() { return &font; }
    void SetChangeCallback(ChangeCallback callback, void* user) {
        changeCallback = callback;
        changeUserData = user;
    }
    void SetPanelEnabled(bool on) { panelEnabled = on; }
    void DisablePanel() { panelEnabled = false; }
    bool IsPanelEnabled() const { return panelEnabled; }

    // Where the font dialog opens next: x, y, width, height.
    void GetDialogFrame(int* x, int* y, int* width, int* height) const;

    // Hides the panel when a button showed it, and forgets that button.
    static void CloseFontPanel();
    static CZR_ControlFontButton* GetPanelOwner() { return panelOwner; }

private:
    zr::tb::OSStatus OnEvent(zr::tb::EventHandlerCallRef next, zr::tb::EventRef event);
    void TellPanel();

    CZR_Font font;
    bool panelEnabled = true;
    ZR_HandlerHolder handler;
    int dialogFrame[4] = {400, 400, 500, 320};
    ChangeCallback changeCallback = nullptr;
    void* changeUserData = nullptr;

    static CZR_ControlFontButton* panelOwner;
};
