#pragma once

// A combo box: a one-line field with a pop-up button of items at its right. Choosing an item puts
// its text into the field before the dialog hears the hit; the user may also type any text. Items
// are addressed by a 0-based index, the pop-up's value being index + 1; its minimum and maximum
// are 1 and the count while it has items, both 0 when empty. The field's code is the combo box's
// with 'e' as its first character ('cmbo' has the field 'embo').
//
// The list box: the same item operations on the menu of a nib pop-up it is attached to, read
// afresh on every call.

#include "ui/ZR_ControlEditBox.h"
#include "ui/ZR_HandlerHolder.h"

class CZR_ControlComboBox : public CZR_Control {
public:
    static constexpr int kPopupWidth = 32;

    ~CZR_ControlComboBox() override;

    // The field on the left, the pop-up with a menu of its own in the rightmost 32 pixels.
    bool Create(CZR_Dialog* parent, zr::tb::OSType id, const zr::tb::Rect* bounds,
                const char* title) override;
    // Binds the field (by the field's code and the combo box's number), the menu and the handler.
    bool OnAttach() override;
    bool AttachEdit(zr::tb::OSType signature);
    // Both parts, the handler and a menu of its own.
    bool Destroy() override;

    // Geometry and state act on both parts: the field's left, top and height, the pop-up's right.
    bool GetBounds(zr::tb::Rect* out) override;
    bool GetPosition(int* x, int* y) override;
    bool Move(int x, int y) override;
    int GetX() override;
    bool SetX(int x) override;
    int GetY() override;
    bool SetY(int y) override;
    bool GetSize(int* width, int* height) override;
    bool SetSize(int width, int height) override;
    int GetWidth() override;
    // The field takes the new width less the pop-up's, and the pop-up moves to its right.
    bool SetWidth(int width) override;
    int GetHeight() override;
    bool SetHeight(int height) override;
    bool Redraw() override;
    bool Enable(bool on) override;
    bool Disable() override;
    bool Show(bool on) override;
    bool Hide() override;

    int AddString(const char* text);
    int AddString(int stringId);
    int AddSeparator();
    int InsertString(const char* text, int index);
    int InsertString(int stringId, int index);
    int DeleteString(int index);
    bool ResetContent();
    int GetCount();
    int GetCurSel();
    bool SetCurSel(int index);
    bool SetCheckCurrent(bool on);

    bool SetText(const char* text, bool redraw);
    bool SetInt(int value, bool redraw);
    bool SetTextFormat(bool redraw, const char* format, ...) ZR_PRINTF_FORMAT(3, 4);
    bool SetFloat(double value, int width, int precision, bool redraw);
    bool ClearText(bool redraw);
    int GetText(char* buffer, int size);
    int GetInt();
    double GetFloat();

    // The work of the pop-up's hit handler: the chosen item's text into the field.
    bool OnSelect();

    CZR_ControlEditBox* GetEdit() { return &edit; }
    static zr::tb::OSType EditCode(zr::tb::OSType id) { return (id & 0x00FFFFFF) | 0x65000000; }

private:
    bool BindMenuAndHandler();
    void SetRange(int count);
    void CopyItemText(int item);

    CZR_ControlEditBox edit;
    zr::tb::MenuRef menu;
    zr::tb::MenuRef ownMenu; // made by Create; the pop-up only borrows it
    ZR_HandlerHolder hitHandler;
};

class CZR_ControlListBox : public CZR_Control {
public:
    bool AddString(const char* text);
    bool InsertString(const char* text, int index);
    bool DeleteString(int index);
    bool ResetContent();
    int GetCount();
    bool SetCurSel(int index);
    int GetCurSel();

private:
    bool ReadMenu(zr::tb::MenuRef* out);
    void SetRange(int count);
};
