#include "platform/qt/peers/QtRadioButtonPeer.h"

#include "platform/qt/peers/QtButtonIcon.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/Input.h"

namespace zr::qt {

QtRadioButtonPeer::QtRadioButtonPeer(tb::ControlRef c, QWidget* parent) : QRadioButton(parent) {
    setAutoExclusive(false);
    // The model decides the new value: put the widget back, then tell the model.
    connect(this, &QAbstractButton::clicked, [c] {
        MirrorControlNow(c);
        tb::input::ClickControl(c);
    });
}

void QtRadioButtonPeer::Mirror(tb::ControlRef c) {
    std::string title;
    tb::CopyControlTitle(c, &title);
    setText(QString::fromStdString(title));
    setIcon(ButtonContentIcon(c));
    setChecked(tb::GetControl32BitValue(c) != 0);
}

} // namespace zr::qt
