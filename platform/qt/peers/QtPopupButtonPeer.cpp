/*
 * Fills a combo box from the pop-up button's menu and turns a choice back into a click carrying
 * that menu item's number. Mirror rebuilds the list only when the items read from the menu differ
 * from shown_. It then selects the entry whose stored number equals the control's value.
 */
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
        // The combo has already moved its current entry, so the model's choice is put back before
        // the click lets the model decide. A separator stores no number, so its data reads 0 and
        // sends no click.
        MirrorControlNow(c);
        if (item > 0)
            tb::input::ClickControl(c, item);
    });
}

std::vector<QtPopupButtonPeer::Item> QtPopupButtonPeer::ItemsOf(tb::ControlRef c) {
    std::vector<Item> items;
    tb::MenuRef menu;
    if (tb::GetControlData(c, 0, tb::kControlPopupButtonMenuRefTag, &menu) != tb::noErr)
        return items;
    const tb::UInt16 count = tb::CountMenuItems(menu);
    items.resize(count);
    // Menu items are numbered from 1, so item i fills slot i-1. Separators keep the default text
    // and enabled state, so equal menus compare equal.
    for (tb::MenuItemIndex i = 1; i <= count; ++i) {
        Item& item = items[i - 1];
        tb::MenuItemAttributes attributes = 0;
        tb::GetMenuItemAttributes(menu, i, &attributes);
        item.separator = (attributes & tb::kMenuItemAttrSeparator) != 0;
        if (item.separator)
            continue;
        tb::GetMenuItemText(menu, i, &item.text);
        item.enabled = tb::IsMenuItemEnabled(menu, i);
    }
    return items;
}

void QtPopupButtonPeer::Mirror(tb::ControlRef c) {
    std::vector<Item> items = ItemsOf(c);
    // The count check also catches a list that no longer holds what shown_ records.
    if (items != shown_ || count() != int(items.size())) {
        clear();
        for (size_t i = 0; i < items.size(); ++i)
            AddItem(items[i], int(i + 1));
        shown_ = std::move(items);
    }
    // When no entry's number matches the value, findData returns -1 and no entry is current.
    setCurrentIndex(findData(int(tb::GetControl32BitValue(c))));
}

void QtPopupButtonPeer::AddItem(const Item& item, int number) {
    if (item.separator) {
        insertSeparator(count());
        return;
    }
    addItem(QString::fromStdString(item.text), number);
    if (item.enabled)
        return;
    if (auto* items = qobject_cast<QStandardItemModel*>(model()))
        items->item(count() - 1)->setEnabled(false);
}

} // namespace zr::qt
