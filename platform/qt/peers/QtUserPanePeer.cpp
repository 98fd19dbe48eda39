#include "platform/qt/peers/QtUserPanePeer.h"

#include <QMouseEvent>

namespace zr::qt {

QtUserPanePeer::QtUserPanePeer(tb::ControlRef, QWidget* parent) : QWidget(parent) {}

void QtUserPanePeer::Mirror(tb::ControlRef) {}

// The pane's own area belongs to the port beneath: the press goes on to the parent widgets and
// reaches the content widget, while the controls embedded in the pane take their own input.
void QtUserPanePeer::mousePressEvent(QMouseEvent* e) {
    e->ignore();
}
void QtUserPanePeer::mouseReleaseEvent(QMouseEvent* e) {
    e->ignore();
}
void QtUserPanePeer::mouseMoveEvent(QMouseEvent* e) {
    e->ignore();
}

} // namespace zr::qt
