#include "platform/qt/peers/QtPushButtonPeer.h"

#include "platform/qt/QtMnemonic.h"
#include "platform/qt/peers/QtButtonIcon.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/Input.h"
#include "platform/toolbox/Windows.h"

namespace zr::qt {

namespace {

bool InAlert(tb::ControlRef c) {
    tb::WindowClass kind = 0;
    if (tb::GetWindowClass(tb::GetControlOwner(c), &kind) != tb::noErr)
        return false;
    return kind == tb::kAlertWindowClass || kind == tb::kMovableAlertWindowClass ||
           kind == tb::kSheetWindowClass;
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

} // namespace zr::qt
