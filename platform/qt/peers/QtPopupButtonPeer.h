#pragma once

// A pop-up button: its menu's items (separators shown, disabled items greyed); a choice, by mouse
// or by the arrow keys, is a click on the control with the item.

#include "platform/qt/peers/QtPeer.h"

#include <QComboBox>
#include <string>
#include <vector>

namespace zr::qt {

class QtPopupButtonPeer : public QComboBox, public QtPeer {
public:
    QtPopupButtonPeer(tb::ControlRef c, QWidget* parent);
    void Mirror(tb::ControlRef c) override;

private:
    // An item as the list shows it: a separator, or a text that is enabled or not.
    struct Item {
        std::string text;
        bool separator = false;
        bool enabled = true;
        bool operator==(const Item&) const = default;
    };
    static std::vector<Item> ItemsOf(tb::ControlRef c);
    void AddItem(const Item& item, int number);

    // The items the list was last filled with: most changes to the control leave them.
    std::vector<Item> shown_;
};

} // namespace zr::qt
