/*
 * Copies the control's title onto a Qt group box; the constructor ignores the control, so only
 * Mirror reads it.
 */
#include "platform/qt/peers/QtGroupBoxPeer.h"

#include "platform/toolbox/Controls.h"

namespace zr::qt {

QtGroupBoxPeer::QtGroupBoxPeer(tb::ControlRef, QWidget* parent) : QGroupBox(parent) {}

void QtGroupBoxPeer::Mirror(tb::ControlRef c) {
    std::string title;
    tb::CopyControlTitle(c, &title);
    setTitle(QString::fromStdString(title));
}

} // namespace zr::qt
