/*
 * Draws the control as a plain horizontal line; mirroring reads nothing from it.
 */
#include "platform/qt/peers/QtSeparatorPeer.h"

namespace zr::qt {

QtSeparatorPeer::QtSeparatorPeer(tb::ControlRef, QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::HLine);
}

void QtSeparatorPeer::Mirror(tb::ControlRef) {}

} // namespace zr::qt
