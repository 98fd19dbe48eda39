#pragma once

// A scroll bar: drawn by the style with the model's part geometry (16-pixel arrows and thumb),
// along its longer side. Presses go to the model as window mouse input, so the model's tracking
// (or a handler of the control's own) moves the value, which the peer mirrors.

#include "platform/qt/peers/QtPeer.h"

#include <QScrollBar>

namespace zr::qt {

class QtScrollBarPeer : public QScrollBar, public QtPeer {
public:
    QtScrollBarPeer(tb::ControlRef c, QWidget* parent);
    void Mirror(tb::ControlRef c) override;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    tb::ControlRef control_;
};

} // namespace zr::qt
