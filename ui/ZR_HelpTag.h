#pragma once

// Help tags: the tooltip shown when the pointer rests on a control, from a text in the framework
// string encoding or from a localized string number.

#include "platform/toolbox/Controls.h"

class CZR_HelpTag {
public:
    // False for a null text, one that does not convert, or a control the toolbox does not know.
    [[nodiscard]] static bool SetText(zr::tb::ControlRef control, const char* text);
    // False, and the control's tag left as it was, when the number has no localized text.
    [[nodiscard]] static bool SetTextFromStringId(zr::tb::ControlRef control, int stringId);
};
