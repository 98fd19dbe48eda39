#pragma once

// An image well or picture: a framed panel showing its content image, scaled to the panel.

#include "platform/qt/peers/QtPeer.h"

#include <QLabel>

namespace zr::qt {

class QtImageWellPeer : public QLabel, public QtPeer {
public:
    QtImageWellPeer(tb::ControlRef c, QWidget* parent);
    void Mirror(tb::ControlRef c) override;
};

} // namespace zr::qt
