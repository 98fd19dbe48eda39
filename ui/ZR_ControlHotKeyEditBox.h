#pragma once

// A field that captures one key: whatever key is pressed while it has the focus, it keeps the
// key's virtual code and shows the key's name (by the keyboard layout) in place of its whole
// text; the keystroke never reaches the text. Return and keypad Enter are captured too and still
// go on to the window, where a default button may take them.

#include "ui/ZR_Control.h"
#include "ui/ZR_HandlerHolder.h"

class CZR_Font;

class CZR_ControlHotKeyEditBox : public CZR_Control {
public:
    ~CZR_ControlHotKeyEditBox() override;

    bool Create(CZR_Dialog* parent, zr::tb::OSType id, const zr::tb::Rect* bounds,
                const char* title) override;
    // Puts the field's own key filter in (the one it had comes back when the object goes) and
    // the handler that captures Return and Enter.
    bool OnAttach() override;
    int GetLayoutHeight() override { return kZR_ControlLayoutHeight; }

    void SetKey(int keyCode);
    // The captured virtual key code; 0 before any.
    int GetKey() const { return key; }
    zr::tb::ControlKeyFilterResult FilterKey(zr::tb::SInt16* keyCode, zr::tb::SInt16* charCode,
                                             zr::tb::EventModifiers* modifiers);
    void OnRawKeyDown(zr::tb::EventRef event);

    bool SelectAll();
    bool SetText(const char* text, bool redraw);
    bool SetTextPascal(const unsigned char* text, bool redraw);
    bool ClearText(bool redraw);
    // At most size - 1 bytes (whole characters) and a NUL; answers the count.
    int GetText(char* buffer, int size);
    int GetTextLength();
    bool SetSel(int start, int end);
    bool GetSel(int* start, int* end);
    bool SetFont(const CZR_Font* font);

private:
    static zr::tb::ControlKeyFilterResult KeyFilter(zr::tb::ControlRef c, zr::tb::SInt16* keyCode,
                                                    zr::tb::SInt16* charCode,
                                                    zr::tb::EventModifiers* modifiers);
    void ShowKeyName();

    zr::tb::ControlKeyFilterProcPtr previousKeyFilter = nullptr;
    bool filterInstalled = false;
    ZR_HandlerHolder rawKeyHandler;
    zr::tb::UInt16 key = 0;
};
