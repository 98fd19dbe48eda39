#pragma once

// The "Menu." family: menus the movie builds while it runs. "MenuBar." objects, named by the
// movie, own menus of items and separators in the application's menu bar; "MenuContext." objects
// add items to their window's context menu. The movie addresses an item by its text; each item
// carries a command number from one counter for the run, so a chosen item is told to the movie
// that built it as "onMenuCommand" with its menu's title (or its context object's name) and its
// text, whichever window was in front. A window's menus leave the bar when the window goes.

#include "runtime/ZR_ApiFamily.h"
#include "ui/ZR_Menu.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class CZR_ApiFamilies;
class CZR_ApiMenu;
class CZR_VistrobeWindow;

// Items by command number, so ascending order is the order in which they were added.
using ZR_ApiMenuItems = std::map<uint32_t, std::string>;

// The first command number of the items whose text is `text`; 0 when there is none.
uint32_t ZR_ApiMenuFindItem(const ZR_ApiMenuItems& items, const char* text);

// A menu of a menu-bar object. The menu leaves the bar and is disposed with the object.
class CZR_ApiMenuBarMenu {
public:
    CZR_ApiMenuBarMenu() = default;
    ~CZR_ApiMenuBarMenu();
    CZR_ApiMenuBarMenu(const CZR_ApiMenuBarMenu&) = delete;
    CZR_ApiMenuBarMenu& operator=(const CZR_ApiMenuBarMenu&) = delete;

    ZR_ApiMenuItems items;
    CZR_Menu menu;
    int16_t number = 0; // 0 until created
};

// A named menu-bar object: its menus by title. Argument 1 is a menu title and argument 2 an
// item text, both base64; every method answers true or false.
class CZR_ApiMenuBar {
public:
    explicit CZR_ApiMenuBar(CZR_MenuBar& bar) : bar(bar) {}

    char* Handle(std::string_view method, const ZR_ApiArgs& args);
    // The title and item text of a command one of the menus holds.
    bool FindCommand(uint32_t command, std::string* title, std::string* text) const;

    char* AddMenu(const ZR_ApiArgs& args);
    char* RemoveMenu(const ZR_ApiArgs& args);
    char* RemoveAllMenus(const ZR_ApiArgs& args);
    char* AddItem(const ZR_ApiArgs& args);
    char* AddSeparator(const ZR_ApiArgs& args);
    char* RemoveItem(const ZR_ApiArgs& args);
    char* RemoveAllItems(const ZR_ApiArgs& args);
    char* CheckItem(const ZR_ApiArgs& args);
    char* UncheckItem(const ZR_ApiArgs& args);
    char* ItemIsChecked(const ZR_ApiArgs& args);
    char* EnableItem(const ZR_ApiArgs& args);
    char* DisableItem(const ZR_ApiArgs& args);
    char* ItemIsEnabled(const ZR_ApiArgs& args);

private:
    // The menu titled by argument 1; null when this object has none.
    CZR_ApiMenuBarMenu* Find(const ZR_ApiArgs& args) const;
    // The menu titled by argument 1 and the command of the item named by argument 2; false when
    // either is missing.
    bool FindItem(const ZR_ApiArgs& args, CZR_ApiMenuBarMenu** menu, uint32_t* command) const;

    CZR_MenuBar& bar; // the family's
    std::map<std::string, std::unique_ptr<CZR_ApiMenuBarMenu>> menus;
};

// A named context-menu object: its items in the window's context menu, which every context
// object of the window shares. Argument 1 is an item text (base64) and argument 2 a flag (plain);
// every method answers true or false, false when the window has no context menu.
class CZR_ApiMenuContext {
public:
    CZR_ApiMenuContext(CZR_ApiMenu& family, std::string name, CZR_Menu* contextMenu)
        : family(family), name(std::move(name)), contextMenu(contextMenu) {}

    char* Handle(std::string_view method, const ZR_ApiArgs& args);
    bool FindCommand(uint32_t command, std::string* title, std::string* text) const;
    void ForgetItems() { items.clear(); }

    char* AddItem(const ZR_ApiArgs& args);
    char* AddSeparator(const ZR_ApiArgs& args);
    char* RemoveItem(const ZR_ApiArgs& args);
    char* RemoveAllItems(const ZR_ApiArgs& args);
    char* CheckItem(const ZR_ApiArgs& args);
    char* UncheckItem(const ZR_ApiArgs& args);
    char* ItemIsChecked(const ZR_ApiArgs& args);
    char* EnableItem(const ZR_ApiArgs& args);
    char* DisableItem(const ZR_ApiArgs& args);
    char* ItemIsEnabled(const ZR_ApiArgs& args);

private:
    bool HasMenu() const;
    // The command of the item named by argument 1; false when the menu or the item is missing.
    bool FindItem(const ZR_ApiArgs& args, uint32_t* command) const;

    CZR_ApiMenu& family;
    ZR_ApiMenuItems items;
    std::string name;
    CZR_Menu* contextMenu; // the window's, not owned
};

class CZR_ApiMenu : public CZR_ApiFamily {
public:
    using CZR_ApiFamily::CZR_ApiFamily;
    ~CZR_ApiMenu() override;

    char* Handle(std::string_view method, const ZR_ApiArgs& args) override;

    // The window whose context menu the context objects use and whose movie is told of
    // commands; set by the window once the family is made.
    void SetWindow(CZR_VistrobeWindow* owningWindow) { window = owningWindow; }
    CZR_VistrobeWindow* GetWindow() const { return window; }

    // The menu title (or context object name) and the item text of a command this family's
    // menus hold: menu-bar objects by name and their menus by title, then context objects by
    // name. False when none holds it.
    bool FindCommand(uint32_t command, std::string* title, std::string* text) const;
    // Deletes every object: the menus leave the bar, the context items are forgotten.
    void RemoveAll();
    // The context menu was emptied: no context object holds an item any more.
    void ForgetContextItems();

private:
    char* HandleBar(std::string_view method, const ZR_ApiArgs& args);
    char* HandleContext(std::string_view method, const ZR_ApiArgs& args);

    std::map<std::string, std::unique_ptr<CZR_ApiMenuBar>> bars;
    std::map<std::string, std::unique_ptr<CZR_ApiMenuContext>> contexts;
    CZR_MenuBar menuBar;
    CZR_VistrobeWindow* window = nullptr; // not owned
};

// Registers the window's Menu family and lets the projector windows find the movie of a menu
// command and take a closed window's menus out of the bar.
void ZR_RegisterMenuFamily(CZR_VistrobeWindow& window, CZR_ApiFamilies& families);
