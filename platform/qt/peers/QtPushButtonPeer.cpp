#include "platform/qt/peers/QtPushButtonPeer.h"

#include "platform/qt/peers/QtButtonIcon.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/Input.h"
#include "platform/toolbox/Windows.h"

namespace zr::qt {

QtPushButtonPeer::QtPushButtonPeer(tb::ControlRef c, QWidget* parent) : QPushButton(parent) {
    connect(this, &QPushButton::clicked, [c] { tb::input::ClickControl(c); });
}

void QtPushButtonPeer::Mirror(tb::ControlRef c) {
    std::string title;
    tb::CopyControlTitle(c, &title);
    setText(QString::fromStdString(title));
    setIcon(ButtonContentIcon(c));
    tb::ControlRef defaultButton;
    tb::GetWindowDefaultButton(tb::GetControlOwner(c), &defaultButton);
    // Return reaches the model as a key; Qt only draws which button it presses.
    setAutoDefault(false);
    setDefault(defaultButton == c);
}

} // namespace zr::qt
