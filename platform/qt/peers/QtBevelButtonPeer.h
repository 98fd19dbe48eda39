#pragma once

// A bevel button with its title and its content image (icon or picture, such as a colour
// swatch): a click is a click on the control.

#include "platform/qt/peers/QtPeer.h"

#include <QToolButton>

namespace zr::qt {

class QtBevelButtonPeer : public QToolButton, public QtPeer {
public:
    QtBevelButtonPeer(tb::ControlRef c, QWidget* parent);
    void Mirror(tb::ControlRef c) override;
};

} // namespace zr::qt
