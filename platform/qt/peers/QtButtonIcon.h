#pragma once

// The icon a button shows as its content (button content of the icon layer), for the button
// peers.

#include "platform/toolbox/Types.h"

#include <QIcon>

namespace zr::qt {

// A null icon when the control shows no icon or the icon is gone.
QIcon ButtonContentIcon(tb::ControlRef c);

} // namespace zr::qt
