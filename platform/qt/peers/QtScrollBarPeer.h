#pragma once

// A scroll bar: the value within the control's range; a move is a click with the new value.

#include "platform/qt/peers/QtPeer.h"

#include <QScrollBar>

namespace zr::qt {

class QtScrollBarPeer : public QScrollBar, public QtPeer {
public:
    QtScrollBarPeer(tb::ControlRef c, QWidget* parent);
    void Mirror(tb::ControlRef c) override;
};

} // namespace zr::qt
