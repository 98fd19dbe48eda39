#pragma once

// A multi-line, scrolling view of Unicode text: a user pane whose rectangle a text object draws.
// Created text boxes are read-only for the user; the text setters change the text all the same.
// Hiding moves the text frame off view; showing puts it back at the rectangle of creation. The
// toolbox sends user panes no draw events, so the box paints its text when it changes or shows.

#include "platform/toolbox/TextObjects.h"
#include "ui/ZR_Control.h"

class CZR_ControlTextBox : public CZR_Control {
public:
    CZR_ControlTextBox() = default;
    // Removes the draw handler and disposes the text object before the pane goes.
    ~CZR_ControlTextBox() override;

    // A read-only box showing `text` (in the framework's string encoding).
    bool Create(CZR_Dialog* parent, zr::tb::OSType id, const zr::tb::Rect* bounds,
                const char* text) override;
    // For a user pane of a nib window: the text object over it, writable.
    bool OnAttach() override;
    bool CreateTextObject();
    bool Show(bool on) override;
    bool Hide() override;
    // Replaces the text and shows its beginning.
    bool SetText(const char* text, bool redraw);
    bool SetTextFromStringId(int stringId, bool redraw);
    bool AppendText(const char* text, bool redraw);
    bool SetReadOnly(bool on);

    zr::tb::TXNObject GetTextObject() const { return textObject; }
    const zr::tb::Rect& GetFrame() const { return frame; }

private:
    bool SetUnicode(const std::u16string& text, bool redraw);
    void DisposeTextObject();

    zr::tb::Rect frame;
    zr::tb::TXNObject textObject;
    zr::tb::TXNFrameID frameId = 0;
    bool readOnly = false;
};
