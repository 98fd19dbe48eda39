#pragma once

// A pop-up button used as a choice list: text items addressed by a 0-based index, the current one
// being the control value - 1. The list keeps the control's minimum at 1 and its maximum at the
// item count while it has items, both at 0 when empty, so the value pins to the last item and an
// empty list selects nothing. A choice made by the user is a control hit, which the owning dialog
// receives as OnCommand with the list's code; the list fires no event of its own.

#include "ui/ZR_Control.h"

class CZR_ControlDropList : public CZR_Control {
public:
    CZR_ControlDropList() = default;
    ~CZR_ControlDropList() override;

    // A pop-up with a menu of its own in the dialog's window.
    bool Create(CZR_Dialog* parent, zr::tb::OSType id, const zr::tb::Rect* bounds,
                const char* title) override;
    bool OnAttach() override;
    bool Destroy() override;

    int AddString(const char* text);
    int AddStringFromStringId(int stringId);
    int AddSeparator();
    int InsertString(const char* text, int index);
    int InsertStringFromStringId(int stringId, int index);
    int DeleteString(int index);
    bool DeleteLastString();
    int GetCount();
    bool ResetContent();
    bool SetCurSel(int index);
    // With `text` and `wantText`, also copies the current item's text (at most 255 bytes and a
    // NUL: the caller gives 256 bytes); `text` stays as it was when the menu cannot be read.
    int GetCurSel(char* text, bool wantText);
    int GetCurSel() { return GetCurSel(nullptr, false); }
    int FindString(const char* text);
    bool SetCheckCurrent(bool on);

    zr::tb::MenuRef GetOwnMenu() const { return menu; }

private:
    bool ReadMenu(zr::tb::MenuRef* out);
    void SetRange(int count);

    zr::tb::MenuRef menu;
    zr::tb::EventHandlerRef hitHandler;
};
