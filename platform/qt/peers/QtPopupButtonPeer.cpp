#include "platform/qt/peers/QtPopupButtonPeer.h"

#include "platform/toolbox/Controls.h"
#include "platform/toolbox/Input.h"
#include "platform/toolbox/Menus.h"

#include <QStandardItemModel>

namespace zr::qt {

// Each entry carries its menu item number: separators take a row of the list but no number.
QtPopupButtonPeer::QtPopupButtonPeer(tb::ControlRef c, QWidget* parent) : QComboBox(parent) {
    connect(this, &QComboBox::activated, [this, c](int index) {
        int item = itemData(index).toInt();
        MirrorControlNow(c);
        if (item > 0)
            tb::input::ClickControl(c, item);
    });
}

void QtPopupButtonPeer::Mirror(tb::ControlRef c) {
    clear();
    tb::MenuRef menu;
    if (tb::GetControlData(c, 0, tb::kControlPopupButtonMenuRefTag, &menu) == tb::noErr) {
        for (tb::MenuItemIndex i = 1; i <= tb::CountMenuItems(menu); ++i)
            AddItem(menu, i);
    }
    setCurrentIndex(findData(int(tb::GetControl32BitValue(c))));
}

void QtPopupButtonPeer::AddItem(tb::MenuRef menu, tb::MenuItemIndex i) {
    tb::MenuItemAttributes attributes = 0;
    tb::GetMenuItemAttributes(menu, i, &attributes);
    if (attributes & tb::kMenuItemAttrSeparator) {
        insertSeparator(count());
        return;
    }
    std::string text;
    tb::GetMenuItemText(menu, i, &text);
    addItem(QString::fromStdString(text), int(i));
    if (tb::IsMenuItemEnabled(menu, i))
        return;
    if (auto* items = qobject_cast<QStandardItemModel*>(model()))
        items->item(count() - 1)->setEnabled(false);
}

} // namespace zr::qt
