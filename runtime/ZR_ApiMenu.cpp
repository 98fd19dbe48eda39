/*
 * Runs the "Menu." family: "MenuBar." and "MenuContext." calls reach named objects made on "new",
 * and each item's text is kept under a command number from run-wide counters. Menu-bar objects own
 * toolbox menus in the family's menu bar. Context objects append to their window's one context
 * menu, so emptying it clears every context object's records through the family. Registration
 * installs two hooks. FindCommandWindow finds which open window's movie built a chosen command,
 * and WindowGone deletes a departing window's objects.
 */
#include "runtime/ZR_ApiMenu.h"

#include "runtime/ZR_ApiRouting.h"
#include "runtime/ZR_Vistrobe.h"
#include "runtime/ZR_VistrobeWindow.h"

#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>

namespace {

// Menu numbers and item commands are unique for the run, across windows; the first of each is
// 5001. Menu numbers are toolbox menu ids, so they end with the 16-bit range.
class CZR_MenuNumberCounter {
public:
    // The next number, or 0 when the numbers are used up.
    uint32_t Next(uint32_t limit) {
        // Once last reaches limit the counter stays there, so every later call answers 0 and
        // callers fail; a number is never handed out twice. With limit 32767, call 27767 returns
        // 32767 and call 27768 returns 0.
        if (last >= limit) {
            return 0;
        }
        return ++last;
    }

private:
    // Pre-increment from 5000 makes 5001 the first number, so 0 never comes out as a real number
    // and can mean "none" here and in ZR_ApiMenuFindItem.
    uint32_t last = 5000;
};

// Function-local statics give one counter of each kind for the whole process, shared by every
// window's family.
CZR_MenuNumberCounter& MenuNumbers() {
    static CZR_MenuNumberCounter counter;
    return counter;
}

CZR_MenuNumberCounter& ItemCommands() {
    static CZR_MenuNumberCounter counter;
    return counter;
}

uint32_t NextMenuNumber() {
    // The limit is the largest int16_t, 32767, so AddMenu can narrow the number to int16_t without
    // wrapping.
    return MenuNumbers().Next(uint32_t(std::numeric_limits<int16_t>::max()));
}

uint32_t NextItemCommand() {
    return ItemCommands().Next(std::numeric_limits<uint32_t>::max());
}

// Gives the rest of the name after the prefix, e.g. "MenuBar.addItem" with "MenuBar." gives
// "addItem"; substr clamps, so a name shorter than the prefix simply fails to match.
std::optional<std::string_view> AfterPrefix(std::string_view method, std::string_view prefix) {
    if (method.substr(0, prefix.size()) != prefix) {
        return std::nullopt;
    }
    return method.substr(prefix.size());
}

// Argument 0, the object's name: plain text up to its first NUL, as the movie's names are C
// texts everywhere else.
std::string ObjectName(const ZR_ApiArgs& args) {
    const std::string_view text = args.Text(0);
    // With no NUL, find returns npos and substr(0, npos) keeps the whole text.
    return std::string(text.substr(0, text.find('\0')));
}

char* Bool(bool value) {
    return CZR_ApiFamily::ResultBool(value);
}

// Copies the text into *text only on a hit; on a miss *text is left untouched.
bool FindIn(const ZR_ApiMenuItems& items, uint32_t command, std::string* text) {
    const auto it = items.find(command);
    if (it == items.end()) {
        return false;
    }
    *text = it->second;
    return true;
}

// Null when the window has no Menu family registered or the registered one is not a CZR_ApiMenu.
CZR_ApiMenu* MenuFamilyOf(CZR_VistrobeWindow& window) {
    return dynamic_cast<CZR_ApiMenu*>(window.GetFamilies().Find(ZR_ApiFamilyId::Menu));
}

// The window whose movie built the item of a command: the window the command came to first,
// then every other open window, since the bar shows every window's menus.
CZR_VistrobeWindow* FindCommandWindow(CZR_VistrobeWindow& receiver, zr::tb::UInt32 command,
                                      std::string* title, std::string* text) {
    if (const CZR_ApiMenu* own = MenuFamilyOf(receiver);
        own && own->FindCommand(command, title, text)) {
        return &receiver;
    }
    const CZR_Vistrobe* app = receiver.GetApp();
    if (!app) {
        return nullptr;
    }
    for (const auto& window : app->GetWindows()) {
        // The receiver was already searched above, and closed windows are skipped.
        if (window.get() == &receiver || !window->IsOpen()) {
            continue;
        }
        const CZR_ApiMenu* family = MenuFamilyOf(*window);
        if (family && family->FindCommand(command, title, text)) {
            return window.get();
        }
    }
    return nullptr;
}

void WindowGone(CZR_VistrobeWindow& window) {
    // Deleting the family's objects takes their menus out of the bar through each menu's
    // destructor and drops the context-item records.
    if (CZR_ApiMenu* family = MenuFamilyOf(window)) {
        family->RemoveAll();
    }
}

} // namespace

uint32_t ZR_ApiMenuFindItem(const ZR_ApiMenuItems& items, const char* text) {
    // Walks in ascending command order, so among items with the same text the earliest added one
    // is returned.
    for (const auto& [command, itemText] : items) {
        if (itemText == text) {
            return command;
        }
    }
    return 0;
}

// --- Menu-bar objects --------------------------------------------------------------------------

CZR_ApiMenuBarMenu::~CZR_ApiMenuBarMenu() {
    // number is removed from the bar before the toolbox menu is disposed; a menu whose Create
    // never produced a toolbox menu skips both.
    if (menu.menu) {
        ZR_MenuBarRemoveMenu(number);
        ZR_MenuDispose(menu.menu);
    }
}

char* CZR_ApiMenuBar::Handle(std::string_view method, const ZR_ApiArgs& args) {
    // Each movie method name maps to the member that handles it; the table is built once and
    // ZR_ApiCallMethod does the lookup.
    static const ZR_ApiMethod<CZR_ApiMenuBar> kMethods[] = {
        {"addMenu", &CZR_ApiMenuBar::AddMenu},
        {"removeMenu", &CZR_ApiMenuBar::RemoveMenu},
        {"removeAllMenus", &CZR_ApiMenuBar::RemoveAllMenus},
        {"addItem", &CZR_ApiMenuBar::AddItem},
        {"addSeparator", &CZR_ApiMenuBar::AddSeparator},
        {"removeItem", &CZR_ApiMenuBar::RemoveItem},
        {"removeAllItems", &CZR_ApiMenuBar::RemoveAllItems},
        {"checkItem", &CZR_ApiMenuBar::CheckItem},
        {"uncheckItem", &CZR_ApiMenuBar::UncheckItem},
        {"itemIsChecked", &CZR_ApiMenuBar::ItemIsChecked},
        {"enableItem", &CZR_ApiMenuBar::EnableItem},
        {"disableItem", &CZR_ApiMenuBar::DisableItem},
        {"itemIsEnabled", &CZR_ApiMenuBar::ItemIsEnabled},
    };
    return ZR_ApiCallMethod(*this, kMethods, method, args);
}

bool CZR_ApiMenuBar::FindCommand(uint32_t command, std::string* title, std::string* text) const {
    // Commands are unique across the run, so at most one menu can match; titles are tried in map
    // order.
    for (const auto& [menuTitle, menu] : menus) {
        if (FindIn(menu->items, command, text)) {
            *title = menuTitle;
            return true;
        }
    }
    return false;
}

CZR_ApiMenuBarMenu* CZR_ApiMenuBar::Find(const ZR_ApiArgs& args) const {
    // The key is the decoded title, so titles compare after base64 decoding.
    const auto it = menus.find(CZR_ApiFamily::DecodeText(args, 1).get());
    return it == menus.end() ? nullptr : it->second.get();
}

bool CZR_ApiMenuBar::FindItem(const ZR_ApiArgs& args, CZR_ApiMenuBarMenu** menu,
                              uint32_t* command) const {
    *menu = Find(args);
    if (!*menu) {
        return false;
    }
    // An item the menu does not hold fails here rather than acting on command 0.
    *command = ZR_ApiMenuFindItem((*menu)->items, CZR_ApiFamily::DecodeText(args, 2).get());
    return *command != 0;
}

char* CZR_ApiMenuBar::AddMenu(const ZR_ApiArgs& args) {
    const std::string title = CZR_ApiFamily::DecodeText(args, 1).get();
    // Titles are unique within one object; a repeated title fails before any menu number is spent.
    if (menus.count(title) != 0) {
        return Bool(false);
    }
    // A number drawn here stays spent even if creating or adding the menu below fails.
    const uint32_t number = NextMenuNumber();
    if (number == 0) {
        return Bool(false);
    }
    auto menu = std::make_unique<CZR_ApiMenuBarMenu>();
    menu->number = int16_t(number);
    // On either failure the unique_ptr is dropped here, and its destructor cleans up whatever
    // Create made.
    if (!menu->menu.Create(menu->number, title.c_str()) || !bar.AddMenu(menu->menu)) {
        return Bool(false);
    }
    // The map takes ownership only after the bar accepted the menu.
    menus[title] = std::move(menu);
    return Bool(true);
}

char* CZR_ApiMenuBar::RemoveMenu(const ZR_ApiArgs& args) {
    const auto it = menus.find(CZR_ApiFamily::DecodeText(args, 1).get());
    // A menu the bar refuses to remove stays in menus and the call answers false.
    if (it == menus.end() || !bar.RemoveMenu(it->second->number)) {
        return Bool(false);
    }
    menus.erase(it);
    return Bool(true);
}

char* CZR_ApiMenuBar::RemoveAllMenus(const ZR_ApiArgs&) {
    // Erases from the last title back to the first; the bar's answers are not consulted, so this
    // always ends with no menus and answers true.
    while (!menus.empty()) {
        const auto last = std::prev(menus.end());
        (void)bar.RemoveMenu(last->second->number);
        menus.erase(last);
    }
    return Bool(true);
}

char* CZR_ApiMenuBar::AddItem(const ZR_ApiArgs& args) {
    CZR_ApiMenuBarMenu* menu = Find(args);
    if (!menu) {
        return Bool(false);
    }
    const uint32_t command = NextItemCommand();
    const auto text = CZR_ApiFamily::DecodeText(args, 2);
    // The command is drawn before the append, so a failed append still spends it; nothing is
    // recorded then.
    if (command == 0 || !menu->menu.AppendItem(command, text.get())) {
        return Bool(false);
    }
    // Recorded only after the toolbox menu accepted the item, so items matches what the menu
    // shows.
    menu->items[command] = text.get();
    return Bool(true);
}

char* CZR_ApiMenuBar::AddSeparator(const ZR_ApiArgs& args) {
    CZR_ApiMenuBarMenu* menu = Find(args);
    if (!menu) {
        return Bool(false);
    }
    // A separator on a menu-bar menu uses up a command number of its own.
    (void)NextItemCommand();
    // The separator is not recorded in items, so it can never be found, checked or removed by
    // text.
    return Bool(menu->menu.AppendSeparator());
}

char* CZR_ApiMenuBar::RemoveItem(const ZR_ApiArgs& args) {
    CZR_ApiMenuBarMenu* menu = nullptr;
    uint32_t command = 0;
    // The record is dropped only after the toolbox menu removed the item.
    if (!FindItem(args, &menu, &command) || !menu->menu.RemoveItem(command, false)) {
        return Bool(false);
    }
    menu->items.erase(command);
    return Bool(true);
}

char* CZR_ApiMenuBar::RemoveAllItems(const ZR_ApiArgs& args) {
    CZR_ApiMenuBarMenu* menu = Find(args);
    if (!menu || !menu->menu.RemoveAllItems()) {
        return Bool(false);
    }
    menu->items.clear();
    return Bool(true);
}

char* CZR_ApiMenuBar::CheckItem(const ZR_ApiArgs& args) {
    CZR_ApiMenuBarMenu* menu = nullptr;
    uint32_t command = 0;
    // FindItem fails for an unknown menu or text, and && then stops before the toolbox is touched;
    // here the flag is fixed true, UncheckItem passes false to the same call.
    return Bool(FindItem(args, &menu, &command) && menu->menu.CheckItem(command, false, true));
}

char* CZR_ApiMenuBar::UncheckItem(const ZR_ApiArgs& args) {
    CZR_ApiMenuBarMenu* menu = nullptr;
    uint32_t command = 0;
    return Bool(FindItem(args, &menu, &command) && menu->menu.CheckItem(command, false, false));
}

char* CZR_ApiMenuBar::ItemIsChecked(const ZR_ApiArgs& args) {
    CZR_ApiMenuBarMenu* menu = nullptr;
    uint32_t command = 0;
    // False both for an unchecked item and for an unknown menu or item; the movie cannot tell
    // these apart.
    return Bool(FindItem(args, &menu, &command) && menu->menu.IsItemChecked(command, false));
}

char* CZR_ApiMenuBar::EnableItem(const ZR_ApiArgs& args) {
    CZR_ApiMenuBarMenu* menu = nullptr;
    uint32_t command = 0;
    return Bool(FindItem(args, &menu, &command) && menu->menu.EnableItem(command, false, true));
}

char* CZR_ApiMenuBar::DisableItem(const ZR_ApiArgs& args) {
    CZR_ApiMenuBarMenu* menu = nullptr;
    uint32_t command = 0;
    return Bool(FindItem(args, &menu, &command) && menu->menu.EnableItem(command, false, false));
}

char* CZR_ApiMenuBar::ItemIsEnabled(const ZR_ApiArgs& args) {
    CZR_ApiMenuBarMenu* menu = nullptr;
    uint32_t command = 0;
    return Bool(FindItem(args, &menu, &command) && menu->menu.IsItemEnabled(command, false));
}

// --- Context-menu objects ----------------------------------------------------------------------

char* CZR_ApiMenuContext::Handle(std::string_view method, const ZR_ApiArgs& args) {
    static const ZR_ApiMethod<CZR_ApiMenuContext> kMethods[] = {
        {"addItem", &CZR_ApiMenuContext::AddItem},
        {"addSeparator", &CZR_ApiMenuContext::AddSeparator},
        {"removeItem", &CZR_ApiMenuContext::RemoveItem},
        {"removeAllItems", &CZR_ApiMenuContext::RemoveAllItems},
        {"checkItem", &CZR_ApiMenuContext::CheckItem},
        {"uncheckItem", &CZR_ApiMenuContext::UncheckItem},
        {"itemIsChecked", &CZR_ApiMenuContext::ItemIsChecked},
        {"enableItem", &CZR_ApiMenuContext::EnableItem},
        {"disableItem", &CZR_ApiMenuContext::DisableItem},
        {"itemIsEnabled", &CZR_ApiMenuContext::ItemIsEnabled},
    };
    return ZR_ApiCallMethod(*this, kMethods, method, args);
}

bool CZR_ApiMenuContext::FindCommand(uint32_t command, std::string* title,
                                     std::string* text) const {
    // A context object's own name stands in for the menu title when the movie is told of the
    // command.
    if (!FindIn(items, command, text)) {
        return false;
    }
    *title = name;
    return true;
}

bool CZR_ApiMenuContext::HasMenu() const {
    // False when the window gave no context menu at creation or that menu holds no toolbox menu.
    return contextMenu && contextMenu->menu;
}

bool CZR_ApiMenuContext::FindItem(const ZR_ApiArgs& args, uint32_t* command) const {
    if (!HasMenu()) {
        return false;
    }
    *command = ZR_ApiMenuFindItem(items, CZR_ApiFamily::DecodeText(args, 1).get());
    return *command != 0;
}

char* CZR_ApiMenuContext::AddItem(const ZR_ApiArgs& args) {
    if (!HasMenu()) {
        return Bool(false);
    }
    // Context items share the menu-bar items' counter, so commands stay unique across both kinds.
    const uint32_t command = NextItemCommand();
    const auto text = CZR_ApiFamily::DecodeText(args, 1);
    if (command == 0 || !contextMenu->AppendItem(command, text.get())) {
        return Bool(false);
    }
    items[command] = text.get();
    return Bool(true);
}

char* CZR_ApiMenuContext::AddSeparator(const ZR_ApiArgs&) {
    // Unlike the menu-bar version, no command number is spent on a separator here.
    return Bool(HasMenu() && contextMenu->AppendSeparator());
}

char* CZR_ApiMenuContext::RemoveItem(const ZR_ApiArgs& args) {
    uint32_t command = 0;
    // FindItem already fails when HasMenu is false, so contextMenu is never null by the time
    // RemoveItem runs.
    if (!FindItem(args, &command) || !contextMenu->RemoveItem(command, false)) {
        return Bool(false);
    }
    items.erase(command);
    return Bool(true);
}

char* CZR_ApiMenuContext::RemoveAllItems(const ZR_ApiArgs&) {
    if (!HasMenu() || !contextMenu->RemoveAllItems()) {
        return Bool(false);
    }
    // The menu is shared: every context object of the window has lost its items.
    family.ForgetContextItems();
    return Bool(true);
}

char* CZR_ApiMenuContext::CheckItem(const ZR_ApiArgs& args) {
    uint32_t command = 0;
    return Bool(FindItem(args, &command) &&
                contextMenu->CheckItem(command, false, CZR_ApiFamily::IsTrue(args, 2)));
}

char* CZR_ApiMenuContext::UncheckItem(const ZR_ApiArgs& args) {
    uint32_t command = 0;
    return Bool(FindItem(args, &command) && contextMenu->UncheckItem(command, false));
}

char* CZR_ApiMenuContext::ItemIsChecked(const ZR_ApiArgs& args) {
    uint32_t command = 0;
    return Bool(FindItem(args, &command) && contextMenu->IsItemChecked(command, false));
}

char* CZR_ApiMenuContext::EnableItem(const ZR_ApiArgs& args) {
    uint32_t command = 0;
    return Bool(FindItem(args, &command) &&
                contextMenu->EnableItem(command, false, CZR_ApiFamily::IsTrue(args, 2)));
}

char* CZR_ApiMenuContext::DisableItem(const ZR_ApiArgs& args) {
    uint32_t command = 0;
    return Bool(FindItem(args, &command) && contextMenu->DisableItem(command, false));
}

char* CZR_ApiMenuContext::ItemIsEnabled(const ZR_ApiArgs& args) {
    uint32_t command = 0;
    return Bool(FindItem(args, &command) && contextMenu->IsItemEnabled(command, false));
}

// --- The family --------------------------------------------------------------------------------

CZR_ApiMenu::~CZR_ApiMenu() {
    // Destroying the family deletes its objects, so its menus leave the bar even without the
    // WindowGone hook.
    RemoveAll();
}

char* CZR_ApiMenu::Handle(std::string_view method, const ZR_ApiArgs& args) {
    // The prefix is stripped before passing on: "MenuBar.addMenu" reaches HandleBar as "addMenu";
    // any other name answers no result.
    if (const auto rest = AfterPrefix(method, "MenuBar.")) {
        return HandleBar(*rest, args);
    }
    if (const auto rest = AfterPrefix(method, "MenuContext.")) {
        return HandleContext(*rest, args);
    }
    return nullptr;
}

char* CZR_ApiMenu::HandleBar(std::string_view method, const ZR_ApiArgs& args) {
    const std::string name = ObjectName(args);
    // "new" makes an object only when the name is free, so a repeated "new" reuses the existing
    // one; "new" is then passed to the object's Handle like any name, and its table has no "new"
    // entry.
    if (method == "new" && bars.count(name) == 0) {
        bars[name] = std::make_unique<CZR_ApiMenuBar>(menuBar);
    }
    const auto it = bars.find(name);
    // A method on a name never made with "new" answers no result.
    return it == bars.end() ? nullptr : it->second->Handle(method, args);
}

char* CZR_ApiMenu::HandleContext(std::string_view method, const ZR_ApiArgs& args) {
    const std::string name = ObjectName(args);
    if (method == "new" && contexts.count(name) == 0) {
        // Captured at creation: a context object made while window is null keeps a null menu and
        // answers false for every method.
        CZR_Menu* contextMenu = window ? &window->GetContextMenu() : nullptr;
        contexts[name] = std::make_unique<CZR_ApiMenuContext>(*this, name, contextMenu);
    }
    const auto it = contexts.find(name);
    return it == contexts.end() ? nullptr : it->second->Handle(method, args);
}

bool CZR_ApiMenu::FindCommand(uint32_t command, std::string* title, std::string* text) const {
    // Bar objects first, then context objects, each in name order; the first hit wins.
    for (const auto& [name, bar] : bars) {
        if (bar->FindCommand(command, title, text)) {
            return true;
        }
    }
    for (const auto& [name, context] : contexts) {
        if (context->FindCommand(command, title, text)) {
            return true;
        }
    }
    return false;
}

void CZR_ApiMenu::RemoveAll() {
    // Destroying bar objects takes their menus out of the bar; the window's context menu itself is
    // not emptied here, only the records go.
    bars.clear();
    contexts.clear();
}

void CZR_ApiMenu::ForgetContextItems() {
    for (const auto& [name, context] : contexts) {
        context->ForgetItems();
    }
}

void ZR_RegisterMenuFamily(CZR_VistrobeWindow& window, CZR_ApiFamilies& families) {
    // The hooks are set on the window class, so every registration installs the same two functions
    // again.
    CZR_VistrobeWindow::SetMovieMenuHooks({&FindCommandWindow, &WindowGone});
    auto menu = std::make_unique<CZR_ApiMenu>(window.GetApp());
    // SetWindow must run before any "MenuContext.new", because context objects take the window's
    // context menu only when they are made.
    menu->SetWindow(&window);
    families.Register(ZR_ApiFamilyId::Menu, std::move(menu));
}
