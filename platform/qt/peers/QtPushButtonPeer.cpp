#include "platform/qt/peers/QtPushButtonPeer.h"

#include "platform/qt/QtMnemonic.h"
#include "platform/qt/peers/QtButtonIcon.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/Input.h"
#include "platform/toolbox/Windows.h"

#include <QKeyEvent>

namespace zr::qt {

namespace {

bool IsAlert(tb::WindowRef window) {
    tb::WindowClass kind = 0;
    if (tb::GetWindowClass(window, &kind) != tb::noErr)
        return false;
    return kind == tb::kAlertWindowClass || kind == tb::kMovableAlertWindowClass ||
           kind == tb::kSheetWindowClass;
}

bool InAlert(tb::ControlRef c) {
    return IsAlert(tb::GetControlOwner(c));
}

} // namespace

QtPushButtonPeer::QtPushButtonPeer(tb::ControlRef c, QWidget* parent) : QPushButton(parent) {
    connect(this, &QPushButton::clicked, [c] { tb::input::ClickControl(c); });
}

void QtPushButtonPeer::Mirror(tb::ControlRef c) {
    std::string title;
    tb::CopyControlTitle(c, &title);
    ShowTitle(c, QString::fromStdString(title));
    setIcon(ButtonContentIcon(c));
    tb::ControlRef defaultButton;
    tb::GetWindowDefaultButton(tb::GetControlOwner(c), &defaultButton);
    // Return reaches the model as a key; Qt only draws which button it presses.
    setAutoDefault(false);
    setDefault(defaultButton == c);
}

// Outside alerts the title shows as it is; in one, a letter no other button of the window
// uses is marked, the first button shown keeping its letter.
void QtPushButtonPeer::ShowTitle(tb::ControlRef c, const QString& title) {
    if (!InAlert(c))
        return setText(title);
    QString taken;
    for (const QtPushButtonPeer* other : window()->findChildren<QtPushButtonPeer*>()) {
        if (other != this)
            taken += other->mnemonic_;
    }
    const qsizetype before = taken.size();
    setText(WithMnemonic(title, taken));
    mnemonic_ = taken.mid(before);
}

bool QtPushButtonPeer::PressByLetter(QWidget* window, tb::WindowRef model, const QKeyEvent& key) {
    const QString letter = key.text().toLower();
    if ((key.modifiers() & ~Qt::ShiftModifier) != Qt::NoModifier || letter.size() != 1 ||
        !IsAlert(model))
        return false;
    for (QtPushButtonPeer* button : window->findChildren<QtPushButtonPeer*>()) {
        if (button->mnemonic_ == letter && button->isVisible() && button->isEnabled()) {
            button->animateClick();
            return true;
        }
    }
    return false;
}

} // namespace zr::qt
