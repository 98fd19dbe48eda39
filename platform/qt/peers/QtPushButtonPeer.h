#pragma once

// A push button: a click is a click on the control; Return reaches the model as a key.

#include "platform/qt/peers/QtPeer.h"

#include <QPushButton>

namespace zr::qt {

class QtPushButtonPeer : public QPushButton, public QtPeer {
public:
    QtPushButtonPeer(tb::ControlRef c, QWidget* parent);
    void Mirror(tb::ControlRef c) override;
};

} // namespace zr::qt
