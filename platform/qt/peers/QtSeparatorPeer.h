/*
 * A QFrame that is also a QtPeer, standing for a separator control.
 */
#pragma once

// A separator line.

#include "platform/qt/peers/QtPeer.h"

#include <QFrame>

namespace zr::qt {

class QtSeparatorPeer : public QFrame, public QtPeer {
public:
    QtSeparatorPeer(tb::ControlRef c, QWidget* parent);
    void Mirror(tb::ControlRef c) override;
};

} // namespace zr::qt
