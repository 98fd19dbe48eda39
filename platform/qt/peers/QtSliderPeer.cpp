/*
 * Shows the control as a horizontal slider whose moves reach the model as clicks carrying the new
 * value.
 */
#include "platform/qt/peers/QtSliderPeer.h"

#include "platform/toolbox/Controls.h"
#include "platform/toolbox/Input.h"

namespace zr::qt {

QtSliderPeer::QtSliderPeer(tb::ControlRef c, QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    connect(this, &QAbstractSlider::valueChanged,
            [c](int value) { tb::input::ClickControl(c, value); });
}

void QtSliderPeer::Mirror(tb::ControlRef c) {
    // The range is set first so the new value is not clamped to the old range.
    setRange(tb::GetControl32BitMinimum(c), tb::GetControl32BitMaximum(c));
    setValue(tb::GetControl32BitValue(c));
}

} // namespace zr::qt
