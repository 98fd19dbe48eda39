#pragma once

// A pop-up button: its menu's items; a choice is a click on the control with the item.

#include "platform/qt/peers/QtPeer.h"

#include <QComboBox>

namespace zr::qt {

class QtPopupButtonPeer : public QComboBox, public QtPeer {
public:
    QtPopupButtonPeer(tb::ControlRef c, QWidget* parent);
    void Mirror(tb::ControlRef c) override;
};

} // namespace zr::qt
