#include "platform/qt/peers/QtScrollBarPeer.h"

#include "platform/toolbox/Controls.h"
#include "platform/toolbox/Input.h"

namespace zr::qt {

QtScrollBarPeer::QtScrollBarPeer(tb::ControlRef c, QWidget* parent)
    : QScrollBar(Qt::Horizontal, parent) {
    connect(this, &QAbstractSlider::valueChanged,
            [c](int value) { tb::input::ClickControl(c, value); });
}

void QtScrollBarPeer::Mirror(tb::ControlRef c) {
    setRange(tb::GetControl32BitMinimum(c), tb::GetControl32BitMaximum(c));
    setValue(tb::GetControl32BitValue(c));
}

} // namespace zr::qt
