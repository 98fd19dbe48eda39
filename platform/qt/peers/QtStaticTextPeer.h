#pragma once

// Static text: the control's text, which the user cannot edit.

#include "platform/qt/peers/QtPeer.h"

#include <QLabel>

namespace zr::qt {

class QtStaticTextPeer : public QLabel, public QtPeer {
public:
    QtStaticTextPeer(tb::ControlRef c, QWidget* parent);
    void Mirror(tb::ControlRef c) override;
};

} // namespace zr::qt
