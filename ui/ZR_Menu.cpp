/*
 * Wraps toolbox menus and the menu bar with framework-encoded texts and command-or-index item
 * addressing. The free functions do the work; CZR_MenuBar and CZR_Menu hold a handle and forward
 * each call to them, so an object with no menu fails through the same validity checks. Texts pass
 * through ToToolbox on the way in and FromToolbox on the way out, both cut to 255 bytes by
 * CutToStr255. FindItem turns an item number and flag into the owning menu and index that every
 * per-item operation acts on.
 */
#include "ui/ZR_Menu.h"

#include "foundation/ZR_CFString.h"
#include "foundation/ZR_System.h"
#include "platform/toolbox/Nib.h"
#include "ui/ZR_Nib.h"

#include <algorithm>
#include <cstring>
#include <string>

using namespace zr::tb;

namespace {

// Menus whose nib-supplied Quit and Preferences items ZR_InstallMenuBar removes.
constexpr MenuID kApplicationMenuId = 1000;
constexpr MenuID kEditMenuId = 1001;
constexpr size_t kStr255 = 255;

// The first 255 bytes of a text in the framework's encoding, never cutting a UTF-8 character.
std::string CutToStr255(std::string bytes) {
    // A text of at most 255 bytes passes unchanged.
    if (bytes.size() <= kStr255)
        return bytes;
    size_t cut = kStr255;
    // Only UTF-8 needs care: the cut steps back over continuation bytes (10xxxxxx) so it lands on
    // a character's first byte. Example: a 2-byte character at bytes 254 and 255 makes byte 255 a
    // continuation, so cut moves to 254 and the text keeps 254 bytes.
    if (ZR_GetCStringEncoding() == kCFStringEncodingUTF8) {
        while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80)
            --cut;
    }
    bytes.resize(cut);
    return bytes;
}

// A framework text for the toolbox (UTF-8), cut as a Str255; false when it does not convert.
bool ToToolbox(const char* text, std::string& utf8) {
    utf8.clear();
    // Null or empty text converts to an empty string and counts as success, so items and titles
    // may be blank.
    if (!text || !*text)
        return true;
    // The text is cut before conversion, so the 255-byte limit applies in the framework's
    // encoding.
    CZR_CFString holder(CutToStr255(text).c_str());
    return holder.string && zr::cf::toUtf8(holder.string, utf8);
}

// A toolbox text in the framework's encoding, cut as a Str255.
std::string FromToolbox(const std::string& utf8) {
    CZR_CFString holder(zr::cf::createFromUtf8(utf8));
    // Conversion can change the byte count, so the result is cut again in the framework's
    // encoding.
    return CutToStr255(holder.ToString());
}

// The item an (id, byIndex) pair names. By index the number is the item index as given (plus
// `indexBase`); by command the item is looked up in the menu and its submenus.
bool FindItem(MenuRef menu, uint32_t id, bool byIndex, MenuRef* owner, MenuItemIndex* index,
              int indexBase = 0) {
    if (!IsValidMenu(menu))
        return false;
    if (byIndex) {
        // indexBase lets callers pass a 0-based position: with base 1, position 0 names item 1.
        // The unsigned sum wraps id 0xFFFFFFFF plus 1 to 0, which the range check rejects.
        const uint32_t item = id + static_cast<uint32_t>(indexBase);
        if (item < 1 || item > CountMenuItems(menu))
            return false;
        *owner = menu;
        *index = static_cast<MenuItemIndex>(item);
        return true;
    }
    // Finds the first item with the command; the owner may be a submenu, and callers act on owner
    // rather than menu.
    return GetIndMenuItemWithCommandID(menu, id, 1, owner, index) == zr::tb::noErr;
}

bool AddItem(MenuRef menu, MenuItemIndex afterIndex, uint32_t command, const char* text,
             uint8_t modifiers, char key, bool virtualKey) {
    if (!IsValidMenu(menu))
        return false;
    MenuItemIndex index = 0;
    std::string utf8;
    // A failed conversion stops before anything is inserted; index receives the new item's
    // position for the modifier and key steps.
    if (!ToToolbox(text, utf8) ||
        InsertMenuItemText(menu, utf8, afterIndex, 0, command, &index) != zr::tb::noErr)
        return false;
    // Zero modifiers or key leave the toolbox's settings alone; the key goes through unsigned char
    // so bytes above 127 stay positive.
    if (modifiers != 0)
        SetMenuItemModifiers(menu, index, modifiers);
    if (key != 0)
        SetMenuItemCommandKey(menu, index, virtualKey, static_cast<unsigned char>(key));
    return true;
}

bool AddSeparator(MenuRef menu, MenuItemIndex afterIndex) {
    if (!IsValidMenu(menu))
        return false;
    // A separator is an item with empty text and the separator attribute, and no command.
    return InsertMenuItemText(menu, "", afterIndex, kMenuItemAttrSeparator, 0, nullptr) ==
           zr::tb::noErr;
}

bool IsSeparator(MenuRef menu, MenuItemIndex index) {
    MenuItemAttributes attributes = 0;
    // A failed attribute read counts as no separator, so nothing extra gets deleted.
    return GetMenuItemAttributes(menu, index, &attributes) == zr::tb::noErr &&
           (attributes & kMenuItemAttrSeparator) != 0;
}

// Removes the nib's own item for a command the application menu carries, and the separator
// that the nib puts before it. Only a separator goes with it: a real item before it stays.
void RemoveNibItem(MenuID menuId, MenuCommand command) {
    MenuRef menu = GetMenuHandle(menuId);
    MenuRef owner;
    MenuItemIndex index = 0;
    if (!menu || GetIndMenuItemWithCommandID(menu, command, 1, &owner, &index) != zr::tb::noErr)
        return;
    // Only a separator directly before the item goes; index > 1 keeps the check off item 0.
    if (index > 1 && IsSeparator(owner, static_cast<MenuItemIndex>(index - 1)))
        DeleteMenuItem(owner, static_cast<MenuItemIndex>(index - 1));
    // Deleting the separator moves the item up one place, so it is looked up again rather than
    // deleted at the old index.
    if (GetIndMenuItemWithCommandID(menu, command, 1, &owner, &index) == zr::tb::noErr)
        DeleteMenuItem(owner, index);
}

} // namespace

bool ZR_InstallMenuBar() {
    return ZR_InstallMenuBar(ZR_GetMainNib());
}

bool ZR_InstallMenuBar(const CZR_Nib* nib) {
    // Fails on a null nib or when the "IDR_MENU" bar cannot be set; the cleanup below needs that
    // bar in place.
    if (!nib || SetMenuBarFromNib(nib->nibRef, "IDR_MENU") != zr::tb::noErr)
        return false;
    // When ZR_IsMacOSX answers false the nib's bar stays as loaded.
    if (!ZR_IsMacOSX())
        return true;
    // Enabled with no menu named, before the nib's own Quit and Preferences items leave menus 1000
    // and 1001.
    EnableMenuCommand(nullptr, kHICommandPreferences);
    RemoveNibItem(kApplicationMenuId, kHICommandQuit);
    RemoveNibItem(kEditMenuId, kHICommandPreferences);
    return true;
}

// --- The menu bar ------------------------------------------------------------------------------

bool ZR_MenuBarLoadFromNib(const NibRef* nib, const char* name, MenuBarHandle* out) {
    if (!nib || !name || !out)
        return false;
    return CreateMenuBarFromNib(*nib, name, out) == zr::tb::noErr;
}

bool ZR_MenuBarDispose(MenuBarHandle bar) {
    return DisposeMenuBar(bar) == zr::tb::noErr;
}

bool ZR_MenuBarInstall(MenuBarHandle bar) {
    SetMenuBar(bar);
    return true;
}

bool ZR_MenuBarShow(bool on) {
    if (on)
        ShowMenuBar();
    else
        HideMenuBar();
    return true;
}

bool ZR_MenuBarIsVisible() {
    return IsMenuBarVisible();
}

MenuRef ZR_MenuBarGetMenu(int16_t menuId) {
    return GetMenuHandle(menuId);
}

bool ZR_MenuBarInsertMenu(MenuRef menu, int16_t beforeId) {
    if (!IsValidMenu(menu))
        return false;
    InsertMenu(menu, beforeId);
    return true;
}

bool ZR_MenuBarAppendMenu(MenuRef menu) {
    return ZR_MenuBarInsertMenu(menu, 0);
}

bool ZR_MenuBarRemoveMenu(int16_t menuId) {
    DeleteMenu(menuId);
    return true;
}

bool CZR_MenuBar::Attach(MenuBarHandle* attached, int barNumber) {
    // A null pointer leaves an empty handle and answers false; an attached bar is marked not owned
    // either way.
    bar = attached ? *attached : MenuBarHandle();
    number = barNumber;
    owned = false;
    return static_cast<bool>(bar);
}

bool CZR_MenuBar::LoadFromNib(const NibRef* nib, const char* name) {
    owned = true;
    return ZR_MenuBarLoadFromNib(nib, name, &bar);
}

bool CZR_MenuBar::LoadFromResource(int16_t) {
    owned = true;
    return false;
}

bool CZR_MenuBar::Install() {
    return ZR_MenuBarInstall(bar);
}
bool CZR_MenuBar::Show(bool on) {
    return ZR_MenuBarShow(on);
}
bool CZR_MenuBar::Hide() {
    return ZR_MenuBarShow(false);
}
bool CZR_MenuBar::IsVisible() {
    return ZR_MenuBarIsVisible();
}
MenuRef CZR_MenuBar::GetMenuHandle(int16_t menuId) {
    return ZR_MenuBarGetMenu(menuId);
}
bool CZR_MenuBar::AddMenu(CZR_Menu& m) {
    // AddMenu and AppendMenu both append, through beforeId 0.
    return ZR_MenuBarAppendMenu(m.menu);
}
bool CZR_MenuBar::AppendMenu(CZR_Menu& m) {
    return ZR_MenuBarAppendMenu(m.menu);
}
bool CZR_MenuBar::InsertMenu(CZR_Menu& m, int16_t beforeId) {
    return ZR_MenuBarInsertMenu(m.menu, beforeId);
}
bool CZR_MenuBar::RemoveMenu(int16_t menuId) {
    return ZR_MenuBarRemoveMenu(menuId);
}

// --- Menus -------------------------------------------------------------------------------------

MenuRef ZR_MenuCreate(int16_t menuId, const char* title) {
    MenuRef menu;
    std::string utf8;
    // A failed conversion or creation answers an empty MenuRef, which callers test as false.
    if (!ToToolbox(title, utf8) || CreateNewMenu(menuId, utf8, &menu) != zr::tb::noErr)
        return {};
    return menu;
}

bool ZR_MenuDispose(MenuRef menu) {
    return DisposeMenu(menu) == zr::tb::noErr;
}

bool ZR_MenuLoadFromNib(const NibRef* nib, const char* name, MenuRef* out) {
    if (!nib || !name || !out)
        return false;
    return CreateMenuFromNib(*nib, name, out) == zr::tb::noErr;
}

int ZR_MenuGetItemCount(MenuRef menu) {
    return CountMenuItems(menu);
}

bool ZR_MenuAppendItem(MenuRef menu, uint32_t command, const char* text, uint8_t modifiers,
                       char key, bool virtualKey) {
    // Inserting after the current last index appends; on an empty menu that is after index 0.
    return AddItem(menu, CountMenuItems(menu), command, text, modifiers, key, virtualKey);
}

bool ZR_MenuInsertItem(MenuRef menu, int afterIndex, uint32_t command, const char* text,
                       uint8_t modifiers, char key, bool virtualKey) {
    // Negative positions are refused; large ones are clamped to 0xFFFF before the narrowing cast
    // to MenuItemIndex.
    if (afterIndex < 0)
        return false;
    const auto after = static_cast<MenuItemIndex>(std::min(afterIndex, 0xFFFF));
    return AddItem(menu, after, command, text, modifiers, key, virtualKey);
}

bool ZR_MenuAppendSeparator(MenuRef menu) {
    return AddSeparator(menu, CountMenuItems(menu));
}

bool ZR_MenuInsertSeparator(MenuRef menu, int afterIndex) {
    if (afterIndex < 0)
        return false;
    return AddSeparator(menu, static_cast<MenuItemIndex>(std::min(afterIndex, 0xFFFF)));
}

bool ZR_MenuRemoveItem(MenuRef menu, uint32_t id, bool byIndex) {
    MenuRef owner;
    MenuItemIndex index = 0;
    // By index RemoveItem takes a 0-based position, so base 1 is added; by command the base has no
    // effect.
    if (!FindItem(menu, id, byIndex, &owner, &index, byIndex ? 1 : 0))
        return false;
    return DeleteMenuItem(owner, index) == zr::tb::noErr;
}

bool ZR_MenuRemoveAllItems(MenuRef menu) {
    if (!IsValidMenu(menu))
        return false;
    // Deletes item 1 once per item counted at the start, since each deletion shifts the rest up;
    // failed deletions are not reported.
    for (int count = CountMenuItems(menu); count > 0; --count)
        DeleteMenuItem(menu, 1);
    return true;
}

bool ZR_MenuIsItemChecked(MenuRef menu, uint32_t id, bool byIndex) {
    MenuRef owner;
    MenuItemIndex index = 0;
    if (!FindItem(menu, id, byIndex, &owner, &index))
        return false;
    // Starting from noMark makes a failed mark read answer unchecked.
    char16_t mark = noMark;
    GetItemMark(owner, index, &mark);
    return mark == checkMark;
}

bool ZR_MenuIsItemEnabled(MenuRef menu, uint32_t id, bool byIndex) {
    MenuRef owner;
    MenuItemIndex index = 0;
    // An item that cannot be found answers not enabled.
    return FindItem(menu, id, byIndex, &owner, &index) && IsMenuItemEnabled(owner, index);
}

bool ZR_MenuCheckItem(MenuRef menu, uint32_t id, bool byIndex, bool check) {
    MenuRef owner;
    MenuItemIndex index = 0;
    if (!FindItem(menu, id, byIndex, &owner, &index))
        return false;
    CheckMenuItem(owner, index, check);
    return true;
}

bool ZR_MenuEnableItem(MenuRef menu, uint32_t id, bool byIndex, bool enable) {
    if (!IsValidMenu(menu))
        return false;
    // By command the toolbox acts on the command without FindItem; by index the 1-based number
    // goes straight to the toolbox, clamped to 0xFFFF.
    if (!byIndex) {
        if (enable)
            EnableMenuCommand(menu, id);
        else
            DisableMenuCommand(menu, id);
        return true;
    }
    const auto index = static_cast<MenuItemIndex>(std::min<uint32_t>(id, 0xFFFF));
    if (enable)
        EnableMenuItem(menu, index);
    else
        DisableMenuItem(menu, index);
    return true;
}

bool ZR_MenuGetItemText(MenuRef menu, char* buffer, uint32_t id, bool byIndex) {
    MenuRef owner;
    MenuItemIndex index = 0;
    std::string text;
    // Fails before writing when buffer is null, the item is missing or its text cannot be read.
    if (!buffer || !FindItem(menu, id, byIndex, &owner, &index) ||
        GetMenuItemText(owner, index, &text) != zr::tb::noErr)
        return false;
    const std::string converted = FromToolbox(text);
    // FromToolbox cuts to 255 bytes, so with the NUL at most 256 bytes are copied, the size the
    // header asks of buffer.
    std::memcpy(buffer, converted.c_str(), converted.size() + 1);
    return true;
}

bool ZR_MenuSetItemText(MenuRef menu, const char* text, uint32_t id, bool byIndex) {
    MenuRef owner;
    MenuItemIndex index = 0;
    if (!FindItem(menu, id, byIndex, &owner, &index))
        return false;
    std::string utf8;
    // Fails when the text does not convert or the toolbox refuses it.
    return ToToolbox(text, utf8) && SetMenuItemText(owner, index, utf8) == zr::tb::noErr;
}

bool ZR_MenuGetSubMenu(MenuRef menu, int position, MenuRef* out) {
    MenuRef owner;
    MenuItemIndex index = 0;
    // position is 0-based: base 1 maps position 0 to item 1; negative positions are refused before
    // the unsigned cast.
    if (!out || position < 0 ||
        !FindItem(menu, static_cast<uint32_t>(position), true, &owner, &index, 1))
        return false;
    return GetMenuItemHierarchicalMenu(owner, index, out) == zr::tb::noErr;
}

bool ZR_MenuEnableAllItems(MenuRef menu, bool enable) {
    if (!IsValidMenu(menu))
        return false;
    const int count = CountMenuItems(menu);
    // Walks 1-based indices up to the count read once before the loop.
    for (int item = 1; item <= count; ++item) {
        if (enable)
            EnableMenuItem(menu, static_cast<MenuItemIndex>(item));
        else
            DisableMenuItem(menu, static_cast<MenuItemIndex>(item));
    }
    return true;
}

int32_t ZR_MenuPopUp(MenuRef menu, int16_t x, int16_t y) {
    if (!IsValidMenu(menu))
        return 0;
    // The toolbox takes top before left, hence y before x; item 0 places no particular item under
    // the point.
    return PopUpMenuSelect(menu, y, x, 0);
}

// held records whether a menu came with construction; a null one leaves it false.
CZR_Menu::CZR_Menu(MenuRef attached) : menu(attached), held(static_cast<bool>(attached)) {}

void CZR_Menu::Attach(MenuRef attached) {
    // A null menu is ignored and the current one kept.
    if (!attached)
        return;
    menu = attached;
    held = true;
}

bool CZR_Menu::Create(int16_t menuId, const char* menuTitle) {
    // The title is cut and stored in title (255 bytes plus NUL fit in 256) and the menu is made
    // from that stored copy.
    const std::string cut = CutToStr255(menuTitle ? menuTitle : "");
    std::memcpy(title, cut.c_str(), cut.size() + 1);
    menu = ZR_MenuCreate(menuId, title);
    return static_cast<bool>(menu);
}

bool CZR_Menu::LoadFromNib(const NibRef* nib, const char* name) {
    // held is set before the load, whatever its outcome.
    held = true;
    return ZR_MenuLoadFromNib(nib, name, &menu);
}

bool CZR_Menu::LoadFromResource(int16_t) {
    held = true;
    return false;
}

int CZR_Menu::GetItemCount() {
    return ZR_MenuGetItemCount(menu);
}

bool CZR_Menu::AppendItem(uint32_t command, const char* text, uint8_t modifiers, char key,
                          bool virtualKey) {
    return ZR_MenuAppendItem(menu, command, text, modifiers, key, virtualKey);
}

bool CZR_Menu::InsertItem(int afterIndex, uint32_t command, const char* text, uint8_t modifiers,
                          char key, bool virtualKey) {
    return ZR_MenuInsertItem(menu, afterIndex, command, text, modifiers, key, virtualKey);
}

bool CZR_Menu::AppendSeparator() {
    return ZR_MenuAppendSeparator(menu);
}
bool CZR_Menu::InsertSeparator(int afterIndex) {
    return ZR_MenuInsertSeparator(menu, afterIndex);
}
bool CZR_Menu::RemoveItem(uint32_t id, bool byIndex) {
    return ZR_MenuRemoveItem(menu, id, byIndex);
}
bool CZR_Menu::RemoveAllItems() {
    return ZR_MenuRemoveAllItems(menu);
}
bool CZR_Menu::IsItemChecked(uint32_t id, bool byIndex) {
    return ZR_MenuIsItemChecked(menu, id, byIndex);
}
bool CZR_Menu::IsItemEnabled(uint32_t id, bool byIndex) {
    return ZR_MenuIsItemEnabled(menu, id, byIndex);
}
bool CZR_Menu::CheckItem(uint32_t id, bool byIndex, bool check) {
    return ZR_MenuCheckItem(menu, id, byIndex, check);
}
bool CZR_Menu::UncheckItem(uint32_t id, bool byIndex) {
    return ZR_MenuCheckItem(menu, id, byIndex, false);
}
bool CZR_Menu::EnableItem(uint32_t id, bool byIndex, bool enable) {
    return ZR_MenuEnableItem(menu, id, byIndex, enable);
}
bool CZR_Menu::DisableItem(uint32_t id, bool byIndex) {
    return ZR_MenuEnableItem(menu, id, byIndex, false);
}
bool CZR_Menu::GetItemText(char* buffer, uint32_t id, bool byIndex) {
    return ZR_MenuGetItemText(menu, buffer, id, byIndex);
}
bool CZR_Menu::SetItemText(const char* text, uint32_t id, bool byIndex) {
    return ZR_MenuSetItemText(menu, text, id, byIndex);
}

bool CZR_Menu::GetSubMenu(int position, CZR_Menu* out) {
    // out is optional: with null the call only checks that the submenu can be read.
    MenuRef submenu;
    if (!ZR_MenuGetSubMenu(menu, position, &submenu))
        return false;
    if (out)
        out->Attach(submenu);
    return true;
}

bool CZR_Menu::DisableAllItems() {
    return ZR_MenuEnableAllItems(menu, false);
}
bool CZR_Menu::EnableAllItems(bool enable) {
    return ZR_MenuEnableAllItems(menu, enable);
}
int32_t CZR_Menu::PopUp(int16_t x, int16_t y) {
    return ZR_MenuPopUp(menu, x, y);
}
