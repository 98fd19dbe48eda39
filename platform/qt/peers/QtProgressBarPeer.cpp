/*
 * Copies the control's 32-bit minimum, maximum and value onto a Qt progress bar. The range is set
 * first, so the value falls within it.
 */
#include "platform/qt/peers/QtProgressBarPeer.h"

#include "platform/toolbox/Controls.h"

namespace zr::qt {

QtProgressBarPeer::QtProgressBarPeer(tb::ControlRef, QWidget* parent) : QProgressBar(parent) {}

void QtProgressBarPeer::Mirror(tb::ControlRef c) {
    setRange(tb::GetControl32BitMinimum(c), tb::GetControl32BitMaximum(c));
    setValue(tb::GetControl32BitValue(c));
}

} // namespace zr::qt
