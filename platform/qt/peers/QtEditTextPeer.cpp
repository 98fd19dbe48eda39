#include "platform/qt/peers/QtEditTextPeer.h"

#include "platform/toolbox/Controls.h"

#include <QKeyEvent>

namespace zr::qt {

QtEditTextPeer::QtEditTextPeer(tb::ControlRef c, QWidget* parent)
    : QLineEdit(parent), control_(c) {}

void QtEditTextPeer::Mirror(tb::ControlRef c) {
    setText(QString::fromStdString(tb::GetControlText(c)));
    bool password = false;
    tb::GetControlData(c, 0, tb::kControlEditTextPasswordTag, &password);
    setEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
    tb::ControlEditTextSelectionRec sel;
    if (tb::GetControlData(c, 0, tb::kControlEditTextSelectionTag, &sel) == tb::noErr)
        setSelection(sel.selStart, sel.selEnd - sel.selStart);
}

void QtEditTextPeer::keyPressEvent(QKeyEvent* e) {
    tb::SetKeyboardFocus(tb::GetControlOwner(control_), control_, tb::kControlFocusNextPart);
    SendKeyToModel(e);
}

void QtEditTextPeer::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    tb::SetKeyboardFocus(tb::GetControlOwner(control_), control_, tb::kControlFocusNextPart);
}

} // namespace zr::qt
