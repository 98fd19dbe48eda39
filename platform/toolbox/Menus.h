#pragma once

// Menus: menus and items with four-character commands, command keys, marks and enabling; the
// menu bar; the application menu; pop-up menus.
//
// Items are 1-based. Item 0 of EnableMenuItem/DisableMenuItem stands for the whole menu. A null
// menu in the command functions means the whole bar: the application menu first, then the bar's
// menus in order, each with its submenus. Linux has no global menu bar: the application menu (title
// set by SetApplicationMenuTitle) always carries Preferences ('pref', disabled until enabled) and
// Quit ('quit'), so both stay reachable after a menu bar drops its own items.

#include "platform/toolbox/Types.h"

#include <functional>
#include <string>
#include <vector>

namespace zr::tb {

using MenuItemAttributes = UInt32;
constexpr MenuItemAttributes kMenuItemAttrDisabled = 1u << 0;
constexpr MenuItemAttributes kMenuItemAttrSeparator = 1u << 6;

// Command-key modifiers of an item.
constexpr uint8_t kMenuNoModifiers = 0;
constexpr uint8_t kMenuShiftModifier = 1u << 0;
constexpr uint8_t kMenuOptionModifier = 1u << 1;
constexpr uint8_t kMenuControlModifier = 1u << 2;
constexpr uint8_t kMenuNoCommandModifier = 1u << 3;

constexpr char16_t noMark = 0;
constexpr char16_t checkMark = 18;

constexpr MenuCommand kHICommandQuit = FourCC("quit");
constexpr MenuCommand kHICommandPreferences = FourCC("pref");
constexpr MenuCommand kHICommandAbout = FourCC("abou");

OSStatus CreateNewMenu(MenuID id, const std::string& title, MenuRef* out);
MenuRef NewMenu(MenuID id, const std::string& title);
OSStatus DisposeMenu(MenuRef m);
bool IsValidMenu(MenuRef m);
MenuID GetMenuID(MenuRef m);
OSStatus SetMenuTitle(MenuRef m, const std::string& title);
std::string GetMenuTitle(MenuRef m);

UInt16 CountMenuItems(MenuRef m);
OSStatus AppendMenuItemText(MenuRef m, const std::string& text, MenuItemAttributes attributes,
                            MenuCommand command, MenuItemIndex* outIndex);
// afterItem 0 inserts at the top; past the end appends.
OSStatus InsertMenuItemText(MenuRef m, const std::string& text, MenuItemIndex afterItem,
                            MenuItemAttributes attributes, MenuCommand command,
                            MenuItemIndex* outIndex);
OSStatus DeleteMenuItem(MenuRef m, MenuItemIndex item);
OSStatus DeleteMenuItems(MenuRef m, MenuItemIndex first, UInt32 count);

OSStatus SetMenuItemText(MenuRef m, MenuItemIndex item, const std::string& text);
OSStatus GetMenuItemText(MenuRef m, MenuItemIndex item, std::string* out);
OSStatus SetMenuItemCommandID(MenuRef m, MenuItemIndex item, MenuCommand command);
OSStatus GetMenuItemCommandID(MenuRef m, MenuItemIndex item, MenuCommand* out);
// The key is a character (virtualKey false) or a virtual key code (virtualKey true).
OSStatus SetMenuItemCommandKey(MenuRef m, MenuItemIndex item, bool virtualKey, UInt16 key);
OSStatus GetMenuItemCommandKey(MenuRef m, MenuItemIndex item, bool virtualKey, UInt16* out);
OSStatus SetMenuItemModifiers(MenuRef m, MenuItemIndex item, uint8_t modifiers);
OSStatus GetMenuItemModifiers(MenuRef m, MenuItemIndex item, uint8_t* out);
OSStatus ChangeMenuItemAttributes(MenuRef m, MenuItemIndex item, MenuItemAttributes setThese,
                                  MenuItemAttributes clearThese);
OSStatus GetMenuItemAttributes(MenuRef m, MenuItemIndex item, MenuItemAttributes* out);
OSStatus SetMenuItemRefCon(MenuRef m, MenuItemIndex item, intptr_t refCon);
OSStatus GetMenuItemRefCon(MenuRef m, MenuItemIndex item, intptr_t* out);
OSStatus SetMenuItemHierarchicalMenu(MenuRef m, MenuItemIndex item, MenuRef submenu);
OSStatus GetMenuItemHierarchicalMenu(MenuRef m, MenuItemIndex item, MenuRef* out);

void CheckMenuItem(MenuRef m, MenuItemIndex item, bool checked);
void SetItemMark(MenuRef m, MenuItemIndex item, char16_t mark);
void GetItemMark(MenuRef m, MenuItemIndex item, char16_t* out);
void EnableMenuItem(MenuRef m, MenuItemIndex item);
void DisableMenuItem(MenuRef m, MenuItemIndex item);
bool IsMenuItemEnabled(MenuRef m, MenuItemIndex item);

// Commands. Enable/Disable act on the first item with the command (searching submenus).
OSStatus GetIndMenuItemWithCommandID(MenuRef m, MenuCommand command, UInt32 instance,
                                     MenuRef* outMenu, MenuItemIndex* outIndex);
void EnableMenuCommand(MenuRef m, MenuCommand command);
void DisableMenuCommand(MenuRef m, MenuCommand command);
bool IsMenuCommandEnabled(MenuRef m, MenuCommand command);

// The menu bar. A MenuBarHandle holds a list of menus (from a nib); SetMenuBar makes it current.
MenuBarHandle NewMenuBar();
OSStatus DisposeMenuBar(MenuBarHandle bar);
OSStatus AddMenuToMenuBar(MenuBarHandle bar, MenuRef m);
std::vector<MenuRef> GetMenuBarMenus(MenuBarHandle bar);
OSStatus SetMenuBar(MenuBarHandle bar);
// Inserts into the current bar before the menu with beforeID (0 or unknown: at the end).
void InsertMenu(MenuRef m, MenuID beforeID);
void DeleteMenu(MenuID id);
void ClearMenuBar();
// A menu of the current bar, or a submenu of one, by id.
MenuRef GetMenuHandle(MenuID id);
std::vector<MenuRef> GetCurrentMenuBarMenus();
// Whether the menu shows in the bar: the application menu, a menu of the current bar, or a
// submenu of one. A pop-up button's menu is in no bar.
bool IsMenuInMenuBar(MenuRef m);
void ShowMenuBar();
void HideMenuBar();
bool IsMenuBarVisible();
void DrawMenuBar();

MenuRef GetApplicationMenu();
void SetApplicationMenuTitle(const std::string& title);

// Pops the menu up at a global point and answers (menu id << 16) | item, or 0 when nothing was
// chosen. The choice comes from the backend (or the test script).
SInt32 PopUpMenuSelect(MenuRef m, SInt16 top, SInt16 left, MenuItemIndex popUpItem);
// Where the choice comes from without a backend (a test harness): the menu, the point and the
// item to pop up at give the answer. ResetToolbox removes it.
void SetPopUpMenuAnswerForTesting(std::function<SInt32(MenuRef, Point, MenuItemIndex)> answer);

} // namespace zr::tb
