#pragma once

// A push button: a click is a click on the control; Return reaches the model as a key. In an alert
// or sheet it has a letter of its own, pressed with Alt or alone, as a message box's buttons are.

#include "platform/qt/peers/QtPeer.h"

#include <QPushButton>

namespace zr::qt {

class QtPushButtonPeer : public QPushButton, public QtPeer {
public:
    QtPushButtonPeer(tb::ControlRef c, QWidget* parent);
    void Mirror(tb::ControlRef c) override;
    // Clicks the shown, enabled button of `window` whose letter the key types with no modifier
    // but Shift, in an alert or sheet; whether there was one.
    static bool PressByLetter(QWidget* window, tb::WindowRef model, const QKeyEvent& key);

private:
    void ShowTitle(tb::ControlRef c, const QString& title);

    QString mnemonic_; // the letter marked in the title, lower case; empty for none
};

} // namespace zr::qt
