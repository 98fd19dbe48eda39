#pragma once

// The standard button family: push button, check box, radio button and group box. None handles
// its own clicks: a click reaches the owning dialog as OnCommand with the control's code, and the
// dialog reads the value through GetCheck. Values: 0 is off, anything else reads as on; the
// setters write exactly 1 or 0 and never notify. Titles are UTF-8; title getters and the group box
// keep at most 255 bytes, cut at a character boundary.

#include "ui/ZR_Control.h"
#include "ui/ZR_Icon.h"

// Push buttons and button-like value controls answer 17 for their layout height.
constexpr int kZR_ButtonLayoutHeight = 17;

class CZR_ControlButton : public CZR_Control {
public:
    ~CZR_ControlButton() override;

    bool Create(CZR_Dialog* parent, zr::tb::OSType id, const zr::tb::Rect* bounds,
                const char* title) override;
    bool CreateFromStringId(CZR_Dialog* parent, zr::tb::OSType id, const zr::tb::Rect* bounds,
                            int stringId) override;
    int GetLayoutHeight() override { return kZR_ButtonLayoutHeight; }
    static bool CreateRef(zr::tb::ControlRef* out, int x, int y, int width, int height,
                          const char* title, zr::tb::WindowRef* window);

    void Toggle(bool redraw);
    void SetCheck(bool on, bool redraw);
    bool GetCheck();

    bool SetText(const char* title, bool redraw);
    bool SetTextFromStringId(int stringId, bool redraw);
    // False (nothing written) unless the title and its NUL fit in fewer than *size bytes.
    bool GetText(char* buffer, int* size);

    // Shows the icon resource `resourceId` (creator 0: a temporary one) as the button's content.
    bool SetIcon(short resourceId, zr::tb::OSType creator);

private:
    ZR_IconHolder icon;
};

class CZR_ControlCheckBox : public CZR_Control {
public:
    bool Create(CZR_Dialog* parent, zr::tb::OSType id, const zr::tb::Rect* bounds,
                const char* title) override;
    static bool CreateRef(zr::tb::ControlRef* out, int x, int y, int width, int height,
                          const char* title, zr::tb::WindowRef* window);

    void Toggle(bool redraw);
    void SetCheck(bool on, bool redraw);
    void Uncheck(bool redraw);
    bool GetCheck();
    bool SetText(const char* title, bool redraw);
};

class CZR_ControlRadioButton : public CZR_Control {
public:
    ~CZR_ControlRadioButton() override;

    bool Create(CZR_Dialog* parent, zr::tb::OSType id, const zr::tb::Rect* bounds,
                const char* title) override;
    static bool CreateRef(zr::tb::ControlRef* out, int x, int y, int width, int height,
                          const char* title, zr::tb::WindowRef* window);

    bool SetCheck(bool on, bool redraw);
    bool Uncheck(bool redraw);
    bool GetCheck();
    bool SetText(const char* title, bool redraw);
    bool SetIcon(short resourceId, zr::tb::OSType creator);

private:
    ZR_IconHolder icon;
};

class CZR_ControlGroupBox : public CZR_Control {
public:
    bool Create(CZR_Dialog* parent, zr::tb::OSType id, const zr::tb::Rect* bounds,
                const char* title) override;

    bool SetText(const char* title, bool redraw);
    bool SetTextPascal(const unsigned char* title, bool redraw);
    // Copies the title (at most 255 bytes and a NUL: the caller gives 256 bytes).
    bool GetText(char* buffer, int* length);
};
