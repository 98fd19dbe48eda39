#pragma once

// The image a button shows as its content (an icon of the icon layer or a recorded picture),
// for the button peers.

#include "platform/toolbox/Types.h"

#include <QIcon>

namespace zr::qt {

// A null icon when the control shows text only or its image is gone.
QIcon ButtonContentIcon(tb::ControlRef c);

} // namespace zr::qt
