#pragma once

// Static text: a line or block of text that the user cannot edit, with setters that format
// numbers. Texts are UTF-8. Setters answer false when the control refuses the text (the old
// text stays) and never compare with the current text.

#include "foundation/ZR_String.h"
#include "ui/ZR_Control.h"

class CZR_ControlStaticText : public CZR_Control {
public:
    bool Create(CZR_Dialog* parent, zr::tb::OSType id, const zr::tb::Rect* bounds,
                const char* text) override;
    // A number without localized text gives an empty static text.
    bool CreateFromStringId(CZR_Dialog* parent, zr::tb::OSType id, const zr::tb::Rect* bounds,
                            int stringId) override;
    static bool CreateRef(zr::tb::ControlRef* out, int x, int y, int width, int height,
                          const char* text, zr::tb::WindowRef* window);

    bool SetText(const char* text, bool redraw);
    bool SetTextPascal(const unsigned char* text, bool redraw);
    bool SetTextFromStringId(int stringId, bool redraw);
    bool ClearText(bool redraw);
    bool SetTextFormat(bool redraw, const char* format, ...) ZR_PRINTF_FORMAT(3, 4);
    bool SetInt(int value, bool redraw);
    // "%<width>.<precision>f" with each part left out when 0 ("%f" for both).
    bool SetFloat(double value, int width, int precision, bool redraw);

    // At most *size - 1 bytes (whole characters) and a NUL; the count goes to *size.
    bool GetText(char* buffer, int* size);
};

// Shared by the text controls: the text set through the control's text tag.
bool ZR_SetControlTextData(zr::tb::ControlRef control, const std::string& text, bool redraw);
// The text read through the control's text tag; empty when the control gives none.
std::string ZR_GetControlTextData(zr::tb::ControlRef control);
// The localized text of a number; empty when the table lacks it.
std::string ZR_LocalizedOrEmpty(int stringId);
