#pragma once

// A pop-up button: its menu's items (separators shown, disabled items greyed); a choice, by mouse
// or by the arrow keys, is a click on the control with the item.

#include "platform/qt/peers/QtPeer.h"

#include <QComboBox>

namespace zr::qt {

class QtPopupButtonPeer : public QComboBox, public QtPeer {
public:
    QtPopupButtonPeer(tb::ControlRef c, QWidget* parent);
    void Mirror(tb::ControlRef c) override;

private:
    void AddItem(tb::MenuRef menu, tb::MenuItemIndex i);
};

} // namespace zr::qt
