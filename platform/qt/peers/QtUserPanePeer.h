#pragma once

// A user pane: draws into the window's port, which the content widget shows beneath it. The
// controls embedded in the pane are its child widgets; a click on the pane itself passes on to
// the content widget.

#include "platform/qt/peers/QtPeer.h"

#include <QWidget>

namespace zr::qt {

class QtUserPanePeer : public QWidget, public QtPeer {
public:
    QtUserPanePeer(tb::ControlRef c, QWidget* parent);
    void Mirror(tb::ControlRef c) override;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
};

} // namespace zr::qt
