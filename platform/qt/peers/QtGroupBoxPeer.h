#pragma once

// A group box: a titled frame; the controls inside it are its model siblings.

#include "platform/qt/peers/QtPeer.h"

#include <QGroupBox>

namespace zr::qt {

class QtGroupBoxPeer : public QGroupBox, public QtPeer {
public:
    QtGroupBoxPeer(tb::ControlRef c, QWidget* parent);
    void Mirror(tb::ControlRef c) override;
};

} // namespace zr::qt
