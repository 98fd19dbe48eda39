/*
 * Builds font menus and font numbers on one packed value, with tag bit 24, the family in bits 8 to
 * 22 and the style in the low byte. Menu items store it as their reference constant and the FM
 * conversions use it as the FMFont, so a menu choice and a font share one encoding.
 */
#include "platform/toolbox/FontMenu.h"

namespace zr::tb {

namespace {

// A font and a font item's reference value hold the family and style under a tag bit, so that
// neither is ever 0 and an item the font menu did not make is told apart.
constexpr UInt32 kFontTag = 1u << 24;

// Family 3 at style 2 packs to 0x01000302; the family keeps 15 bits and the style 8, so -1 as a
// family becomes 0x7FFF.
UInt32 Pack(FMFontFamily family, FMFontStyle style) {
    return kFontTag | UInt32(uint16_t(family) & 0x7FFF) << 8 | UInt32(style & 0xFF);
}

bool Unpack(UInt32 packed, FMFontFamily* family, FMFontStyle* style) {
    // Bits 23 to 31 must hold exactly the tag; Pack never reaches bit 23, so 0 and values with
    // other high bits are refused.
    if ((packed & ~UInt32(0x7FFFFF)) != kFontTag)
        return false;
    if (family)
        *family = FMFontFamily(packed >> 8 & 0x7FFF);
    if (style)
        *style = FMFontStyle(packed & 0xFF);
    return true;
}

// A family counts as known when its name can be looked up; the name itself is dropped.
bool KnownFamily(FMFontFamily family) {
    std::string name;
    return FMGetFontFamilyName(family, &name);
}

OSStatus AddItem(MenuRef menu, const std::string& text, MenuItemIndex after, FMFontFamily family,
                 FMFontStyle style, MenuItemIndex* outIndex) {
    OSStatus status = InsertMenuItemText(menu, text, after, 0, 0, outIndex);
    if (status != noErr)
        return status;
    return SetMenuItemRefCon(menu, *outIndex, intptr_t(Pack(family, style)));
}

OSStatus AddFaces(MenuRef menu, MenuItemIndex item, MenuID id, const FontFamilyFaces& entry,
                  FMFontFamily family) {
    MenuRef submenu = NewMenu(id, entry.family);
    if (!submenu)
        return memFullErr;
    for (const FontFace& face : entry.faces) {
        MenuItemIndex index = 0;
        // Faces are appended in order, and a face without a name shows as Regular.
        const std::string name = face.name.empty() ? std::string("Regular") : face.name;
        OSStatus status =
            AddItem(submenu, name, CountMenuItems(submenu), family, face.face, &index);
        if (status != noErr) {
            DisposeMenu(submenu);
            return status;
        }
    }
    return SetMenuItemHierarchicalMenu(menu, item, submenu);
}

} // namespace

OSStatus CreateStandardFontMenu(MenuRef menu, MenuItemIndex afterItem, MenuID firstSubmenuID,
                                UInt32 options, UInt32* outSubmenuCount) {
    if (!IsValidMenu(menu))
        return paramErr;
    const bool hierarchical = (options & kHierarchicalFontMenuOption) != 0;
    UInt32 submenus = 0;
    MenuItemIndex after = afterItem;
    for (const FontFamilyFaces& entry : GetInstalledFamilies()) {
        const FMFontFamily family = FMGetFontFamilyFromName(entry.family);
        if (family == kFMSystemFontFamily)
            continue;
        // The family item carries the first face's style, or 0 when it has none.
        const FMFontStyle style = entry.faces.empty() ? 0 : entry.faces.front().face;
        MenuItemIndex item = 0;
        OSStatus status = AddItem(menu, entry.family, after, family, style, &item);
        if (status != noErr)
            return status;
        after = item;
        // Past id 0x7FFF no more submenus are made, though family items still are; with a first id
        // of 0x7FFE only two submenus appear.
        if (!hierarchical || entry.faces.empty() || firstSubmenuID + int(submenus) > 0x7FFF)
            continue;
        status = AddFaces(menu, item, MenuID(firstSubmenuID + int(submenus)), entry, family);
        if (status != noErr)
            return status;
        ++submenus;
    }
    if (outSubmenuCount)
        *outSubmenuCount = submenus;
    return noErr;
}

void DisposeFontMenu(MenuRef menu) {
    if (!IsValidMenu(menu))
        return;
    // Every item's submenu is disposed, whether or not the font menu made it.
    for (UInt16 i = 1, n = CountMenuItems(menu); i <= n; ++i) {
        MenuRef submenu;
        if (GetMenuItemHierarchicalMenu(menu, i, &submenu) == noErr && submenu)
            DisposeMenu(submenu);
    }
    DisposeMenu(menu);
}

OSStatus GetFontFamilyFromMenuSelection(MenuRef menu, MenuItemIndex item, FMFontFamily* outFamily,
                                        FMFontStyle* outStyle) {
    intptr_t refCon = 0;
    // A negative value or one wider than 32 bits is refused before narrowing, so high bits cannot
    // be cut away to leave a valid tag.
    if (GetMenuItemRefCon(menu, item, &refCon) != noErr || refCon < 0 || refCon > 0xFFFFFFFF)
        return menuItemNotFoundErr;
    return Unpack(UInt32(refCon), outFamily, outStyle) ? noErr : menuItemNotFoundErr;
}

OSStatus FMGetFontFromFontFamilyInstance(FMFontFamily family, FMFontStyle style, FMFont* outFont,
                                         FMFontStyle* outIntrinsicStyle) {
    if (family < 0 || !KnownFamily(family))
        return kFMInvalidFontFamilyErr;
    if (outFont)
        *outFont = Pack(family, style);
    // Only the low byte of the style survives: 0x0102 gives 0x02.
    if (outIntrinsicStyle)
        *outIntrinsicStyle = FMFontStyle(style & 0xFF);
    return noErr;
}

OSStatus FMGetFontFamilyInstanceFromFont(FMFont font, FMFontFamily* outFamily,
                                         FMFontStyle* outStyle) {
    FMFontFamily family = 0;
    // A well-formed value still fails when its family no longer has a name.
    if (!Unpack(font, &family, outStyle) || !KnownFamily(family))
        return kFMInvalidFontErr;
    if (outFamily)
        *outFamily = family;
    return noErr;
}

void GetFNum(const std::string& name, FMFontFamily* out) {
    if (out)
        *out = FMGetFontFamilyFromName(name);
}

} // namespace zr::tb
