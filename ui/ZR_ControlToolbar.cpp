/*
 * Collects icon specs and wraps existing radio-button controls as toolbar items, found by
 * four-character code. Init must run before AddButton, which attaches using the stored window and
 * control number. AddIcon must come before any AddButton whose icon index names that icon. Items
 * are held by unique_ptr, so pointers from FindItem and GetItem stay valid as more items are
 * added.
 */
#include "ui/ZR_ControlToolbar.h"

#include "ui/ZR_Dialog.h"
#include "ui/ZR_HelpTag.h"

#include <algorithm>

namespace tb = zr::tb;

bool CZR_ControlToolbar::Init(tb::WindowRef window_) {
    window = window_;
    // The nib's buttons carry the window's user value in their ControlID, like its other controls.
    const CZR_Dialog* dialog = CZR_Dialog::FromWindow(window_);
    // A window with no dialog gets control number 0.
    controlNumber = dialog ? dialog->GetUserValue() : 0;
    return true;
}

bool CZR_ControlToolbar::AddIcon(short resourceId, tb::OSType creator) {
    icons.push_back({resourceId, creator});
    return true;
}

bool CZR_ControlToolbar::AddButton(const char*, tb::OSType signature, int iconIndex, bool, bool) {
    auto item = std::make_unique<Item>();
    item->iconIndex = iconIndex;
    item->signature = signature;
    // A failed attach drops the new item, so items stays as it was.
    if (!item->button.Attach(signature, &window, controlNumber))
        return false;
    // An index out of range, including -1, leaves the button's icon as the nib gives it.
    if (iconIndex >= 0 && size_t(iconIndex) < icons.size()) {
        const IconSpec& icon = icons[size_t(iconIndex)];
        (void)item->button.SetIcon(icon.resourceId, icon.creator);
    }
    items.push_back(std::move(item));
    return true;
}

// Linear search; when codes repeat, the first item added is found.
CZR_ControlToolbar::Item* CZR_ControlToolbar::FindItem(tb::OSType signature) {
    auto found = std::find_if(items.begin(), items.end(), [signature](const auto& item) {
        return item->signature == signature;
    });
    return found == items.end() ? nullptr : found->get();
}

bool CZR_ControlToolbar::GetItemCheck(tb::OSType signature) {
    Item* item = FindItem(signature);
    // An unknown code reads as unchecked.
    return item && item->button.GetCheck();
}

bool CZR_ControlToolbar::SetItemCheck(tb::OSType signature, bool on) {
    Item* item = FindItem(signature);
    return item && item->button.SetCheck(on, true);
}

void CZR_ControlToolbar::EnableItem(tb::OSType signature, bool on) {
    if (Item* item = FindItem(signature))
        item->button.Enable(on);
}

void CZR_ControlToolbar::SetItemHelp(tb::OSType signature, int stringId) {
    if (Item* item = FindItem(signature))
        (void)CZR_HelpTag::SetTextFromStringId(*item->button.GetControlRef(), stringId);
}

CZR_ControlToolbar::Item* CZR_ControlToolbar::GetItem(int index) {
    if (items.empty())
        return nullptr;
    // With 3 items, index -2 gives item 0 and index 7 gives item 2.
    return items[size_t(std::clamp(index, 0, GetItemCount() - 1))].get();
}
