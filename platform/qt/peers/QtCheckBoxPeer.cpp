/*
 * Shows a check box control as a QCheckBox. A click first restores the widget from the control,
 * undoing Qt's own toggle, and then passes the click to the control. Mirror maps the control's
 * value onto the three Qt check states.
 */
#include "platform/qt/peers/QtCheckBoxPeer.h"

#include "platform/toolbox/Controls.h"
#include "platform/toolbox/Input.h"

namespace zr::qt {

QtCheckBoxPeer::QtCheckBoxPeer(tb::ControlRef c, QWidget* parent) : QCheckBox(parent) {
    // The model decides the new value: put the widget back, then tell the model.
    connect(this, &QAbstractButton::clicked, [c] {
        MirrorControlNow(c);
        tb::input::ClickControl(c);
    });
}

void QtCheckBoxPeer::Mirror(tb::ControlRef c) {
    std::string title;
    tb::CopyControlTitle(c, &title);
    setText(QString::fromStdString(title));
    tb::SInt32 value = tb::GetControl32BitValue(c);
    setTristate(value == tb::kControlCheckBoxMixedValue);
    // Any value other than unchecked or checked shows as partially checked.
    setCheckState(value == tb::kControlCheckBoxUncheckedValue ? Qt::Unchecked
                  : value == tb::kControlCheckBoxCheckedValue ? Qt::Checked
                                                              : Qt::PartiallyChecked);
}

} // namespace zr::qt
