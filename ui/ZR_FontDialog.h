#pragma once

// The framework's own font chooser and the fill dialog.
//
// CZR_FontDialog edits a CZR_Font in three lists (family, typeface, size) built from the standard
// hierarchical font menu: a family with faces lists them as typefaces, one without lists
// "Regular". OK writes the selection into the font and ends, Apply only writes it, Cancel ends
// (what Apply wrote stays). While the font panel is in use (system version above 0x101F and
// ZR_GetUseFontPanel) DoModal shows nothing and sends the parent window the 'shfp' command
// instead. The dialog remembers where it was and how large when it closed (GetFrame), for the
// caller to pass to the next DoModal. Face names are kept whole; family names are
// shown as a font keeps them.
//
// CZR_FillDialog holds a drop list, a colour button and a gradient control that it never creates.

#include "ui/ZR_ControlButton.h"
#include "ui/ZR_ControlColorButton.h"
#include "ui/ZR_ControlDropList.h"
#include "ui/ZR_ControlEditBox.h"
#include "ui/ZR_ControlGradient.h"
#include "ui/ZR_ControlListView.h"
#include "ui/ZR_ControlStaticText.h"
#include "ui/ZR_Dialog.h"
#include "ui/ZR_Font.h"

#include "platform/toolbox/FontMenu.h"

#include <memory>
#include <string>
#include <vector>

// Results of CZR_FontDialog::DoModal besides 'ok  ' and 'not!'.
constexpr int kZR_FontDialogUsedPanel = 0;
constexpr int kZR_FontDialogFailed = -1;

// The sizes the size list offers.
inline constexpr int kZR_FontDialogSizes[] = {9,  10, 11, 12, 13, 14, 18,
                                              24, 32, 36, 48, 64, 72, 96};

struct ZR_FONTFACEENTRY {
    int item = 0; // in the submenu
    zr::tb::MenuRef submenu;
    short style = 0;
    std::string name;

    void Set(short newStyle, const std::string& newName) {
        style = newStyle;
        name = newName;
    }
};

struct ZR_FONTFAMILYENTRY {
    int item = 0; // in the font menu
    zr::tb::FMFontFamily family = 0;
    std::vector<std::unique_ptr<ZR_FONTFACEENTRY>> faces;
};

// Owns a font menu with its submenus.
class ZR_FontMenuHolder {
public:
    ZR_FontMenuHolder() = default;
    ~ZR_FontMenuHolder() { Reset(); }
    ZR_FontMenuHolder(const ZR_FontMenuHolder&) = delete;
    ZR_FontMenuHolder& operator=(const ZR_FontMenuHolder&) = delete;

    void Reset(zr::tb::MenuRef menu = zr::tb::MenuRef()) {
        zr::tb::DisposeFontMenu(menu_);
        menu_ = menu;
    }
    zr::tb::MenuRef Get() const { return menu_; }

private:
    zr::tb::MenuRef menu_;
};

class CZR_FontDialog : public CZR_Dialog {
public:
    // Where the dialog is and how large, as a caller keeps it between runs.
    struct Frame {
        int x = 100;
        int y = 100;
        int width = 500;
        int height = 320;
    };

    // The layout at creation that OnSize works from.
    struct Layout {
        int contentWidth = 0;
        int contentHeight = 0;
        int familyListWidth = 0;
        int familyListHeight = 0;
        int familyEditWidth = 0;
        int typefaceListWidth = 0;
        int sizeListWidth = 0;
        // Left edges: typeface label, edit, list; size label, edit, list; OK, Apply, Cancel.
        int left[9] = {};
    };

    CZR_FontDialog() = default;
    ~CZR_FontDialog() override = default;

    using CZR_Dialog::DoModal;
    // 'ok  ', 'not!', kZR_FontDialogUsedPanel or kZR_FontDialogFailed (the font untouched).
    int DoModal(CZR_Font* font, zr::tb::WindowRef parent, const zr::tb::Rect* frame);

    bool OnInitDialog() override;
    bool OnClose() override;
    bool OnCommand(zr::tb::UInt32 command, zr::tb::EventRef* event) override;
    bool OnSize(int width, int height) override;

    bool BuildFamilies();
    bool IndexSubmenus();
    void FillLists();
    void OnFamilySelected(_ZR_LVITEM* item);
    void OnTypefaceSelected(_ZR_LVITEM* item);
    void OnSizeSelected(_ZR_LVITEM* item);
    void SelectFont(const CZR_Font* font);
    void SelectSize(int size);
    void ApplySelection(CZR_Font* font);

    zr::tb::FMFontFamily GetSelectedFamily();
    short GetSelectedStyle();
    int GetSelectedSize();
    void SelectFamily(zr::tb::FMFontFamily family);
    void SelectStyle(short style);
    zr::tb::FMFont CheckMenuFont(zr::tb::MenuRef menu, short item);
    int FindParentItem(zr::tb::MenuRef submenu) const;

    const Frame& GetFrame() const { return frame; }
    zr::tb::MenuRef GetFontMenu() const { return fontMenu.Get(); }
    const std::vector<std::unique_ptr<ZR_FONTFAMILYENTRY>>& GetFamilies() const { return families; }
    CZR_ControlListView& FamilyList() { return familyList; }
    CZR_ControlListView& TypefaceList() { return typefaceList; }
    CZR_ControlListView& SizeList() { return sizeList; }
    CZR_ControlEditBox& FamilyEdit() { return familyEdit; }
    CZR_ControlEditBox& TypefaceEdit() { return typefaceEdit; }
    CZR_ControlEditBox& SizeEdit() { return sizeEdit; }

private:
    bool CreateButtons();
    bool CreateColumns();
    bool SetUpList(CZR_ControlListView& list, int columnWidth, zr::tb::UInt32 selectionFlags);
    void RecordLayout();
    void AddFamily(zr::tb::MenuRef menu, int item);
    ZR_FONTFAMILYENTRY* SelectedFamilyRecord();
    ZR_FONTFACEENTRY* SelectedFace(const ZR_FONTFAMILYENTRY* record);
    int FamilyRowOfItem(int item) const;
    void SelectOnly(CZR_ControlListView& list, int row);

    CZR_Font* font = nullptr;
    Frame frame;
    zr::tb::MenuRef checkedMenu;
    short checkedItem = -1;
    std::vector<unsigned short> submenuItems;
    int submenuCount = 0;
    short firstSubmenuId = 100;
    std::vector<std::unique_ptr<ZR_FONTFAMILYENTRY>> families;
    ZR_FontMenuHolder fontMenu;
    CZR_ControlListView familyList, typefaceList, sizeList;
    CZR_ControlEditBox familyEdit, typefaceEdit, sizeEdit;
    CZR_ControlStaticText familyLabel, typefaceLabel, sizeLabel;
    CZR_ControlButton okButton, cancelButton, applyButton;
    Layout layout;
};

class CZR_FillDialog : public CZR_Dialog {
public:
    bool OnInitDialog() override { return true; }
    bool OnCommand(zr::tb::UInt32, zr::tb::EventRef*) override { return false; }

private:
    CZR_ControlDropList fillType;
    CZR_ControlColorButton colorButton;
    CZR_ControlGradient gradient;
};
