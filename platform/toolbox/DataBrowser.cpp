/*
 * Keeps a per-control model of a Data Browser list view and answers the DataBrowser calls from it.
 * Model creates the model on first use for a control of the DataBrowser kind. Items live in one
 * list kept in the order they were added, alongside a presence set, a map from child to container
 * and a set of open containers. Display order is never stored: DisplayOrder and AppendTree compute
 * it on each read, filtering by container and sorting through the compare callback. Mutations
 * record what changed in m->changes for the backend to collect with TakeDataBrowserChanges, tell
 * the backend through NotifyControl, and call the owner's notification callback for items added,
 * removed, selected or deselected.
 */
#include "platform/toolbox/DataBrowser.h"

#include "platform/toolbox/State.h"

#include <algorithm>
#include <utility>

namespace zr::tb {

using namespace detail;

namespace {

// Looks the control up with Ctl, so a disposed browser still answers. A control of another kind
// gives null, which callers turn into errUnknownControl. The model is created on first access.
DataBrowserModel* Model(ControlRef c) {
    ControlObj* ctl = Ctl(c);
    if (!ctl || ctl->kind != ControlKind::DataBrowser)
        return nullptr;
    if (!ctl->browser)
        ctl->browser = std::make_unique<DataBrowserModel>();
    return ctl->browser.get();
}

// Membership comes from the present set, which holds the items of every container, so an id can
// appear only once in the whole tree.
bool Contains(const DataBrowserModel* m, DataBrowserItemID item) {
    return m->present.count(item) != 0;
}

// A stable bottom-up merge sort: it only ever compares items inside the range, so inconsistent
// answers give an odd order and nothing worse.
template <class Before> void MergeSort(std::vector<DataBrowserItemID>* items, Before before) {
    std::vector<DataBrowserItemID>& v = *items;
    const size_t n = v.size();
    std::vector<DataBrowserItemID> merged(n);
    // Each pass merges neighbouring runs of width items into merged and swaps it in; every
    // position from 0 to n-1 is written on each pass. Example, ascending on [3,1,2]: width 1 gives
    // [1,3,2], then width 2 merges [1,3] with [2] into [1,2,3]. With n of 0 or 1, no pass runs.
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t low = 0; low < n; low += 2 * width) {
            const size_t middle = std::min(low + width, n);
            const size_t high = std::min(low + 2 * width, n);
            size_t i = low;
            size_t j = middle;
            size_t k = low;
            while (i < middle && j < high)
                merged[k++] = before(v[j], v[i]) ? v[j++] : v[i++];
            while (i < middle)
                merged[k++] = v[i++];
            while (j < high)
                merged[k++] = v[j++];
        }
        v.swap(merged);
    }
}

// An item with no entry lies in the root.
DataBrowserItemID ContainerOf(const DataBrowserModel* m, DataBrowserItemID item) {
    auto it = m->containerOf.find(item);
    return it == m->containerOf.end() ? kDataBrowserNoItem : it->second;
}

// The container's own items in display order: sorted by the compare callback when there is a
// sort property, items that compare equal staying in the order added.
std::vector<DataBrowserItemID> DisplayOrder(ControlRef c, const DataBrowserModel* m,
                                            DataBrowserItemID container = kDataBrowserNoItem) {
    std::vector<DataBrowserItemID> order;
    // Fast path: when no item is in any container, every item is in the root, and any other
    // container holds nothing.
    if (m->containerOf.empty()) {
        if (container == kDataBrowserNoItem)
            order = m->items;
    } else {
        for (DataBrowserItemID item : m->items) {
            if (ContainerOf(m, item) == container)
                order.push_back(item);
        }
    }
    // With no sort property (0) or no compare callback, items stay in the order they were added.
    if (!m->sortProperty || !m->callbacks.itemCompareCallback)
        return order;
    MergeSort(&order, [&](DataBrowserItemID a, DataBrowserItemID b) {
        // Decreasing order swaps the arguments rather than reversing the result, so equal items
        // still keep the order they were added in.
        if (m->sortOrder == kDataBrowserOrderDecreasing)
            return m->callbacks.itemCompareCallback(c, b, a, m->sortProperty);
        return m->callbacks.itemCompareCallback(c, a, b, m->sortProperty);
    });
    return order;
}

// Cells of the items changed (every cell when none are named); a sorted list may reorder.
void CellsChanged(DataBrowserModel* m, const std::vector<DataBrowserItemID>& items) {
    DataBrowserChanges& changes = m->changes;
    // With a sort property set, a changed cell may move its row, so the order is marked changed as
    // well.
    if (m->sortProperty)
        changes.order = true;
    // allCells already covers everything and stays set until the changes are taken.
    if (changes.allCells)
        return;
    changes.cells.insert(changes.cells.end(), items.begin(), items.end());
    // Never more to remember than the list holds: then it is every cell.
    if (items.empty() || changes.cells.size() > m->items.size()) {
        changes.allCells = true;
        changes.cells.clear();
    }
}

// Each item followed by what it holds, depth first.
void AppendTree(ControlRef c, const DataBrowserModel* m, DataBrowserItemID container,
                std::vector<DataBrowserItemID>* out) {
    // Recurses once per nesting level. Only items given a container by AddDataBrowserItems appear
    // below it, and adding them there needs the container to be open.
    for (DataBrowserItemID item : DisplayOrder(c, m, container)) {
        out->push_back(item);
        AppendTree(c, m, item, out);
    }
}

void Notify(ControlRef c, const DataBrowserModel* m, DataBrowserItemID item,
            DataBrowserItemNotification message) {
    // Does nothing when the owner has installed no notification callback.
    if (m->callbacks.itemNotificationCallback)
        m->callbacks.itemNotificationCallback(c, item, message);
}

// Replaces the selection and tells the owner what changed.
void ApplySelection(ControlRef c, DataBrowserModel* m, std::set<DataBrowserItemID> next) {
    // With kDataBrowserNeverEmptySelectionSet, a request that would clear a non-empty selection is
    // dropped entirely, and no notification is sent.
    if (next.empty() && !m->selected.empty() &&
        (m->selectionFlags & kDataBrowserNeverEmptySelectionSet))
        return;
    std::vector<DataBrowserItemID> removed;
    std::vector<DataBrowserItemID> added;
    // std::set keeps both sides sorted, as set_difference needs. removed gets what was selected
    // but is not in next; added gets the reverse.
    std::set_difference(m->selected.begin(), m->selected.end(), next.begin(), next.end(),
                        std::back_inserter(removed));
    std::set_difference(next.begin(), next.end(), m->selected.begin(), m->selected.end(),
                        std::back_inserter(added));
    // The new selection is stored and the backend told before any per-item callback runs, so
    // callbacks see the final selection. The Selection change is sent even when nothing differs,
    // but kDataBrowserSelectionSetChanged only when something did.
    m->selected = std::move(next);
    m->changes.selection = true;
    NotifyControl(c.Id(), ControlChange::Selection);
    for (DataBrowserItemID item : removed)
        Notify(c, m, item, kDataBrowserItemDeselected);
    for (DataBrowserItemID item : added)
        Notify(c, m, item, kDataBrowserItemSelected);
    if (!removed.empty() || !added.empty())
        Notify(c, m, kDataBrowserNoItem, kDataBrowserSelectionSetChanged);
}

} // namespace

OSStatus SetDataBrowserItemDataText(DataBrowserItemDataRef data, const std::string& text) {
    if (!data)
        return paramErr;
    data->text = text;
    return noErr;
}

OSStatus GetDataBrowserItemDataText(DataBrowserItemDataRef data, std::string* out) {
    if (!data || !out)
        return paramErr;
    *out = data->text;
    return noErr;
}

OSStatus SetDataBrowserItemDataBooleanValue(DataBrowserItemDataRef data, bool value) {
    if (!data)
        return paramErr;
    data->boolean = value;
    return noErr;
}

OSStatus SetDataBrowserItemDataIcon(DataBrowserItemDataRef data, uint64_t icon) {
    if (!data)
        return paramErr;
    data->icon = icon;
    return noErr;
}

OSStatus InitDataBrowserCallbacks(DataBrowserCallbacks* callbacks) {
    if (!callbacks)
        return paramErr;
    *callbacks = DataBrowserCallbacks{};
    return noErr;
}

// The style argument is not used. The model is made right away, so the new control has one before
// any other call.
OSStatus CreateDataBrowserControl(WindowRef w, const Rect& bounds, UInt32, ControlRef* out) {
    OSStatus status = CreateControl(w, ControlKind::DataBrowser, bounds, "", out);
    if (status == noErr)
        Model(*out);
    return status;
}

OSStatus SetDataBrowserCallbacks(ControlRef browser, const DataBrowserCallbacks& callbacks) {
    DataBrowserModel* m = Model(browser);
    if (!m)
        return errUnknownControl;
    m->callbacks = callbacks;
    return noErr;
}

OSStatus GetDataBrowserCallbacks(ControlRef browser, DataBrowserCallbacks* out) {
    return ReadField(Model(browser), out, errUnknownControl,
                     [](const DataBrowserModel& m) { return m.callbacks; });
}

OSStatus AddDataBrowserListViewColumn(ControlRef browser, const DataBrowserListViewColumnDesc& desc,
                                      UInt16 position) {
    DataBrowserModel* m = Model(browser);
    if (!m)
        return errUnknownControl;
    // A second column with the same property id is refused with paramErr.
    for (const auto& column : m->columns) {
        if (column.propertyID == desc.propertyID)
            return paramErr;
    }
    // Positions past the end append. For example, kDataBrowserListViewAppendColumn (0xFFFF) with 2
    // columns gives position 2.
    size_t pos = std::min<size_t>(position, m->columns.size());
    m->columns.insert(m->columns.begin() + pos, desc);
    m->changes.order = true;
    // Passing an empty list marks every cell changed, since each row gains a cell.
    CellsChanged(m, {});
    NotifyControl(browser.Id(), ControlChange::Items);
    return noErr;
}

OSStatus RemoveDataBrowserTableViewColumn(ControlRef browser, DataBrowserPropertyID column) {
    DataBrowserModel* m = Model(browser);
    if (!m)
        return errUnknownControl;
    auto it = std::find_if(m->columns.begin(), m->columns.end(),
                           [&](const auto& c) { return c.propertyID == column; });
    if (it == m->columns.end())
        return errDataBrowserPropertyNotFound;
    m->columns.erase(it);
    m->changes.order = true;
    CellsChanged(m, {});
    NotifyControl(browser.Id(), ControlChange::Items);
    return noErr;
}

OSStatus GetDataBrowserTableViewColumnCount(ControlRef browser, UInt32* out) {
    return ReadField(Model(browser), out, errUnknownControl,
                     [](const DataBrowserModel& m) { return UInt32(m.columns.size()); });
}

std::vector<DataBrowserListViewColumnDesc> GetDataBrowserColumns(ControlRef browser) {
    DataBrowserModel* m = Model(browser);
    // Returns a copy; a control that is not a browser gives an empty list.
    return m ? m->columns : std::vector<DataBrowserListViewColumnDesc>();
}

OSStatus SetDataBrowserListViewHeaderBtnHeight(ControlRef browser, UInt16 height) {
    DataBrowserModel* m = Model(browser);
    if (!m)
        return errUnknownControl;
    m->headerHeight = height;
    NotifyControl(browser.Id(), ControlChange::Style);
    return noErr;
}

OSStatus SetDataBrowserTableViewHiliteStyle(ControlRef browser, UInt32 style) {
    DataBrowserModel* m = Model(browser);
    if (!m)
        return errUnknownControl;
    m->hiliteStyle = style;
    NotifyControl(browser.Id(), ControlChange::Style);
    return noErr;
}

OSStatus AddDataBrowserItems(ControlRef browser, DataBrowserItemID container,
                             const std::vector<DataBrowserItemID>& items, DataBrowserPropertyID) {
    DataBrowserModel* m = Model(browser);
    if (!m)
        return errUnknownControl;
    // Items go only into the root or into an open container. A closed container, even one that is
    // present, gives errDataBrowserItemNotFound.
    if (container != kDataBrowserNoItem && !m->open.count(container))
        return errDataBrowserItemNotFound;
    for (DataBrowserItemID item : items) {
        // Id 0, and any id already present anywhere in the tree, are skipped without an error.
        if (item == kDataBrowserNoItem || !m->present.insert(item).second)
            continue;
        // Appended to the end of the single list, which is also the order DisplayOrder keeps for
        // unsorted or equal items.
        m->items.push_back(item);
        m->changes.order = true;
        if (container != kDataBrowserNoItem)
            m->containerOf[item] = container;
        Notify(browser, m, item, kDataBrowserItemAdded);
    }
    // The backend is told even when every item was skipped.
    NotifyControl(browser.Id(), ControlChange::Items);
    return noErr;
}

OSStatus RemoveDataBrowserItems(ControlRef browser, DataBrowserItemID container,
                                const std::vector<DataBrowserItemID>& items,
                                DataBrowserPropertyID) {
    DataBrowserModel* m = Model(browser);
    if (!m)
        return errUnknownControl;
    // Unlike adding, the container here only needs to be present, not open.
    if (container != kDataBrowserNoItem && !Contains(m, container))
        return errDataBrowserItemNotFound;
    std::vector<DataBrowserItemID> gone;
    // Fast path: with no items named, the root as container and no nesting, everything goes at
    // once.
    if (items.empty() && container == kDataBrowserNoItem && m->containerOf.empty()) {
        gone.swap(m->items);
        m->present.clear();
        m->open.clear();
    } else {
        // Each named item goes with what it holds, once.
        std::vector<DataBrowserItemID> named =
            items.empty() ? DisplayOrder(browser, m, container) : items;
        std::vector<DataBrowserItemID> trees;
        for (DataBrowserItemID item : named) {
            if (!Contains(m, item))
                continue;
            trees.push_back(item);
            AppendTree(browser, m, item, &trees);
        }
        for (DataBrowserItemID item : trees) {
            // An item reached twice, whether named twice or named along with an ancestor, is
            // erased and reported only the first time, because present.erase then returns 0.
            if (!m->present.erase(item))
                continue;
            gone.push_back(item);
            m->containerOf.erase(item);
            m->open.erase(item);
        }
        // Rebuilds the list without the removed items, keeping the rest in their order.
        std::erase_if(m->items, [m](DataBrowserItemID item) { return !Contains(m, item); });
    }
    if (!gone.empty())
        m->changes.order = true;
    std::set<DataBrowserItemID> selection = m->selected;
    // The Removed notifications for all gone items come before the Deselected ones that
    // ApplySelection sends.
    for (DataBrowserItemID item : gone) {
        selection.erase(item);
        Notify(browser, m, item, kDataBrowserItemRemoved);
    }
    // Removing items never refuses to empty the selection.
    DataBrowserSelectionFlags flags = m->selectionFlags;
    // Saving and restoring the flags around this call keeps the owner's setting for later
    // selection changes.
    m->selectionFlags &= ~kDataBrowserNeverEmptySelectionSet;
    ApplySelection(browser, m, std::move(selection));
    m->selectionFlags = flags;
    NotifyControl(browser.Id(), ControlChange::Items);
    return noErr;
}

// The container and both property ids are ignored. An empty list marks every cell changed.
OSStatus UpdateDataBrowserItems(ControlRef browser, DataBrowserItemID,
                                const std::vector<DataBrowserItemID>& items, DataBrowserPropertyID,
                                DataBrowserPropertyID) {
    DataBrowserModel* m = Model(browser);
    if (!m)
        return errUnknownControl;
    CellsChanged(m, items);
    NotifyControl(browser.Id(), ControlChange::Items);
    return noErr;
}

OSStatus GetDataBrowserItems(ControlRef browser, DataBrowserItemID container, bool recurse,
                             DataBrowserItemState state, std::vector<DataBrowserItemID>* out) {
    DataBrowserModel* m = Model(browser);
    // A missing out is also reported as errUnknownControl.
    if (!m || !out)
        return errUnknownControl;
    // out is emptied first, so an unknown container leaves it empty.
    out->clear();
    if (container != kDataBrowserNoItem && !Contains(m, container))
        return errDataBrowserItemNotFound;
    std::vector<DataBrowserItemID> shown;
    if (recurse)
        AppendTree(browser, m, container, &shown);
    else
        shown = DisplayOrder(browser, m, container);
    if (state == kDataBrowserItemAnyState) {
        *out = std::move(shown);
        return noErr;
    }
    // Only the exact values kDataBrowserItemIsSelected and kDataBrowserItemNoState filter. Any
    // other state, such as kDataBrowserContainerIsOpen, yields an empty list.
    for (DataBrowserItemID item : shown) {
        bool selected = m->selected.count(item) != 0;
        if ((state == kDataBrowserItemIsSelected && selected) ||
            (state == kDataBrowserItemNoState && !selected))
            out->push_back(item);
    }
    return noErr;
}

OSStatus GetDataBrowserItemCount(ControlRef browser, DataBrowserItemID container, bool recurse,
                                 DataBrowserItemState state, UInt32* out) {
    DataBrowserModel* m = Model(browser);
    // Zeroed before any check, so every error path leaves 0.
    if (out)
        *out = 0;
    if (!m || !out)
        return errUnknownControl;
    // Only part of a tree is counted by listing it; a whole list is counted at once.
    if (container != kDataBrowserNoItem || (!recurse && !m->containerOf.empty())) {
        // Example: counting the root's own items in a nested tree without recurse needs a listing,
        // because the list also holds the children. The listing's status is returned.
        std::vector<DataBrowserItemID> items;
        OSStatus status = GetDataBrowserItems(browser, container, recurse, state, &items);
        *out = UInt32(items.size());
        return status;
    }
    // The selection only ever holds items of the list.
    if (state == kDataBrowserItemAnyState)
        *out = UInt32(m->items.size());
    else if (state == kDataBrowserItemIsSelected)
        *out = UInt32(m->selected.size());
    else if (state == kDataBrowserItemNoState)
        *out = UInt32(m->items.size() - m->selected.size());
    // Reached for the root with recurse, or for a flat list, where the whole list's size is the
    // answer because every present item lies somewhere under the root. A state other than the
    // three checked leaves 0 and still returns noErr.
    return noErr;
}

OSStatus OpenDataBrowserContainer(ControlRef browser, DataBrowserItemID container) {
    DataBrowserModel* m = Model(browser);
    if (!m)
        return errUnknownControl;
    // The item must be present, and the item-data callback must report it as a container.
    if (!Contains(m, container) || !IsDataBrowserItemContainer(browser, container))
        return errDataBrowserItemNotFound;
    // Opening an already open container returns noErr without telling anyone.
    if (!m->open.insert(container).second)
        return noErr;
    m->changes.order = true;
    // The notification is the owner's cue to add the children with AddDataBrowserItems, which
    // accepts them now that the container is open.
    Notify(browser, m, container, kDataBrowserContainerOpened);
    NotifyControl(browser.Id(), ControlChange::Items);
    return noErr;
}

OSStatus CloseDataBrowserContainer(ControlRef browser, DataBrowserItemID container) {
    DataBrowserModel* m = Model(browser);
    if (!m)
        return errUnknownControl;
    if (!Contains(m, container))
        return errDataBrowserItemNotFound;
    if (!m->open.count(container))
        return noErr;
    // Removes every child along with its subtree, which also drops the open marks of nested
    // containers; the container itself is still open at this point.
    OSStatus status = RemoveDataBrowserItems(browser, container, {}, 0);
    // The model is looked up again rather than reusing m, because notification callbacks ran
    // during the removal. If no model is found, only the backend is told.
    if (DataBrowserModel* still = Model(browser)) {
        still->open.erase(container);
        still->changes.order = true;
        Notify(browser, still, container, kDataBrowserContainerClosed);
    }
    NotifyControl(browser.Id(), ControlChange::Items);
    return status;
}

OSStatus GetDataBrowserItemState(ControlRef browser, DataBrowserItemID item,
                                 DataBrowserItemState* out) {
    DataBrowserModel* m = Model(browser);
    if (!m || !out)
        return errUnknownControl;
    if (!Contains(m, item))
        return errDataBrowserItemNotFound;
    *out = (m->selected.count(item) ? kDataBrowserItemIsSelected : 0) |
           (m->open.count(item) ? kDataBrowserContainerIsOpen : 0);
    return noErr;
}

OSStatus GetDataBrowserItemParent(ControlRef browser, DataBrowserItemID item,
                                  DataBrowserItemID* out) {
    DataBrowserModel* m = Model(browser);
    if (!m || !out)
        return errUnknownControl;
    if (!Contains(m, item))
        return errDataBrowserItemNotFound;
    *out = ContainerOf(m, item);
    return noErr;
}

bool IsDataBrowserItemContainer(ControlRef browser, DataBrowserItemID item) {
    DataBrowserModel* m = Model(browser);
    // Without an item-data callback, no item counts as a container.
    if (!m || !Contains(m, item) || !m->callbacks.itemDataCallback)
        return false;
    DataBrowserItemData data;
    data.item = item;
    data.property = kDataBrowserItemIsContainerProperty;
    // setValue false asks the callback to fill data. Any status other than noErr counts as not a
    // container.
    return m->callbacks.itemDataCallback(browser, item, kDataBrowserItemIsContainerProperty, &data,
                                         false) == noErr &&
           data.boolean;
}

OSStatus SortDataBrowserContainer(ControlRef browser, DataBrowserItemID container, bool) {
    DataBrowserModel* m = Model(browser);
    if (!m)
        return errUnknownControl;
    if (container != kDataBrowserNoItem && !Contains(m, container))
        return errDataBrowserItemNotFound;
    // Display order is computed on each read, so sorting only marks the order changed for the
    // backend; sortChildren is ignored.
    m->changes.order = true;
    NotifyControl(browser.Id(), ControlChange::Items);
    return noErr;
}

OSStatus SetDataBrowserListViewDisclosureColumn(ControlRef browser, DataBrowserPropertyID column,
                                                bool) {
    DataBrowserModel* m = Model(browser);
    if (!m)
        return errUnknownControl;
    // The column is stored as given, without checking that it exists.
    m->disclosureColumn = column;
    m->changes.order = true;
    NotifyControl(browser.Id(), ControlChange::Items);
    return noErr;
}

OSStatus GetDataBrowserListViewDisclosureColumn(ControlRef browser, DataBrowserPropertyID* out) {
    return ReadField(Model(browser), out, errUnknownControl,
                     [](const DataBrowserModel& m) { return m.disclosureColumn; });
}

OSStatus GetDataBrowserCellText(ControlRef browser, DataBrowserItemID item,
                                DataBrowserPropertyID property, std::string* out) {
    DataBrowserModel* m = Model(browser);
    if (!m || !out)
        return errUnknownControl;
    if (!Contains(m, item))
        return errDataBrowserItemNotFound;
    if (!m->callbacks.itemDataCallback)
        return errDataBrowserPropertyNotFound;
    DataBrowserItemData data;
    data.item = item;
    data.property = property;
    OSStatus status = m->callbacks.itemDataCallback(browser, item, property, &data, false);
    *out = status == noErr ? data.text : std::string();
    return status;
}

OSStatus TakeDataBrowserChanges(ControlRef browser, DataBrowserChanges* out) {
    DataBrowserModel* m = Model(browser);
    if (!m || !out)
        return errUnknownControl;
    *out = std::exchange(m->changes, DataBrowserChanges{});
    return noErr;
}

OSStatus SetDataBrowserSelectedItems(ControlRef browser,
                                     const std::vector<DataBrowserItemID>& items,
                                     DataBrowserSetOption operation) {
    DataBrowserModel* m = Model(browser);
    if (!m)
        return errUnknownControl;
    std::set<DataBrowserItemID> given;
    for (DataBrowserItemID item : items) {
        // Ids that are not present are dropped, so the selection only ever holds listed items.
        if (Contains(m, item))
            given.insert(item);
    }
    if (items.empty() && operation == kDataBrowserItemsRemove)
        given = m->selected; // no items: all of them
    // With nothing valid given, Add, Toggle and Remove leave next unchanged, while Assign empties
    // it.
    std::set<DataBrowserItemID> next = m->selected;
    switch (operation) {
    case kDataBrowserItemsAdd:
        next.insert(given.begin(), given.end());
        break;
    case kDataBrowserItemsAssign:
        next = given;
        break;
    case kDataBrowserItemsToggle:
        for (DataBrowserItemID item : given) {
            if (!next.erase(item))
                next.insert(item);
        }
        break;
    case kDataBrowserItemsRemove:
        for (DataBrowserItemID item : given)
            next.erase(item);
        break;
    default:
        // An unknown operation returns before anything changes.
        return paramErr;
    }
    if ((m->selectionFlags & kDataBrowserSelectOnlyOne) && next.size() > 1) {
        // Keep the newest item of the request.
        DataBrowserItemID keep = given.empty() ? *next.begin() : *given.rbegin();
        next = {keep};
    }
    ApplySelection(browser, m, std::move(next));
    return noErr;
}

bool IsDataBrowserItemSelected(ControlRef browser, DataBrowserItemID item) {
    DataBrowserModel* m = Model(browser);
    // Returns false for a control that is not a browser.
    return m && m->selected.count(item) != 0;
}

OSStatus SetDataBrowserSelectionFlags(ControlRef browser, DataBrowserSelectionFlags flags) {
    DataBrowserModel* m = Model(browser);
    if (!m)
        return errUnknownControl;
    // New flags govern later changes only; the current selection is not trimmed to fit them.
    m->selectionFlags = flags;
    return noErr;
}

OSStatus GetDataBrowserSelectionFlags(ControlRef browser, DataBrowserSelectionFlags* out) {
    return ReadField(Model(browser), out, errUnknownControl,
                     [](const DataBrowserModel& m) { return m.selectionFlags; });
}

OSStatus SetDataBrowserSortProperty(ControlRef browser, DataBrowserPropertyID property) {
    DataBrowserModel* m = Model(browser);
    if (!m)
        return errUnknownControl;
    // A property of 0 means unsorted in DisplayOrder; the new order is computed on the next read.
    m->sortProperty = property;
    m->changes.order = true;
    NotifyControl(browser.Id(), ControlChange::Items);
    return noErr;
}

OSStatus GetDataBrowserSortProperty(ControlRef browser, DataBrowserPropertyID* out) {
    return ReadField(Model(browser), out, errUnknownControl,
                     [](const DataBrowserModel& m) { return m.sortProperty; });
}

OSStatus SetDataBrowserSortOrder(ControlRef browser, DataBrowserSortOrder order) {
    DataBrowserModel* m = Model(browser);
    if (!m)
        return errUnknownControl;
    // Only kDataBrowserOrderDecreasing reverses the order; any other value sorts increasing.
    m->sortOrder = order;
    m->changes.order = true;
    NotifyControl(browser.Id(), ControlChange::Items);
    return noErr;
}

OSStatus GetDataBrowserSortOrder(ControlRef browser, DataBrowserSortOrder* out) {
    return ReadField(Model(browser), out, errUnknownControl,
                     [](const DataBrowserModel& m) { return m.sortOrder; });
}

namespace detail {

// A click on a row: the selection the user gets, by the selection flags.
void ClickDataBrowserRow(ControlRef browser, DataBrowserItemID item) {
    // Rows that are not present are ignored. A click replaces the selection with that item alone,
    // which is never empty, so kDataBrowserNeverEmptySelectionSet cannot block it.
    DataBrowserModel* m = Model(browser);
    if (!m || !Contains(m, item))
        return;
    ApplySelection(browser, m, {item});
}

} // namespace detail

} // namespace zr::tb
