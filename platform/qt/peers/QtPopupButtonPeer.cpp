#include "platform/qt/peers/QtPopupButtonPeer.h"

#include "platform/toolbox/Controls.h"
#include "platform/toolbox/Input.h"
#include "platform/toolbox/Menus.h"

namespace zr::qt {

QtPopupButtonPeer::QtPopupButtonPeer(tb::ControlRef c, QWidget* parent) : QComboBox(parent) {
    connect(this, &QComboBox::activated, [c](int index) {
        MirrorControlNow(c);
        tb::input::ClickControl(c, index + 1);
    });
}

void QtPopupButtonPeer::Mirror(tb::ControlRef c) {
    clear();
    tb::MenuRef menu;
    if (tb::GetControlData(c, 0, tb::kControlPopupButtonMenuRefTag, &menu) == tb::noErr) {
        for (tb::MenuItemIndex i = 1; i <= tb::CountMenuItems(menu); ++i) {
            std::string item;
            tb::GetMenuItemText(menu, i, &item);
            addItem(QString::fromStdString(item));
        }
    }
    setCurrentIndex(tb::GetControl32BitValue(c) - 1);
}

} // namespace zr::qt
