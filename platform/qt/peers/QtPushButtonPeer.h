#pragma once

// A push button: a click is a click on the control; Return reaches the model as a key. In an alert
// or sheet it has an Alt+letter shortcut of its own.

#include "platform/qt/peers/QtPeer.h"

#include <QPushButton>

namespace zr::qt {

class QtPushButtonPeer : public QPushButton, public QtPeer {
public:
    QtPushButtonPeer(tb::ControlRef c, QWidget* parent);
    void Mirror(tb::ControlRef c) override;

private:
    void ShowTitle(tb::ControlRef c, const QString& title);

    QString mnemonic_; // the letter marked in the title, lower case; empty for none
};

} // namespace zr::qt
