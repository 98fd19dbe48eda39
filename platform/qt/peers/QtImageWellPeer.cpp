/*
 * Shows the control's button content icon, centred in a framed label.
 */
#include "platform/qt/peers/QtImageWellPeer.h"

#include "platform/qt/peers/QtButtonIcon.h"

namespace zr::qt {

QtImageWellPeer::QtImageWellPeer(tb::ControlRef, QWidget* parent) : QLabel(parent) {
    setFrameShape(QFrame::StyledPanel);
    setAlignment(Qt::AlignCenter);
}

void QtImageWellPeer::Mirror(tb::ControlRef c) {
    const QIcon content = ButtonContentIcon(c);
    // The pixmap is rendered at the contents size at the time of the mirror, and a null icon
    // clears it.
    setPixmap(content.isNull() ? QPixmap() : content.pixmap(contentsRect().size()));
}

} // namespace zr::qt
