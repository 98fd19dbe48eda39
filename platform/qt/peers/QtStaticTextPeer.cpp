#include "platform/qt/peers/QtStaticTextPeer.h"

#include "platform/toolbox/Controls.h"

namespace zr::qt {

QtStaticTextPeer::QtStaticTextPeer(tb::ControlRef, QWidget* parent) : QLabel(parent) {}

void QtStaticTextPeer::Mirror(tb::ControlRef c) {
    setText(QString::fromStdString(tb::GetControlText(c)));
}

} // namespace zr::qt
