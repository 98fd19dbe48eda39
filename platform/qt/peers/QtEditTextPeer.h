#pragma once

// An edit field whose input goes through the model (key filter, selection), which then mirrors
// the new text back. Typed keys, Tab, pasted text and input-method text all reach the model as
// keys; the selection the user makes with the mouse becomes the model's selection.

#include "platform/qt/peers/QtPeer.h"

#include <QLineEdit>

namespace zr::qt {

class QtEditTextPeer : public QLineEdit, public QtPeer {
public:
    QtEditTextPeer(tb::ControlRef c, QWidget* parent);
    void Mirror(tb::ControlRef c) override;

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void TakeFocus();
    void MoveFocusOn(bool backwards);
    void Paste();
    void Cut();
    void SelectionToModel();

    tb::ControlRef control_;
};

} // namespace zr::qt
