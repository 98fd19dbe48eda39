/*
 * Keeps menus and menu bars as objects in the shared state S(), addressed by handles built from
 * NewId ids rather than by MenuID. Item setters go through SetField, which calls NotifyMenu only
 * when the item really changed, while bar edits call NotifyMenuBar. Command lookups walk the
 * application menu first, then the current bar's menus, depth-first into submenus, with every
 * recursion capped past depth 16. ResetMenus creates the application menu, carrying Preferences
 * and Quit, that those walks visit first.
 */
#include "platform/toolbox/State.h"

#include <algorithm>

namespace zr::tb {

using namespace detail;

namespace {

// Turns the 1-based index into a vector slot; index 0, past the end or an unknown menu give
// nullptr, so the item getters and setters answer menuItemNotFoundErr there.
MenuItem* Item(MenuRef m, MenuItemIndex item) {
    MenuObj* menu = Mnu(m);
    if (!menu || item < 1 || item > menu->items.size())
        return nullptr;
    return &menu->items[item - 1];
}

void Changed(MenuRef m) {
    NotifyMenu(m);
}

// Menus searched for a command: the menu and its submenus, or the whole bar for a null menu.
std::vector<MenuRef> SearchRoots(MenuRef m) {
    // A given menu alone is the root; its submenus are reached by FindCommand.
    if (m)
        return {m};
    // The application menu goes first, so its Preferences and Quit win over items with the same
    // command in the bar's menus.
    std::vector<MenuRef> roots{S().appMenu};
    roots.insert(roots.end(), S().barMenus.begin(), S().barMenus.end());
    return roots;
}

// Tests each item before descending into its submenu, then moves on to the next item. instance is
// a reference, so the countdown runs across the whole walk and across roots: instance 2 skips the
// first match anywhere and stops at the second. The depth cap bounds the recursion when submenus
// refer back to each other.
bool FindCommand(MenuRef m, MenuCommand command, UInt32& instance, MenuRef* outMenu,
                 MenuItemIndex* outIndex, int depth) {
    MenuObj* menu = Mnu(m);
    if (!menu || depth > 16)
        return false;
    for (size_t i = 0; i < menu->items.size(); ++i) {
        const MenuItem& it = menu->items[i];
        // Command 0 never matches, so items without a command are passed over; short-circuiting
        // means instance counts down only on a real match.
        if (it.command == command && command != 0 && --instance == 0) {
            *outMenu = m;
            *outIndex = MenuItemIndex(i + 1);
            return true;
        }
        if (it.submenu && FindCommand(it.submenu, command, instance, outMenu, outIndex, depth + 1))
            return true;
    }
    return false;
}

// Pre-order: the menu itself, then its submenus in item order; the first menu carrying the id
// wins.
MenuRef FindByID(MenuRef m, MenuID id, int depth) {
    MenuObj* menu = Mnu(m);
    if (!menu || depth > 16)
        return nullptr;
    if (menu->menuID == id)
        return m;
    for (const MenuItem& it : menu->items) {
        // An item without a submenu passes a null ref, which Mnu rejects, ending that branch.
        if (MenuRef found = FindByID(it.submenu, id, depth + 1))
            return found;
    }
    return nullptr;
}

// True when m is the holder itself or is reachable through its submenus within the depth cap.
bool HoldsMenu(MenuRef holder, MenuRef m, int depth) {
    MenuObj* menu = Mnu(holder);
    if (!menu || depth > 16)
        return false;
    if (holder == m)
        return true;
    return std::any_of(menu->items.begin(), menu->items.end(),
                       [&](const MenuItem& it) { return HoldsMenu(it.submenu, m, depth + 1); });
}

} // namespace

OSStatus CreateNewMenu(MenuID id, const std::string& title, MenuRef* out) {
    if (!out)
        return paramErr;
    // The MenuRef is a fresh object id, not the MenuID, so several menus may share one MenuID.
    auto menu = std::make_unique<MenuObj>();
    menu->id = NewId();
    menu->menuID = id;
    menu->title = title;
    *out = MenuRef(menu->id);
    S().menus[menu->id] = std::move(menu);
    return noErr;
}

MenuRef NewMenu(MenuID id, const std::string& title) {
    MenuRef m;
    // The status is ignored; with a non-null out pointer creation cannot fail.
    CreateNewMenu(id, title, &m);
    return m;
}

OSStatus DisposeMenu(MenuRef m) {
    if (!Mnu(m) || m == S().appMenu)
        return paramErr;
    // Drops the menu from the current bar, every stored bar and every control before erasing it;
    // items of other menus keep their submenu ref, which GetMenuItemHierarchicalMenu then reads
    // back as null.
    std::erase(S().barMenus, m);
    for (auto& [id, bar] : S().bars)
        std::erase(bar->menus, m);
    for (auto& [id, c] : S().controls) {
        if (c->menu == m)
            c->menu = nullptr;
    }
    S().menus.erase(m.Id());
    NotifyMenuBar();
    return noErr;
}

bool IsValidMenu(MenuRef m) {
    return Mnu(m) != nullptr;
}

MenuID GetMenuID(MenuRef m) {
    MenuObj* menu = Mnu(m);
    return menu ? menu->menuID : 0;
}

OSStatus SetMenuTitle(MenuRef m, const std::string& title) {
    MenuObj* menu = Mnu(m);
    if (!menu)
        return paramErr;
    menu->title = title;
    Changed(m);
    return noErr;
}

std::string GetMenuTitle(MenuRef m) {
    MenuObj* menu = Mnu(m);
    return menu ? menu->title : std::string();
}

UInt16 CountMenuItems(MenuRef m) {
    MenuObj* menu = Mnu(m);
    return menu ? UInt16(menu->items.size()) : 0;
}

OSStatus AppendMenuItemText(MenuRef m, const std::string& text, MenuItemAttributes attributes,
                            MenuCommand command, MenuItemIndex* outIndex) {
    // 0xFFFF is clamped to the item count by InsertMenuItemText, which appends.
    return InsertMenuItemText(m, text, 0xFFFF, attributes, command, outIndex);
}

OSStatus InsertMenuItemText(MenuRef m, const std::string& text, MenuItemIndex afterItem,
                            MenuItemAttributes attributes, MenuCommand command,
                            MenuItemIndex* outIndex) {
    MenuObj* menu = Mnu(m);
    if (!menu)
        return paramErr;
    MenuItem item;
    item.text = text;
    item.command = command;
    item.attributes = attributes;
    // The enabled flag is kept apart from the disabled bit; GetMenuItemAttributes merges them
    // back.
    item.enabled = (attributes & kMenuItemAttrDisabled) == 0;
    // afterItem counts the items kept before the new one: afterItem 2 in a 5-item menu inserts at
    // slot 2, and the new item is number 3.
    size_t pos = std::min<size_t>(afterItem, menu->items.size());
    menu->items.insert(menu->items.begin() + pos, item);
    if (outIndex)
        *outIndex = MenuItemIndex(pos + 1);
    Changed(m);
    return noErr;
}

OSStatus DeleteMenuItem(MenuRef m, MenuItemIndex item) {
    return DeleteMenuItems(m, item, 1);
}

OSStatus DeleteMenuItems(MenuRef m, MenuItemIndex first, UInt32 count) {
    MenuObj* menu = Mnu(m);
    if (!menu || first < 1 || first > menu->items.size())
        return menuItemNotFoundErr;
    // The range is clamped to the end: first 4 with count 10 in a 5-item menu erases items 4 and
    // 5. Count 0 erases nothing but still notifies.
    size_t end = std::min<size_t>(first - 1 + size_t(count), menu->items.size());
    menu->items.erase(menu->items.begin() + (first - 1), menu->items.begin() + end);
    Changed(m);
    return noErr;
}

template <class F> static OSStatus SetField(MenuRef m, MenuItemIndex item, F apply) {
    MenuItem* it = Item(m, item);
    if (!it)
        return menuItemNotFoundErr;
    // A setter that leaves the item as it was tells no one: the bars would be built again as
    // they are.
    const MenuItem before = *it;
    apply(*it);
    if (!(*it == before))
        Changed(m);
    return noErr;
}

OSStatus SetMenuItemText(MenuRef m, MenuItemIndex item, const std::string& text) {
    return SetField(m, item, [&](MenuItem& it) { it.text = text; });
}

OSStatus GetMenuItemText(MenuRef m, MenuItemIndex item, std::string* out) {
    return ReadField(Item(m, item), out, menuItemNotFoundErr,
                     [](const MenuItem& it) { return it.text; });
}

OSStatus SetMenuItemCommandID(MenuRef m, MenuItemIndex item, MenuCommand command) {
    return SetField(m, item, [&](MenuItem& it) { it.command = command; });
}

OSStatus GetMenuItemCommandID(MenuRef m, MenuItemIndex item, MenuCommand* out) {
    return ReadField(Item(m, item), out, menuItemNotFoundErr,
                     [](const MenuItem& it) { return it.command; });
}

OSStatus SetMenuItemCommandKey(MenuRef m, MenuItemIndex item, bool virtualKey, UInt16 key) {
    return SetField(m, item, [&](MenuItem& it) {
        // Character and virtual key share one slot; the flag records which kind it holds.
        it.key = key;
        it.virtualKey = virtualKey;
    });
}

OSStatus GetMenuItemCommandKey(MenuRef m, MenuItemIndex item, bool virtualKey, UInt16* out) {
    return ReadField(Item(m, item), out, menuItemNotFoundErr, [virtualKey](const MenuItem& it) {
        // Asking for the other kind reads 0: an item with the character ',' asked with virtualKey
        // true answers 0.
        return it.virtualKey == virtualKey ? it.key : 0;
    });
}

OSStatus SetMenuItemModifiers(MenuRef m, MenuItemIndex item, uint8_t modifiers) {
    return SetField(m, item, [&](MenuItem& it) { it.modifiers = modifiers; });
}

OSStatus GetMenuItemModifiers(MenuRef m, MenuItemIndex item, uint8_t* out) {
    return ReadField(Item(m, item), out, menuItemNotFoundErr,
                     [](const MenuItem& it) { return it.modifiers; });
}

OSStatus ChangeMenuItemAttributes(MenuRef m, MenuItemIndex item, MenuItemAttributes setThese,
                                  MenuItemAttributes clearThese) {
    return SetField(m, item, [&](MenuItem& it) {
        // Set is applied before clear, so a bit named in both ends up cleared; the enabled flag
        // follows the same order.
        it.attributes = (it.attributes | setThese) & ~clearThese;
        if (setThese & kMenuItemAttrDisabled)
            it.enabled = false;
        if (clearThese & kMenuItemAttrDisabled)
            it.enabled = true;
    });
}

OSStatus GetMenuItemAttributes(MenuRef m, MenuItemIndex item, MenuItemAttributes* out) {
    return ReadField(Item(m, item), out, menuItemNotFoundErr, [](const MenuItem& it) {
        // The stored disabled bit is replaced by the enabled flag, so EnableMenuItem and
        // DisableMenuItem show up here too.
        return (it.attributes & ~kMenuItemAttrDisabled) | (it.enabled ? 0 : kMenuItemAttrDisabled);
    });
}

OSStatus SetMenuItemRefCon(MenuRef m, MenuItemIndex item, intptr_t refCon) {
    MenuItem* it = Item(m, item);
    if (!it)
        return menuItemNotFoundErr;
    // Written directly instead of through SetField, so a refCon change sends no notification.
    it->refCon = refCon;
    return noErr;
}

OSStatus GetMenuItemRefCon(MenuRef m, MenuItemIndex item, intptr_t* out) {
    return ReadField(Item(m, item), out, menuItemNotFoundErr,
                     [](const MenuItem& it) { return it.refCon; });
}

OSStatus SetMenuItemHierarchicalMenu(MenuRef m, MenuItemIndex item, MenuRef submenu) {
    // Only a menu naming itself is refused; a null submenu clears the link.
    if (submenu && (!Mnu(submenu) || submenu == m))
        return paramErr;
    return SetField(m, item, [&](MenuItem& it) { it.submenu = submenu; });
}

OSStatus GetMenuItemHierarchicalMenu(MenuRef m, MenuItemIndex item, MenuRef* out) {
    // A submenu disposed since it was set reads back as null.
    return ReadField(Item(m, item), out, menuItemNotFoundErr,
                     [](const MenuItem& it) { return Mnu(it.submenu) ? it.submenu : MenuRef(); });
}

void CheckMenuItem(MenuRef m, MenuItemIndex item, bool checked) {
    // Goes through SetItemMark and SetField, so a mark that is already set sends nothing.
    SetItemMark(m, item, checked ? checkMark : noMark);
}

void SetItemMark(MenuRef m, MenuItemIndex item, char16_t mark) {
    SetField(m, item, [&](MenuItem& it) { it.mark = mark; });
}

void GetItemMark(MenuRef m, MenuItemIndex item, char16_t* out) {
    MenuItem* it = Item(m, item);
    if (out)
        *out = it ? it->mark : noMark;
}

void EnableMenuItem(MenuRef m, MenuItemIndex item) {
    // Item 0 flips the menu's own flag and leaves each item's flag as it was; a notification goes
    // out only on a change.
    if (item == 0) {
        if (MenuObj* menu = Mnu(m); menu && !menu->enabled) {
            menu->enabled = true;
            Changed(m);
        }
        return;
    }
    SetField(m, item, [](MenuItem& it) { it.enabled = true; });
}

void DisableMenuItem(MenuRef m, MenuItemIndex item) {
    if (item == 0) {
        if (MenuObj* menu = Mnu(m); menu && menu->enabled) {
            menu->enabled = false;
            Changed(m);
        }
        return;
    }
    SetField(m, item, [](MenuItem& it) { it.enabled = false; });
}

bool IsMenuItemEnabled(MenuRef m, MenuItemIndex item) {
    MenuObj* menu = Mnu(m);
    // A disabled menu makes each of its items report disabled, though the item flags are kept.
    if (!menu || !menu->enabled)
        return false;
    if (item == 0)
        return true;
    MenuItem* it = Item(m, item);
    return it && it->enabled;
}

OSStatus GetIndMenuItemWithCommandID(MenuRef m, MenuCommand command, UInt32 instance,
                                     MenuRef* outMenu, MenuItemIndex* outIndex) {
    // The countdown in FindCommand starts from instance, so 0 is refused rather than searched.
    if (instance == 0)
        return paramErr;
    MenuRef foundMenu;
    MenuItemIndex foundIndex = 0;
    // The same instance counter runs through every root, so the nth match counts across the
    // application menu and the bar menus together.
    for (MenuRef root : SearchRoots(m)) {
        if (FindCommand(root, command, instance, &foundMenu, &foundIndex, 0)) {
            if (outMenu)
                *outMenu = foundMenu;
            if (outIndex)
                *outIndex = foundIndex;
            return noErr;
        }
    }
    return menuItemNotFoundErr;
}

void EnableMenuCommand(MenuRef m, MenuCommand command) {
    MenuRef menu;
    MenuItemIndex index = 0;
    // Acts on the first match only; later items with the same command keep their state.
    if (GetIndMenuItemWithCommandID(m, command, 1, &menu, &index) == noErr)
        EnableMenuItem(menu, index);
}

void DisableMenuCommand(MenuRef m, MenuCommand command) {
    MenuRef menu;
    MenuItemIndex index = 0;
    if (GetIndMenuItemWithCommandID(m, command, 1, &menu, &index) == noErr)
        DisableMenuItem(menu, index);
}

bool IsMenuCommandEnabled(MenuRef m, MenuCommand command) {
    MenuRef menu;
    MenuItemIndex index = 0;
    // Also false when no item carries the command.
    if (GetIndMenuItemWithCommandID(m, command, 1, &menu, &index) != noErr)
        return false;
    return IsMenuItemEnabled(menu, index);
}

MenuBarHandle NewMenuBar() {
    auto bar = std::make_unique<MenuBarObj>();
    bar->id = NewId();
    // The handle is taken before bar is moved into the map.
    MenuBarHandle h(bar->id);
    S().bars[bar->id] = std::move(bar);
    return h;
}

OSStatus DisposeMenuBar(MenuBarHandle bar) {
    // erase answers the number removed, 1 when the bar existed; the current bar's copied menu list
    // stays.
    return S().bars.erase(bar.Id()) ? noErr : paramErr;
}

OSStatus AddMenuToMenuBar(MenuBarHandle bar, MenuRef m) {
    auto it = S().bars.find(bar.Id());
    if (it == S().bars.end() || !Mnu(m))
        return paramErr;
    // No duplicate check, and no notification: a stored bar shows only once SetMenuBar copies it.
    it->second->menus.push_back(m);
    return noErr;
}

std::vector<MenuRef> GetMenuBarMenus(MenuBarHandle bar) {
    auto it = S().bars.find(bar.Id());
    return it == S().bars.end() ? std::vector<MenuRef>() : it->second->menus;
}

OSStatus SetMenuBar(MenuBarHandle bar) {
    auto it = S().bars.find(bar.Id());
    if (it == S().bars.end())
        return paramErr;
    // Copies the list, so later additions to this handle change the current bar only after another
    // SetMenuBar.
    S().barMenus = it->second->menus;
    NotifyMenuBar();
    return noErr;
}

void InsertMenu(MenuRef m, MenuID beforeID) {
    // A menu already in the bar is not inserted twice.
    if (!Mnu(m) || std::find(S().barMenus.begin(), S().barMenus.end(), m) != S().barMenus.end())
        return;
    // beforeID 0 never matches and an unknown id finds nothing, so pos is the end in both cases.
    auto pos = std::find_if(S().barMenus.begin(), S().barMenus.end(),
                            [&](MenuRef x) { return beforeID != 0 && GetMenuID(x) == beforeID; });
    S().barMenus.insert(pos, m);
    NotifyMenuBar();
}

void DeleteMenu(MenuID id) {
    // Removes only the first top-level menu with the id; submenus are not searched.
    auto it = std::find_if(S().barMenus.begin(), S().barMenus.end(),
                           [&](MenuRef x) { return GetMenuID(x) == id; });
    if (it == S().barMenus.end())
        return;
    S().barMenus.erase(it);
    NotifyMenuBar();
}

void ClearMenuBar() {
    S().barMenus.clear();
    NotifyMenuBar();
}

MenuRef GetMenuHandle(MenuID id) {
    // The first match in bar order wins; unlike IsMenuInMenuBar, the application menu is not
    // searched.
    for (MenuRef m : S().barMenus) {
        if (MenuRef found = FindByID(m, id, 0))
            return found;
    }
    return nullptr;
}

std::vector<MenuRef> GetCurrentMenuBarMenus() {
    return S().barMenus;
}

bool IsMenuInMenuBar(MenuRef m) {
    // The null menu makes SearchRoots list the application menu as well as the bar's menus.
    const std::vector<MenuRef> roots = SearchRoots(nullptr);
    return std::any_of(roots.begin(), roots.end(),
                       [m](MenuRef root) { return HoldsMenu(root, m, 0); });
}

void ShowMenuBar() {
    S().barVisible = true;
    NotifyMenuBar();
}

void HideMenuBar() {
    S().barVisible = false;
    NotifyMenuBar();
}

bool IsMenuBarVisible() {
    return S().barVisible;
}
// Only sends the bar notification; nothing is drawn here.
void DrawMenuBar() {
    NotifyMenuBar();
}

MenuRef GetApplicationMenu() {
    return S().appMenu;
}

void SetApplicationMenuTitle(const std::string& title) {
    SetMenuTitle(S().appMenu, title);
}

void SetPopUpMenuAnswerForTesting(std::function<SInt32(MenuRef, Point, MenuItemIndex)> answer) {
    S().popupAnswer = std::move(answer);
}

SInt32 PopUpMenuSelect(MenuRef m, SInt16 top, SInt16 left, MenuItemIndex popUpItem) {
    if (!Mnu(m))
        return 0;
    SInt32 choice = 0;
    Point where{top, left};
    // The backend is asked first; the scripted answer is used only without a backend, and with
    // neither the call fails.
    if (S().backend)
        choice = S().backend.load()->PopUpMenu(m, where, popUpItem);
    else if (S().popupAnswer)
        choice = S().popupAnswer(m, where, popUpItem);
    else
        Fail("pop-up menu \"" + GetMenuTitle(m) + "\" shown with no answer scripted");
    // The high 16 bits name a menu id searched in m and its submenus, the low 16 bits the item:
    // 0x00050003 means item 3 of menu id 5.
    MenuRef chosen = FindByID(m, MenuID(choice >> 16), 0);
    MenuItemIndex item = MenuItemIndex(choice & 0xFFFF);
    // A missing item, a disabled item or an item of a disabled menu answers 0, as does a separator
    // below.
    if (!chosen || !IsMenuItemEnabled(chosen, item))
        return 0;
    MenuItemAttributes attrs = 0;
    GetMenuItemAttributes(chosen, item, &attrs);
    return (attrs & kMenuItemAttrSeparator) ? 0 : choice;
}

namespace detail {

void ResetMenus() {
    // Items are appended to a fresh empty menu, so Preferences is item 1, the separator item 2 and
    // Quit item 3, the indices the command-key calls below rely on.
    MenuRef app = NewMenu(0, "Application");
    AppendMenuItemText(app, "Preferences…", kMenuItemAttrDisabled, kHICommandPreferences, nullptr);
    SetMenuItemCommandKey(app, 1, false, ',');
    AppendMenuItemText(app, "", kMenuItemAttrSeparator, 0, nullptr);
    AppendMenuItemText(app, "Quit", 0, kHICommandQuit, nullptr);
    SetMenuItemCommandKey(app, 3, false, 'Q');
    S().appMenu = app;
}

} // namespace detail

} // namespace zr::tb
