/*
 * Builds the font a control's peer draws with from the control's font style record. The font, size
 * and face are each applied over the inherited font only when their use-mask bit is set.
 * HasControlFont tells whether any of those three bits is set.
 */
#include "platform/qt/peers/QtControlFont.h"

#include "platform/toolbox/Controls.h"
#include "platform/toolbox/QuickDraw.h"

#include <algorithm>

namespace zr::qt {

namespace {

constexpr tb::SInt16 kFontMasks =
    tb::kControlUseFontMask | tb::kControlUseSizeMask | tb::kControlUseFaceMask;
// The small system font is to the system font as 11 points are to 13.
constexpr double kSmallScale = 11.0 / 13.0;

tb::ControlFontStyleRec StyleOf(tb::ControlRef c) {
    tb::ControlFontStyleRec style;
    tb::GetControlFontStyle(c, &style);
    return style;
}

} // namespace

bool HasControlFont(tb::ControlRef c) {
    return (StyleOf(c).flags & kFontMasks) != 0;
}

QFont ControlFont(tb::ControlRef c, const QFont& inherited) {
    const tb::ControlFontStyleRec style = StyleOf(c);
    QFont shown = inherited;
    // The small system font is the only font choice honoured. For example, an inherited 13-point
    // font becomes 11 points, and a 6-point font would give about 5.1 points, which is raised to
    // 6.
    if ((style.flags & tb::kControlUseFontMask) && style.font == tb::kControlFontSmallSystemFont &&
        inherited.pointSizeF() > 0)
        shown.setPointSizeF(std::max(6.0, inherited.pointSizeF() * kSmallScale));
    // An explicit size is applied after the scaling, so it replaces the scaled size.
    if ((style.flags & tb::kControlUseSizeMask) && style.size > 0)
        shown.setPointSize(style.size);
    if (style.flags & tb::kControlUseFaceMask) {
        shown.setBold(style.style & tb::bold);
        shown.setItalic(style.style & tb::italic);
        shown.setUnderline(style.style & tb::underline);
    }
    return shown;
}

} // namespace zr::qt
