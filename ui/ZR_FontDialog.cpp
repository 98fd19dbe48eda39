/*
 * Runs a font chooser with family, typeface and size columns, each an edit field above a
 * one-column list, and OK, Apply and Cancel buttons, unless the system font panel is in use.
 * Families and faces come from the platform's hierarchical standard font menu. Each family record
 * keeps its menu item number and, when the item has a submenu, one face record per submenu item.
 * List rows carry pointers to these records, and ApplySelection reads the family and style back
 * from the chosen menu item. OnInitDialog records the first layout, which OnSize stretches, and
 * CheckMenuFont keeps one check mark across the menu and its submenus.
 */
#include "ui/ZR_FontDialog.h"

#include "foundation/ZR_System.h"
#include "platform/toolbox/DataBrowser.h"
#include "platform/toolbox/Windows.h"
#include "ui/ZR_ControlText.h"
#include "ui/ZR_Font.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace tb = zr::tb;

namespace {

constexpr tb::OSType kOk = tb::FourCC("ok  ");
constexpr tb::OSType kCancel = tb::FourCC("not!");
constexpr tb::OSType kApply = tb::FourCC("aply");
// Shrinking more than 100 pixels below the first content size moves nothing further.
constexpr tb::UInt32 kDialogFlags = kZR_DialogMovableModal | kZR_DialogResizable;
constexpr int kMinimumGrowth = -100;
constexpr tb::MenuID kFontMenuId = 3333;
// One row at a time, and the user cannot clear the selection.
constexpr tb::DataBrowserSelectionFlags kSingleNeverEmpty =
    tb::kDataBrowserSelectOnlyOne | tb::kDataBrowserNeverEmptySelectionSet;

tb::Rect Box(int left, int top, int right, int bottom) {
    tb::Rect r;
    tb::SetRect(&r, left, top, right, bottom);
    return r;
}

bool UsesFontPanel() {
    // The panel is used only when the system version is above 0x101F and the process-wide switch
    // is on.
    return ZR_GetSystemVersion() > 0x101F && ZR_GetUseFontPanel();
}

// A failed lookup gives empty text.
std::string ItemText(tb::MenuRef menu, int item) {
    std::string text;
    if (tb::GetMenuItemText(menu, tb::MenuItemIndex(item), &text) != tb::noErr)
        text.clear();
    return text;
}

// A null MenuRef means the item has no submenu, which callers test as false.
tb::MenuRef Submenu(tb::MenuRef menu, int item) {
    tb::MenuRef submenu;
    if (tb::GetMenuItemHierarchicalMenu(menu, tb::MenuItemIndex(item), &submenu) != tb::noErr)
        return tb::MenuRef();
    return submenu;
}

bool ReadItem(tb::MenuRef menu, int item, tb::FMFontFamily* family, tb::FMFontStyle* style) {
    return tb::GetFontFamilyFromMenuSelection(menu, tb::MenuItemIndex(item), family, style) ==
           tb::noErr;
}

// True when an installed font exists for that family and style.
bool HasFont(tb::FMFontFamily family, tb::FMFontStyle style) {
    tb::FMFont font = 0;
    return tb::FMGetFontFromFontFamilyInstance(family, style, &font, nullptr) == tb::noErr;
}

tb::FMFontFamily FamilyOfText(const std::string& text) {
    // Starts at 0, the value this code treats as no family.
    tb::FMFontFamily family = 0;
    tb::GetFNum(text, &family);
    return family;
}

// The family's name as the lists show it: as a font keeps it, cut to its buffer and
// transliterated to ASCII where it can be.
std::string FamilyName(tb::FMFontFamily family) {
    std::string name;
    // A failed or empty lookup returns the raw (empty) name without transliteration.
    if (!tb::FMGetFontFamilyName(family, &name) || name.empty())
        return name;
    char buffer[CZR_Font::kNameSize];
    ZR_CopyTextCut(name, buffer, int(sizeof buffer));
    ZR_TransliterateName(buffer, int(sizeof buffer));
    return buffer;
}

// The system font has no item of its own: it is found under its family's name.
tb::FMFontFamily MenuFamilyOf(const CZR_Font* font) {
    if (font->GetFamily() != tb::kFMSystemFontFamily)
        return tb::FMFontFamily(font->GetFamily());
    std::string name;
    if (!tb::FMGetFontFamilyName(tb::kFMSystemFontFamily, &name))
        return tb::kFMSystemFontFamily;
    // Looks the system family up again by its name, so it matches a list entry.
    return tb::FMGetFontFamilyFromName(name);
}

template <class Control> bool MoveLeftTo(Control& control, int left) {
    // Keeps the vertical position; only the left edge moves.
    return control.Move(left, control.GetY());
}

} // namespace

// ---- Running ----

int CZR_FontDialog::DoModal(CZR_Font* edited, tb::WindowRef parent_, const tb::Rect* at) {
    // With the panel, `edited` and `at` are ignored, and the result is the same whether or not any
    // handler took the command.
    if (UsesFontPanel()) {
        tb::HICommand command;
        command.commandID = kZR_CommandShowFontPanel;
        tb::Event event = tb::CreateEvent(tb::kEventClassCommand, tb::kEventCommandProcess);
        event.Set(tb::kEventParamDirectObject, command);
        (void)tb::SendEventToEventTarget(&event, tb::GetWindowEventTarget(parent_));
        return kZR_FontDialogUsedPanel;
    }
    if (!edited)
        return kZR_FontDialogFailed;
    font = edited;
    // `frame` holds the place and size saved by OnClose, so the dialog reopens where it was
    // closed.
    if (!Create(frame.x, frame.y, frame.width, frame.height, kDialogFlags, parent_, 0))
        return kZR_FontDialogFailed;
    SetTitle("Font");
    SelectFont(font);
    // An explicit rectangle overrides the remembered frame.
    if (at) {
        Move(at->left, at->top);
        SetSize(at->Width(), at->Height());
    }
    return RunModal();
}

bool CZR_FontDialog::OnInitDialog() {
    // This content size is the baseline for OnSize; until it is set, OnSize does nothing.
    GetSize(&layout.contentWidth, &layout.contentHeight);
    // If any control cannot be made, the remaining setup is skipped and true is still returned.
    if (!CreateButtons() || !CreateColumns())
        return true;
    familyList.selected.Connect(
        TZR_EventHandler<_ZR_LVITEM*>::FromMember(this, &CZR_FontDialog::OnFamilySelected));
    typefaceList.selected.Connect(
        TZR_EventHandler<_ZR_LVITEM*>::FromMember(this, &CZR_FontDialog::OnTypefaceSelected));
    sizeList.selected.Connect(
        TZR_EventHandler<_ZR_LVITEM*>::FromMember(this, &CZR_FontDialog::OnSizeSelected));
    // The result is ignored; the lists show whatever families were added before a failure.
    BuildFamilies();
    FillLists();
    // Runs after all controls exist, so it captures their first positions.
    RecordLayout();
    return true;
}

bool CZR_FontDialog::CreateButtons() {
    tb::ControlFontStyleRec big;
    big.flags = tb::kControlUseFontMask;
    big.font = tb::kControlFontBigSystemFont;
    const tb::Rect ok = Box(400, 20, 470, 40);
    const tb::Rect apply = Box(400, 52, 470, 72);
    const tb::Rect cancel = Box(400, 100, 470, 120);
    if (!okButton.Create(this, kOk, &ok, "OK") ||
        !applyButton.Create(this, kApply, &apply, "Apply") ||
        !cancelButton.Create(this, kCancel, &cancel, "Cancel"))
        return false;
    for (CZR_ControlButton* button : {&okButton, &applyButton, &cancelButton})
        (void)tb::SetControlFontStyle(*button->GetControlRef(), big);
    (void)tb::SetWindowDefaultButton(window, *okButton.GetControlRef());
    (void)tb::SetWindowCancelButton(window, *cancelButton.GetControlRef());
    return true;
}

bool CZR_FontDialog::CreateColumns() {
    // The labels' codes are crossed over ('tSiz' says "Typeface", 'tStl' says "Size"), as nib
    // files and callers know them.
    const tb::Rect labels[] = {Box(20, 20, 100, 36), Box(172, 20, 252, 36), Box(324, 20, 382, 36)};
    const tb::Rect edits[] = {Box(23, 42, 161, 63), Box(175, 42, 313, 63), Box(327, 42, 382, 63)};
    const tb::Rect lists[] = {Box(17, 71, 167, 300), Box(169, 71, 319, 300),
                              Box(321, 71, 387, 300)};
    if (!familyLabel.Create(this, tb::FourCC("tFnt"), &labels[0], "Family") ||
        !typefaceLabel.Create(this, tb::FourCC("tSiz"), &labels[1], "Typeface") ||
        !sizeLabel.Create(this, tb::FourCC("tStl"), &labels[2], "Size"))
        return false;
    if (!familyEdit.Create(this, tb::FourCC("eFnt"), &edits[0], "") ||
        !typefaceEdit.Create(this, tb::FourCC("eStl"), &edits[1], "") ||
        !sizeEdit.Create(this, tb::FourCC("eSiz"), &edits[2], ""))
        return false;
    // Only the size edit stays editable, so a size missing from the list can be typed;
    // GetSelectedSize reads this edit.
    familyEdit.Disable();
    typefaceEdit.Disable();
    if (!familyList.Create(this, tb::FourCC("lFnt"), &lists[0]) ||
        !typefaceList.Create(this, tb::FourCC("lStl"), &lists[1]) ||
        !sizeList.Create(this, tb::FourCC("lSiz"), &lists[2]))
        return false;
    return SetUpList(familyList, 300, kSingleNeverEmpty) &&
           SetUpList(typefaceList, 300, kSingleNeverEmpty | tb::kDataBrowserResetSelection) &&
           SetUpList(sizeList, 82, kSingleNeverEmpty);
}

bool CZR_FontDialog::SetUpList(CZR_ControlListView& list, int columnWidth,
                               tb::UInt32 selectionFlags) {
    // A header height of 0 hides the column header.
    const tb::ControlRef browser = *list.GetControlRef();
    (void)tb::SetDataBrowserListViewHeaderBtnHeight(browser, 0);
    (void)tb::SetDataBrowserTableViewHiliteStyle(browser, tb::kDataBrowserTableViewFillHilite);
    _ZR_LVCOLUMN column;
    column.flags = kZR_LVCF_TEXT | kZR_LVCF_WIDTH;
    column.width = columnWidth;
    column.title = "";
    if (list.AddColumn(&column, true) < 0)
        return false;
    return tb::SetDataBrowserSelectionFlags(browser, selectionFlags) == tb::noErr;
}

void CZR_FontDialog::RecordLayout() {
    layout.familyListWidth = familyList.GetWidth();
    layout.familyListHeight = familyList.GetHeight();
    layout.familyEditWidth = familyEdit.GetWidth();
    layout.typefaceListWidth = typefaceList.GetWidth();
    layout.sizeListWidth = sizeList.GetWidth();
    // The order here must match the array in OnSize, because layout.left is indexed by position.
    CZR_Control* moving[] = {&typefaceLabel, &typefaceEdit, &typefaceList, &sizeLabel,   &sizeEdit,
                             &sizeList,      &okButton,     &applyButton,  &cancelButton};
    for (size_t i = 0; i < std::size(moving); ++i)
        layout.left[i] = moving[i]->GetX();
}

bool CZR_FontDialog::OnClose() {
    // Saves the place and size for the next DoModal.
    GetPosition(&frame.x, &frame.y);
    GetSize(&frame.width, &frame.height);
    return false;
}

bool CZR_FontDialog::OnCommand(tb::UInt32 command, tb::EventRef*) {
    switch (command) {
    // Cancel leaves the font alone, but changes already made by Apply remain.
    case kCancel:
        EndDialog(int(kCancel));
        return true;
    case kOk:
        ApplySelection(font);
        EndDialog(int(kOk));
        return true;
    case kApply:
        ApplySelection(font);
        return true;
    default:
        return false;
    }
}

// With a first content width of 480 and a new width of 530, dw is 50. The family list and edit
// widen by 50, every control right of them shifts 50, and the typeface and size lists keep their
// widths. All lists take the new height.
bool CZR_FontDialog::OnSize(int width, int height) {
    if (layout.contentWidth == 0)
        return false;
    const int dw = std::max(width - layout.contentWidth, kMinimumGrowth);
    const int dh = std::max(height - layout.contentHeight, kMinimumGrowth);
    const int listHeight = layout.familyListHeight + dh;
    familyList.SetSize(layout.familyListWidth + dw, listHeight);
    familyEdit.SetWidth(layout.familyEditWidth + dw);
    CZR_Control* moving[] = {&typefaceLabel, &typefaceEdit, &typefaceList, &sizeLabel,   &sizeEdit,
                             &sizeList,      &okButton,     &applyButton,  &cancelButton};
    for (size_t i = 0; i < std::size(moving); ++i)
        MoveLeftTo(*moving[i], layout.left[i] + dw);
    typefaceList.SetSize(layout.typefaceListWidth, listHeight);
    sizeList.SetSize(layout.sizeListWidth, listHeight);
    return false;
}

// ---- Families ----

bool CZR_FontDialog::BuildFamilies() {
    // Reset replaces any previous menu.
    fontMenu.Reset(tb::NewMenu(kFontMenuId, ""));
    if (!fontMenu.Get())
        return false;
    tb::UInt32 count = 0;
    // Submenus get IDs counted up from firstSubmenuId, and `count` returns how many there are.
    if (tb::CreateStandardFontMenu(fontMenu.Get(), 0, firstSubmenuId,
                                   tb::kHierarchicalFontMenuOption, &count) != tb::noErr)
        return false;
    submenuCount = int(count);
    checkedMenu = fontMenu.Get();
    // -1 means no item is checked yet.
    checkedItem = -1;
    // A mismatch with the reported submenu count stops the build before any family is added.
    if (!IndexSubmenus())
        return false;
    for (int i = 1, n = tb::CountMenuItems(fontMenu.Get()); i <= n; ++i)
        AddFamily(fontMenu.Get(), i);
    return true;
}

// The k-th item with a submenu is taken as the parent of the submenu whose ID is firstSubmenuId +
// k; FindParentItem relies on this order.
bool CZR_FontDialog::IndexSubmenus() {
    submenuItems.clear();
    const tb::MenuRef menu = fontMenu.Get();
    for (int i = 1, n = tb::CountMenuItems(menu); i <= n; ++i) {
        if (int(submenuItems.size()) >= submenuCount)
            break;
        if (Submenu(menu, i))
            submenuItems.push_back(static_cast<unsigned short>(i));
    }
    return int(submenuItems.size()) == submenuCount;
}

void CZR_FontDialog::AddFamily(tb::MenuRef menu, int item) {
    tb::FMFontFamily family = 0;
    tb::FMFontStyle style = 0;
    const tb::MenuRef submenu = Submenu(menu, item);
    // Made before the checks, so each early return drops it.
    auto record = std::make_unique<ZR_FONTFAMILYENTRY>();
    record->item = item;
    if (!submenu) {
        // A plain item is listed only if a real font backs it.
        if (!ReadItem(menu, item, &family, &style) || !HasFont(family, style))
            return;
        record->family = family;
        families.push_back(std::move(record));
        return;
    }
    if (!ReadItem(submenu, 1, &family, &style))
        return;
    // When the first face has no font, the family is taken from the parent item's text. Every
    // readable submenu item becomes a face, whether or not a font backs it.
    record->family = HasFont(family, style) ? family : FamilyOfText(ItemText(menu, item));
    for (int j = 1, n = tb::CountMenuItems(submenu); j <= n; ++j) {
        if (!ReadItem(submenu, j, &family, &style))
            continue;
        auto face = std::make_unique<ZR_FONTFACEENTRY>();
        face->item = j;
        face->submenu = submenu;
        face->Set(style, ItemText(submenu, j));
        record->faces.push_back(std::move(face));
    }
    families.push_back(std::move(record));
}

void CZR_FontDialog::FillLists() {
    {
        // The scope closes this batch before the size list starts its own.
        CZR_ListViewBatch batch(familyList);
        for (const auto& record : families) {
            _ZR_LVITEM row;
            row.flags = kZR_LVIF_TEXT | kZR_LVIF_PARAM;
            row.row = familyList.GetItemCount();
            const std::string name = FamilyName(record->family);
            row.text = const_cast<char*>(name.c_str());
            // The pointer targets a record owned by `families` and stays valid while that record
            // lives.
            row.param = reinterpret_cast<intptr_t>(record.get());
            familyList.InsertItem(&row);
        }
    }
    CZR_ListViewBatch batch(sizeList);
    for (int size : kZR_FontDialogSizes) {
        const std::string text = std::to_string(size);
        _ZR_LVITEM row;
        row.flags = kZR_LVIF_TEXT;
        row.row = sizeList.GetItemCount();
        row.text = const_cast<char*>(text.c_str());
        sizeList.InsertItem(&row);
    }
}

ZR_FONTFAMILYENTRY* CZR_FontDialog::SelectedFamilyRecord() {
    // Null when no row is selected or its parameter cannot be read.
    const int row = familyList.GetSelectedItem();
    void* param = nullptr;
    if (row < 0 || !familyList.GetItemParam(row, 0, &param))
        return nullptr;
    return static_cast<ZR_FONTFAMILYENTRY*>(param);
}

ZR_FONTFACEENTRY* CZR_FontDialog::SelectedFace(const ZR_FONTFAMILYENTRY* record) {
    const int row = typefaceList.GetSelectedItem();
    void* param = nullptr;
    // A family without faces gives null even though its "Regular" row is selected.
    if (!record || record->faces.empty() || row < 0 || !typefaceList.GetItemParam(row, 0, &param))
        return nullptr;
    return static_cast<ZR_FONTFACEENTRY*>(param);
}

int CZR_FontDialog::FamilyRowOfItem(int item) const {
    for (size_t row = 0; row < families.size(); ++row)
        if (families[row]->item == item)
            return int(row);
    return -1;
}

void CZR_FontDialog::SelectOnly(CZR_ControlListView& list, int row) {
    list.DeselectAll();
    list.SelectItem(row, true);
}

// ---- Selection events ----

void CZR_FontDialog::OnFamilySelected(_ZR_LVITEM* item) {
    // Cleared first, so a row that cannot be read leaves the typeface list empty.
    typefaceList.DeleteAllItems();
    void* param = nullptr;
    if (!item || !familyList.GetItemParam(item->row, 0, &param) || !param)
        return;
    const auto* record = static_cast<const ZR_FONTFAMILYENTRY*>(param);
    familyEdit.SetText(FamilyName(record->family).c_str(), true);
    {
        CZR_ListViewBatch batch(typefaceList);
        auto add = [&](const std::string& text, intptr_t rowParam) {
            _ZR_LVITEM row;
            row.flags = kZR_LVIF_TEXT | kZR_LVIF_PARAM;
            row.row = typefaceList.GetItemCount();
            row.text = const_cast<char*>(text.c_str());
            row.param = rowParam;
            typefaceList.InsertItem(&row);
        };
        for (const auto& face : record->faces)
            add(face->name, reinterpret_cast<intptr_t>(face.get()));
        // A plain-item family gets one "Regular" row whose parameter is 0.
        if (record->faces.empty())
            add("Regular", 0);
    }
    typefaceList.SelectItem(0, true);
}

void CZR_FontDialog::OnTypefaceSelected(_ZR_LVITEM* item) {
    if (!item)
        return;
    const ZR_FONTFAMILYENTRY* record = SelectedFamilyRecord();
    void* param = nullptr;
    // The result is ignored; on failure `param` stays null and the row counts as plain.
    typefaceList.GetItemParam(item->row, 0, &param);
    const auto* face = static_cast<const ZR_FONTFACEENTRY*>(param);
    const bool plain = !record || record->faces.empty() || !face;
    typefaceEdit.SetText(plain ? "Regular" : face->name.c_str(), true);
}

void CZR_FontDialog::OnSizeSelected(_ZR_LVITEM* item) {
    // Only rows inside the size table are taken.
    if (!item || item->row < 0 || item->row >= int(std::size(kZR_FontDialogSizes)))
        return;
    sizeEdit.SetInt(kZR_FontDialogSizes[item->row], true);
}

// ---- Showing a font ----

void CZR_FontDialog::SelectFont(const CZR_Font* shown) {
    if (!shown)
        return;
    const tb::FMFontFamily wanted = MenuFamilyOf(shown);
    const tb::FMFontStyle wantedStyle = shown->GetStyle();
    const tb::MenuRef menu = fontMenu.Get();
    for (int i = 1, n = tb::CountMenuItems(menu); i <= n; ++i) {
        tb::FMFontFamily family = 0;
        tb::FMFontStyle style = 0;
        if (const tb::MenuRef submenu = Submenu(menu, i)) {
            for (int j = 1, m = tb::CountMenuItems(submenu); j <= m; ++j) {
                if (!ReadItem(submenu, j, &family, &style) || family != wanted ||
                    style != wantedStyle)
                    continue;
                SelectOnly(familyList, FamilyRowOfItem(i));
                const ZR_FONTFAMILYENTRY* record = SelectedFamilyRecord();
                for (size_t row = 0; record && row < record->faces.size(); ++row)
                    if (record->faces[row]->item == j)
                        SelectOnly(typefaceList, int(row));
                SelectSize(shown->GetSize());
                return;
            }
            // A submenu's parent item is never matched itself.
            continue;
        }
        if (!ReadItem(menu, i, &family, &style))
            continue;
        // A negative family from a plain item is resolved through the item's text.
        if (family < 0)
            family = FamilyOfText(ItemText(menu, i));
        if (family == wanted && style == wantedStyle) {
            SelectOnly(familyList, FamilyRowOfItem(i));
            break;
        }
    }
    SelectSize(shown->GetSize());
}

// A size missing from the table selects no row and only fills the edit.
void CZR_FontDialog::SelectSize(int size) {
    for (size_t row = 0; row < std::size(kZR_FontDialogSizes); ++row) {
        if (kZR_FontDialogSizes[row] == size) {
            SelectOnly(sizeList, int(row));
            return;
        }
    }
    sizeEdit.SetInt(size, true);
}

// A family with faces reads the selected face's submenu item. With no face selected, it reads a
// null menu at item 0. A plain family reads its own item, and with no family row, item 0 of the
// font menu is read.
void CZR_FontDialog::ApplySelection(CZR_Font* target) {
    if (!target)
        return;
    tb::MenuRef menu = fontMenu.Get();
    int item = 0;
    if (const ZR_FONTFAMILYENTRY* record = SelectedFamilyRecord()) {
        item = record->item;
        if (!record->faces.empty()) {
            const ZR_FONTFACEENTRY* face = SelectedFace(record);
            menu = face ? face->submenu : tb::MenuRef();
            item = face ? face->item : 0;
        }
    }
    tb::FMFontFamily family = 0;
    tb::FMFontStyle style = 0;
    const bool read = ReadItem(menu, item, &family, &style);
    if (read) {
        if (family < 0)
            family = FamilyOfText(ItemText(menu, item));
        target->SetFamily(family);
    }
    // When the read fails, the family stays as before but the style is reset to plain.
    target->SetStyle(read ? style : 0);
    // The size always comes from the edit, so a typed value wins over the list.
    target->SetSize(GetSelectedSize());
}

// ---- Accessors ----

tb::FMFontFamily CZR_FontDialog::GetSelectedFamily() {
    const ZR_FONTFAMILYENTRY* record = SelectedFamilyRecord();
    // 0 when no family row is selected.
    return record ? record->family : 0;
}

short CZR_FontDialog::GetSelectedStyle() {
    const ZR_FONTFACEENTRY* face = SelectedFace(SelectedFamilyRecord());
    // 0 for plain families and when no face is selected.
    return face ? face->style : 0;
}

int CZR_FontDialog::GetSelectedSize() {
    return sizeEdit.GetInt();
}

void CZR_FontDialog::SelectFamily(tb::FMFontFamily family) {
    // A family not in the list selects row 0.
    int found = 0;
    for (size_t row = 0; row < families.size(); ++row) {
        if (families[row]->family == family) {
            found = int(row);
            break;
        }
    }
    SelectOnly(familyList, found);
}

void CZR_FontDialog::SelectStyle(short style) {
    const ZR_FONTFAMILYENTRY* record = SelectedFamilyRecord();
    // A style not among the faces, or a plain family, selects row 0.
    int found = 0;
    for (size_t row = 0; record && row < record->faces.size(); ++row) {
        if (record->faces[row]->style == style) {
            found = int(row);
            break;
        }
    }
    SelectOnly(typefaceList, found);
}

int CZR_FontDialog::FindParentItem(tb::MenuRef submenu) const {
    // 0 for menus outside the submenu ID range.
    const int index = tb::GetMenuID(submenu) - firstSubmenuId;
    if (index < 0 || index >= int(submenuItems.size()))
        return 0;
    return submenuItems[size_t(index)];
}

tb::FMFont CZR_FontDialog::CheckMenuFont(tb::MenuRef menu, short item) {
    // Removes the previous check and, for a submenu, the mark on its parent item; IsValidMenu is
    // checked before the old menu is touched.
    if (checkedItem >= 0 && tb::IsValidMenu(checkedMenu)) {
        tb::CheckMenuItem(checkedMenu, tb::MenuItemIndex(checkedItem), false);
        if (tb::GetMenuID(checkedMenu) >= firstSubmenuId)
            tb::SetItemMark(fontMenu.Get(), tb::MenuItemIndex(FindParentItem(checkedMenu)),
                            tb::noMark);
    }
    tb::CheckMenuItem(menu, tb::MenuItemIndex(item), true);
    if (tb::GetMenuID(menu) >= firstSubmenuId)
        tb::SetItemMark(fontMenu.Get(), tb::MenuItemIndex(FindParentItem(menu)), tb::checkMark);
    // The check moves even when the font lookup below fails and 0 is returned.
    checkedMenu = menu;
    checkedItem = item;
    tb::FMFontFamily family = 0;
    tb::FMFontStyle style = 0;
    tb::FMFont result = 0;
    if (!ReadItem(menu, item, &family, &style) ||
        tb::FMGetFontFromFontFamilyInstance(family, style, &result, nullptr) != tb::noErr)
        return 0;
    return result;
}
