#pragma once

// The standard font menu and font instances. CreateStandardFontMenu lists the installed families
// (GetInstalledFamilies) as items of a menu, skipping those the family registry cannot number;
// with kHierarchicalFontMenuOption a family with faces gets a submenu of its faces, the submenus
// numbered from the first id on. Every item made knows its family and style, which
// GetFontFamilyFromMenuSelection answers; other items answer menuItemNotFoundErr.
//
// A font (FMFont) stands for one family at one style and is never 0.

#include "platform/toolbox/Fonts.h"
#include "platform/toolbox/Menus.h"

#include <string>

namespace zr::tb {

using FMFontStyle = int16_t;
using FMFont = UInt32;

constexpr UInt32 kHierarchicalFontMenuOption = 1;
constexpr OSStatus kFMInvalidFontFamilyErr = -985;
constexpr OSStatus kFMInvalidFontErr = -986;

// Inserts the families after `afterItem`; `outSubmenuCount` (optional) gets the number of
// submenus made. DisposeFontMenu frees the menu with its submenus.
OSStatus CreateStandardFontMenu(MenuRef menu, MenuItemIndex afterItem, MenuID firstSubmenuID,
                                UInt32 options, UInt32* outSubmenuCount);
void DisposeFontMenu(MenuRef menu);
OSStatus GetFontFamilyFromMenuSelection(MenuRef menu, MenuItemIndex item, FMFontFamily* outFamily,
                                        FMFontStyle* outStyle);

// The font of a family at a style; kFMInvalidFontFamilyErr for a number never handed out.
OSStatus FMGetFontFromFontFamilyInstance(FMFontFamily family, FMFontStyle style, FMFont* outFont,
                                         FMFontStyle* outIntrinsicStyle);
OSStatus FMGetFontFamilyInstanceFromFont(FMFont font, FMFontFamily* outFamily,
                                         FMFontStyle* outStyle);
// The family with that name; the system font (0) when no installed family has it.
void GetFNum(const std::string& name, FMFontFamily* out);

} // namespace zr::tb
