#include "platform/qt/QtMenus.h"

#include "platform/qt/QtMnemonic.h"
#include "platform/qt/QtWindowWidget.h"
#include "platform/toolbox/Input.h"
#include "platform/toolbox/Menus.h"
#include "platform/toolbox/Windows.h"

#include <QMenu>
#include <QMenuBar>
#include <memory>
#include <vector>

namespace zr::qt {

namespace {

QMenu* BuildMenu(tb::MenuRef m, QWidget* parent, bool popUp, tb::SInt32* chosen);

// A menu or item text shown as it stands: Qt would take "&" for a mnemonic and a tab for the
// start of the key column.
QString MenuText(const std::string& text) {
    QString shown = QString::fromStdString(text);
    shown.replace(QLatin1Char('&'), QLatin1String("&&"));
    shown.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return shown;
}

// The menu keys of one menu (or of the bar): each text gets its letter by the rule of every
// Alt+letter here (WithMnemonic), among the letters no earlier text of the same menu took, so
// Alt+letter on the bar and a letter in an open menu pick it.
class Mnemonics {
public:
    QString Mark(const std::string& text) {
        // A tab would start the key column.
        return WithMnemonic(
            QString::fromStdString(text).replace(QLatin1Char('\t'), QLatin1Char(' ')), taken_);
    }

private:
    QString taken_;
};

void FillMenu(QMenu* menu, tb::MenuRef m, bool popUp, tb::SInt32* chosen) {
    Mnemonics keys;
    tb::UInt16 count = tb::CountMenuItems(m);
    for (tb::MenuItemIndex i = 1; i <= count; ++i) {
        tb::MenuItemAttributes attrs = 0;
        tb::GetMenuItemAttributes(m, i, &attrs);
        if (attrs & tb::kMenuItemAttrSeparator) {
            menu->addSeparator();
            continue;
        }
        std::string text;
        tb::GetMenuItemText(m, i, &text);
        tb::MenuRef sub;
        if (tb::GetMenuItemHierarchicalMenu(m, i, &sub) == tb::noErr && sub) {
            QMenu* child = BuildMenu(sub, menu, popUp, chosen);
            child->setTitle(keys.Mark(text));
            menu->addMenu(child);
            continue;
        }
        QAction* action = menu->addAction(keys.Mark(text));
        action->setEnabled(tb::IsMenuItemEnabled(m, i));
        char16_t mark = 0;
        tb::GetItemMark(m, i, &mark);
        if (mark) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        tb::MenuCommand command = 0;
        tb::GetMenuItemCommandID(m, i, &command);
        if (popUp) {
            tb::SInt32 choice = (tb::SInt32(tb::GetMenuID(m)) << 16) | i;
            QObject::connect(action, &QAction::triggered, [chosen, choice] { *chosen = choice; });
            continue;
        }
        tb::UInt16 key = 0;
        if (tb::GetMenuItemCommandKey(m, i, false, &key) == tb::noErr && key) {
            uint8_t mods = 0;
            tb::GetMenuItemModifiers(m, i, &mods);
            QString sequence = (mods & tb::kMenuNoCommandModifier) ? "" : "Ctrl+";
            if (mods & tb::kMenuShiftModifier)
                sequence += "Shift+";
            if (mods & tb::kMenuOptionModifier)
                sequence += "Alt+";
            sequence += QChar(key);
            // Keys reach the model as key events, which pick the item; the text only shows it.
            action->setText(action->text() + "\t" + sequence);
        }
        if (command)
            QObject::connect(action, &QAction::triggered,
                             [command] { tb::input::PickMenuCommand(command); });
    }
}

QMenu* BuildMenu(tb::MenuRef m, QWidget* parent, bool popUp, tb::SInt32* chosen) {
    auto* menu = new QMenu(MenuText(tb::GetMenuTitle(m)), parent);
    FillMenu(menu, m, popUp, chosen);
    return menu;
}

} // namespace

void RebuildMenuBar(WindowWidget* peer) {
    tb::WindowClass cls = 0;
    tb::GetWindowClass(peer->window_, &cls);
    std::vector<tb::MenuRef> menus = tb::GetCurrentMenuBarMenus();
    tb::SystemUIMode mode = tb::kUIModeNormal;
    tb::GetSystemUIMode(&mode, nullptr);
    bool wanted = cls == tb::kDocumentWindowClass && tb::IsMenuBarVisible() && !menus.empty() &&
                  mode != tb::kUIModeAllHidden;
    delete peer->bar;
    peer->bar = nullptr;
    if (!wanted)
        return;
    peer->bar = new QMenuBar(peer);
    peer->bar->setNativeMenuBar(false);
    Mnemonics keys;
    auto add = [&](tb::MenuRef m) {
        QMenu* menu = BuildMenu(m, peer->bar, false, nullptr);
        menu->setTitle(keys.Mark(tb::GetMenuTitle(m)));
        peer->bar->addMenu(menu);
    };
    if (tb::MenuRef app = tb::GetApplicationMenu())
        add(app);
    for (tb::MenuRef m : menus)
        add(m);
    peer->bar->show();
}

tb::SInt32 PopUpMenu(tb::MenuRef m, tb::Point where) {
    tb::SInt32 chosen = 0;
    std::unique_ptr<QMenu> menu(BuildMenu(m, nullptr, true, &chosen));
    menu->exec(QPoint(where.h, where.v));
    return chosen;
}

std::string MenuTextOfCommand(tb::MenuCommand command) {
    std::vector<tb::MenuRef> menus{tb::GetApplicationMenu()};
    for (tb::MenuRef m : tb::GetCurrentMenuBarMenus())
        menus.push_back(m);
    for (tb::MenuRef m : menus) {
        tb::MenuRef holder;
        tb::MenuItemIndex index = 0;
        if (!m || tb::GetIndMenuItemWithCommandID(m, command, 1, &holder, &index) != tb::noErr)
            continue;
        std::string text;
        tb::GetMenuItemText(holder, index, &text);
        return text;
    }
    return {};
}

} // namespace zr::qt
