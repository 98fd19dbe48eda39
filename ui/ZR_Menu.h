#pragma once

// Menu bar and menus on the toolbox model. Items are addressed by an item number and a flag:
// by command (the first item with that command in the menu or its submenus, acted on in the
// menu that holds it) or by the toolbox's 1-based index (RemoveItem and GetSubMenu take a
// 0-based position). Texts are NUL-terminated in the framework's encoding and are cut to 255
// bytes, as menu texts always were; a text that does not convert fails the operation. Operations
// on an object without a menu or bar answer false (or nothing) and change nothing.

#include "platform/toolbox/Menus.h"

#include <cstdint>

class CZR_Menu;
class CZR_Nib;

// Installs the menu bar "IDR_MENU" of the main nib. The nib's own Quit and Preferences items,
// each with the separator before it, leave menus 1000 and 1001: the application menu carries
// both commands, Preferences enabled.
bool ZR_InstallMenuBar();
// The same from another nib.
bool ZR_InstallMenuBar(const CZR_Nib* nib);

// --- The menu bar ------------------------------------------------------------------------------

bool ZR_MenuBarLoadFromNib(const zr::tb::NibRef* nib, const char* name, zr::tb::MenuBarHandle* out);
bool ZR_MenuBarDispose(zr::tb::MenuBarHandle bar);
bool ZR_MenuBarInstall(zr::tb::MenuBarHandle bar);
bool ZR_MenuBarShow(bool on);
bool ZR_MenuBarIsVisible();
zr::tb::MenuRef ZR_MenuBarGetMenu(int16_t menuId);
// Before the menu `beforeId` of the current bar; 0 (or an unknown id) appends.
bool ZR_MenuBarInsertMenu(zr::tb::MenuRef menu, int16_t beforeId);
bool ZR_MenuBarAppendMenu(zr::tb::MenuRef menu);
bool ZR_MenuBarRemoveMenu(int16_t menuId);

class CZR_MenuBar {
public:
    CZR_MenuBar() = default;
    // The bar is never disposed by the object.
    ~CZR_MenuBar() = default;

    bool Attach(zr::tb::MenuBarHandle* bar, int number);
    bool LoadFromNib(const zr::tb::NibRef* nib, const char* name);
    // There are no menu-bar resources here: always false.
    bool LoadFromResource(int16_t id);
    bool Install();
    bool Show(bool on);
    bool Hide();
    bool IsVisible();
    zr::tb::MenuRef GetMenuHandle(int16_t menuId);
    bool AddMenu(CZR_Menu& menu);
    bool AppendMenu(CZR_Menu& menu);
    bool InsertMenu(CZR_Menu& menu, int16_t beforeId);
    bool RemoveMenu(int16_t menuId);

    zr::tb::MenuBarHandle bar;
    int number = 0;
    bool owned = false;
};

// --- Menus -------------------------------------------------------------------------------------

zr::tb::MenuRef ZR_MenuCreate(int16_t menuId, const char* title);
// Disposes a menu made by ZR_MenuCreate; it leaves the bar and any control that shows it.
bool ZR_MenuDispose(zr::tb::MenuRef menu);
bool ZR_MenuLoadFromNib(const zr::tb::NibRef* nib, const char* name, zr::tb::MenuRef* out);
int ZR_MenuGetItemCount(zr::tb::MenuRef menu);
bool ZR_MenuAppendItem(zr::tb::MenuRef menu, uint32_t command, const char* text, uint8_t modifiers,
                       char key, bool virtualKey);
bool ZR_MenuInsertItem(zr::tb::MenuRef menu, int afterIndex, uint32_t command, const char* text,
                       uint8_t modifiers, char key, bool virtualKey);
bool ZR_MenuAppendSeparator(zr::tb::MenuRef menu);
bool ZR_MenuInsertSeparator(zr::tb::MenuRef menu, int afterIndex);
bool ZR_MenuRemoveItem(zr::tb::MenuRef menu, uint32_t id, bool byIndex);
bool ZR_MenuRemoveAllItems(zr::tb::MenuRef menu);
bool ZR_MenuIsItemChecked(zr::tb::MenuRef menu, uint32_t id, bool byIndex);
bool ZR_MenuIsItemEnabled(zr::tb::MenuRef menu, uint32_t id, bool byIndex);
bool ZR_MenuCheckItem(zr::tb::MenuRef menu, uint32_t id, bool byIndex, bool check);
bool ZR_MenuEnableItem(zr::tb::MenuRef menu, uint32_t id, bool byIndex, bool enable);
// `buffer` holds at least 256 bytes.
bool ZR_MenuGetItemText(zr::tb::MenuRef menu, char* buffer, uint32_t id, bool byIndex);
bool ZR_MenuSetItemText(zr::tb::MenuRef menu, const char* text, uint32_t id, bool byIndex);
// The submenu of the item at the 0-based position; null when it has none. False on error.
bool ZR_MenuGetSubMenu(zr::tb::MenuRef menu, int position, zr::tb::MenuRef* out);
bool ZR_MenuEnableAllItems(zr::tb::MenuRef menu, bool enable);
// The choice as (menu id << 16) | item; 0 when nothing was chosen.
int32_t ZR_MenuPopUp(zr::tb::MenuRef menu, int16_t x, int16_t y);

class CZR_Menu {
public:
    explicit CZR_Menu(zr::tb::MenuRef attached = {});
    // The menu is never disposed by the object.
    ~CZR_Menu() = default;

    void Attach(zr::tb::MenuRef attached);
    bool Create(int16_t menuId, const char* menuTitle);
    bool LoadFromNib(const zr::tb::NibRef* nib, const char* name);
    // There are no menu resources here: always false.
    bool LoadFromResource(int16_t id);
    char* GetTitle() { return title; }
    int GetItemCount();
    bool AppendItem(uint32_t command, const char* text, uint8_t modifiers = 0, char key = 0,
                    bool virtualKey = false);
    bool InsertItem(int afterIndex, uint32_t command, const char* text, uint8_t modifiers = 0,
                    char key = 0, bool virtualKey = false);
    bool AppendSeparator();
    bool InsertSeparator(int afterIndex);
    bool RemoveItem(uint32_t id, bool byIndex);
    bool RemoveAllItems();
    bool IsItemChecked(uint32_t id, bool byIndex);
    bool IsItemEnabled(uint32_t id, bool byIndex);
    bool CheckItem(uint32_t id, bool byIndex, bool check);
    bool UncheckItem(uint32_t id, bool byIndex);
    bool EnableItem(uint32_t id, bool byIndex, bool enable);
    bool DisableItem(uint32_t id, bool byIndex);
    bool GetItemText(char* buffer, uint32_t id, bool byIndex);
    bool SetItemText(const char* text, uint32_t id, bool byIndex);
    bool GetSubMenu(int position, CZR_Menu* out);
    bool DisableAllItems();
    bool EnableAllItems(bool enable);
    int32_t PopUp(int16_t x, int16_t y);

    zr::tb::MenuRef menu;
    char title[256] = {};
    bool held = false;
};
