#pragma once

// A user pane: draws into the window's port, which the content widget shows beneath it.

#include "platform/qt/peers/QtPeer.h"

#include <QWidget>

namespace zr::qt {

class QtUserPanePeer : public QWidget, public QtPeer {
public:
    QtUserPanePeer(tb::ControlRef c, QWidget* parent);
    void Mirror(tb::ControlRef c) override;
};

} // namespace zr::qt
