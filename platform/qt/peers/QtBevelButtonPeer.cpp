/*
 * Shows a bevel button control as a Qt tool button: a click is passed to the control as input, and
 * Mirror copies its title and content image onto the widget.
 */
#include "platform/qt/peers/QtBevelButtonPeer.h"

#include "platform/qt/peers/QtButtonIcon.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/Input.h"

namespace zr::qt {

QtBevelButtonPeer::QtBevelButtonPeer(tb::ControlRef c, QWidget* parent) : QToolButton(parent) {
    connect(this, &QToolButton::clicked, [c] { tb::input::ClickControl(c); });
}

void QtBevelButtonPeer::Mirror(tb::ControlRef c) {
    std::string title;
    tb::CopyControlTitle(c, &title);
    setText(QString::fromStdString(title));
    setIcon(ButtonContentIcon(c));
}

} // namespace zr::qt
