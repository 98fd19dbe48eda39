#include "platform/qt/peers/QtUserPanePeer.h"

namespace zr::qt {

QtUserPanePeer::QtUserPanePeer(tb::ControlRef, QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void QtUserPanePeer::Mirror(tb::ControlRef) {}

} // namespace zr::qt
