#pragma once

// Static text: the control's text, which the user cannot edit. A text that labels a field has
// the field as its buddy: its marked letter (Alt+letter) gives the field the keyboard; any other
// shows its "&" as it is.

#include "platform/qt/peers/QtPeer.h"

#include <QLabel>

namespace zr::qt {

class QtStaticTextPeer : public QLabel, public QtPeer {
public:
    QtStaticTextPeer(tb::ControlRef c, QWidget* parent);
    void Mirror(tb::ControlRef c) override;
};

} // namespace zr::qt
