#pragma once

// The model's menus as Qt menus: the menu bar of a document window, pop-up menus, and the menu
// text that names a toolbar's icon. An item's command goes to the model when it is picked; its
// keys reach the model as key events, so the key column only shows them. Each text of a menu (or
// of the bar) gets its Alt+letter by the one mnemonic rule (QtMnemonic.h).

#include "platform/toolbox/Types.h"

#include <string>

namespace zr::qt {

class WindowWidget;

// Builds the window's menu bar again from the current menus: the bar shows in each document
// window (Linux has no global bar) while the model shows its menu bar.
void RebuildMenuBar(WindowWidget* peer);
// Shows the menu at a global point until the user picks or cancels; answers the pick as
// (menu id << 16) | item, 0 for none.
tb::SInt32 PopUpMenu(tb::MenuRef m, tb::Point where);
// The text of the first item of the current menus that sends the command ("" for none).
std::string MenuTextOfCommand(tb::MenuCommand command);

} // namespace zr::qt
