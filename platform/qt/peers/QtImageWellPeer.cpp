#include "platform/qt/peers/QtImageWellPeer.h"

namespace zr::qt {

QtImageWellPeer::QtImageWellPeer(tb::ControlRef, QWidget* parent) : QLabel(parent) {
    setFrameShape(QFrame::StyledPanel);
}

void QtImageWellPeer::Mirror(tb::ControlRef) {}

} // namespace zr::qt
