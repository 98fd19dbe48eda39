#pragma once

// An edit field whose keys go through the model (key filter, selection), which then mirrors the
// new text back.

#include "platform/qt/peers/QtPeer.h"

#include <QLineEdit>

namespace zr::qt {

class QtEditTextPeer : public QLineEdit, public QtPeer {
public:
    QtEditTextPeer(tb::ControlRef c, QWidget* parent);
    void Mirror(tb::ControlRef c) override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;

private:
    tb::ControlRef control_;
};

} // namespace zr::qt
