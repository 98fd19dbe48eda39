#pragma once

// A radio button: the model decides the new value of a click; its owner groups them. The
// buttons of one parent widget make one Tab stop.

#include "platform/qt/peers/QtPeer.h"

#include <QRadioButton>

namespace zr::qt {

class QtRadioButtonPeer : public QRadioButton, public QtPeer {
public:
    QtRadioButtonPeer(tb::ControlRef c, QWidget* parent);
    void Mirror(tb::ControlRef c) override;
};

} // namespace zr::qt
