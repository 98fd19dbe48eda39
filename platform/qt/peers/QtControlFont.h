#pragma once

// The font a control's peer shows its text in: the inherited font with the control's font style
// applied (the small system font, a size, bold, italic, underline).

#include "platform/toolbox/Types.h"

#include <QFont>

namespace zr::qt {

// Whether the control's style names a font, a size or a face at all.
bool HasControlFont(tb::ControlRef c);
QFont ControlFont(tb::ControlRef c, const QFont& inherited);

} // namespace zr::qt
