#include "platform/toolbox/DataBrowser.h"

#include "platform/toolbox/State.h"

#include <algorithm>

namespace zr::tb {

using namespace detail;

namespace {

DataBrowserModel* Model(ControlRef c) {
    ControlObj* ctl = Ctl(c);
    if (!ctl || ctl->kind != ControlKind::DataBrowser)
        return nullptr;
    if (!ctl->browser)
        ctl->browser = std::make_unique<DataBrowserModel>();
    return ctl->browser.get();
}

bool Contains(const DataBrowserModel* m, DataBrowserItemID item) {
    return std::find(m->items.begin(), m->items.end(), item) != m->items.end();
}

DataBrowserItemID ContainerOf(const DataBrowserModel* m, DataBrowserItemID item) {
    auto it = m->containerOf.find(item);
    return it == m->containerOf.end() ? kDataBrowserNoItem : it->second;
}

// The container's own items in display order. The compare callback decides; it is used by an
// insertion sort that tolerates inconsistent answers.
std::vector<DataBrowserItemID> DisplayOrder(ControlRef c, const DataBrowserModel* m,
                                            DataBrowserItemID container = kDataBrowserNoItem) {
    std::vector<DataBrowserItemID> order;
    for (DataBrowserItemID item : m->items) {
        if (ContainerOf(m, item) == container)
            order.push_back(item);
    }
    if (!m->sortProperty || !m->callbacks.itemCompareCallback)
        return order;
    auto before = [&](DataBrowserItemID a, DataBrowserItemID b) {
        bool less = m->callbacks.itemCompareCallback(c, a, b, m->sortProperty);
        if (m->sortOrder == kDataBrowserOrderDecreasing)
            less = m->callbacks.itemCompareCallback(c, b, a, m->sortProperty);
        return less;
    };
    for (size_t i = 1; i < order.size(); ++i) {
        for (size_t j = i; j > 0 && before(order[j], order[j - 1]); --j)
            std::swap(order[j], order[j - 1]);
    }
    return order;
}

// Each item followed by what it holds, depth first.
void AppendTree(ControlRef c, const DataBrowserModel* m, DataBrowserItemID container,
                std::vector<DataBrowserItemID>* out) {
    for (DataBrowserItemID item : DisplayOrder(c, m, container)) {
        out->push_back(item);
        AppendTree(c, m, item, out);
    }
}

void Notify(ControlRef c, const DataBrowserModel* m, DataBrowserItemID item,
            DataBrowserItemNotification message) {
    if (m->callbacks.itemNotificationCallback)
        m->callbacks.itemNotificationCallback(c, item, message);
}

// Replaces the selection and tells the owner what changed.
void ApplySelection(ControlRef c, DataBrowserModel* m, std::set<DataBrowserItemID> next) {
    if (next.empty() && !m->selected.empty() &&
        (m->selectionFlags & kDataBrowserNeverEmptySelectionSet))
        return;
    std::vector<DataBrowserItemID> removed;
    std::vector<DataBrowserItemID> added;
    std::set_difference(m->selected.begin(), m->selected.end(), next.begin(), next.end(),
                        std::back_inserter(removed));
    std::set_difference(next.begin(), next.end(), m->selected.begin(), m->selected.end(),
                        std::back_inserter(added));
    m->selected = std::move(next);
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
    for (const auto& column : m->columns) {
        if (column.propertyID == desc.propertyID)
            return paramErr;
    }
    size_t pos = std::min<size_t>(position, m->columns.size());
    m->columns.insert(m->columns.begin() + pos, desc);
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
    NotifyControl(browser.Id(), ControlChange::Items);
    return noErr;
}

OSStatus GetDataBrowserTableViewColumnCount(ControlRef browser, UInt32* out) {
    return ReadField(Model(browser), out, errUnknownControl,
                     [](const DataBrowserModel& m) { return UInt32(m.columns.size()); });
}

std::vector<DataBrowserListViewColumnDesc> GetDataBrowserColumns(ControlRef browser) {
    DataBrowserModel* m = Model(browser);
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
    if (container != kDataBrowserNoItem && !m->open.count(container))
        return errDataBrowserItemNotFound;
    for (DataBrowserItemID item : items) {
        if (item == kDataBrowserNoItem || Contains(m, item))
            continue;
        m->items.push_back(item);
        if (container != kDataBrowserNoItem)
            m->containerOf[item] = container;
        Notify(browser, m, item, kDataBrowserItemAdded);
    }
    NotifyControl(browser.Id(), ControlChange::Items);
    return noErr;
}

OSStatus RemoveDataBrowserItems(ControlRef browser, DataBrowserItemID container,
                                const std::vector<DataBrowserItemID>& items,
                                DataBrowserPropertyID) {
    DataBrowserModel* m = Model(browser);
    if (!m)
        return errUnknownControl;
    if (container != kDataBrowserNoItem && !Contains(m, container))
        return errDataBrowserItemNotFound;
    std::vector<DataBrowserItemID> named =
        items.empty() ? DisplayOrder(browser, m, container) : items;
    std::vector<DataBrowserItemID> gone;
    for (DataBrowserItemID item : named) {
        if (!Contains(m, item))
            continue;
        gone.push_back(item);
        AppendTree(browser, m, item, &gone);
    }
    std::set<DataBrowserItemID> selection = m->selected;
    for (DataBrowserItemID item : gone) {
        if (!Contains(m, item))
            continue;
        std::erase(m->items, item);
        m->containerOf.erase(item);
        m->open.erase(item);
        selection.erase(item);
        Notify(browser, m, item, kDataBrowserItemRemoved);
    }
    // Removing items never refuses to empty the selection.
    DataBrowserSelectionFlags flags = m->selectionFlags;
    m->selectionFlags &= ~kDataBrowserNeverEmptySelectionSet;
    ApplySelection(browser, m, std::move(selection));
    m->selectionFlags = flags;
    NotifyControl(browser.Id(), ControlChange::Items);
    return noErr;
}

OSStatus UpdateDataBrowserItems(ControlRef browser, DataBrowserItemID,
                                const std::vector<DataBrowserItemID>&, DataBrowserPropertyID,
                                DataBrowserPropertyID) {
    if (!Model(browser))
        return errUnknownControl;
    NotifyControl(browser.Id(), ControlChange::Items);
    return noErr;
}

OSStatus GetDataBrowserItems(ControlRef browser, DataBrowserItemID container, bool recurse,
                             DataBrowserItemState state, std::vector<DataBrowserItemID>* out) {
    DataBrowserModel* m = Model(browser);
    if (!m || !out)
        return errUnknownControl;
    out->clear();
    if (container != kDataBrowserNoItem && !Contains(m, container))
        return errDataBrowserItemNotFound;
    std::vector<DataBrowserItemID> shown;
    if (recurse)
        AppendTree(browser, m, container, &shown);
    else
        shown = DisplayOrder(browser, m, container);
    for (DataBrowserItemID item : shown) {
        bool selected = m->selected.count(item) != 0;
        if (state == kDataBrowserItemAnyState ||
            (state == kDataBrowserItemIsSelected && selected) ||
            (state == kDataBrowserItemNoState && !selected))
            out->push_back(item);
    }
    return noErr;
}

OSStatus GetDataBrowserItemCount(ControlRef browser, DataBrowserItemID container, bool recurse,
                                 DataBrowserItemState state, UInt32* out) {
    std::vector<DataBrowserItemID> items;
    OSStatus status = GetDataBrowserItems(browser, container, recurse, state, &items);
    if (out)
        *out = UInt32(items.size());
    return status;
}

OSStatus OpenDataBrowserContainer(ControlRef browser, DataBrowserItemID container) {
    DataBrowserModel* m = Model(browser);
    if (!m)
        return errUnknownControl;
    if (!Contains(m, container) || !IsDataBrowserItemContainer(browser, container))
        return errDataBrowserItemNotFound;
    if (!m->open.insert(container).second)
        return noErr;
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
    OSStatus status = RemoveDataBrowserItems(browser, container, {}, 0);
    if (DataBrowserModel* still = Model(browser)) {
        still->open.erase(container);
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
    if (!m || !Contains(m, item) || !m->callbacks.itemDataCallback)
        return false;
    DataBrowserItemData data;
    data.item = item;
    data.property = kDataBrowserItemIsContainerProperty;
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
    NotifyControl(browser.Id(), ControlChange::Items);
    return noErr;
}

OSStatus SetDataBrowserListViewDisclosureColumn(ControlRef browser, DataBrowserPropertyID column,
                                                bool) {
    DataBrowserModel* m = Model(browser);
    if (!m)
        return errUnknownControl;
    m->disclosureColumn = column;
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

OSStatus SetDataBrowserSelectedItems(ControlRef browser,
                                     const std::vector<DataBrowserItemID>& items,
                                     DataBrowserSetOption operation) {
    DataBrowserModel* m = Model(browser);
    if (!m)
        return errUnknownControl;
    std::set<DataBrowserItemID> given;
    for (DataBrowserItemID item : items) {
        if (Contains(m, item))
            given.insert(item);
    }
    if (items.empty() && operation == kDataBrowserItemsRemove)
        given.insert(m->items.begin(), m->items.end()); // no items: all of them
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
    return m && m->selected.count(item) != 0;
}

OSStatus SetDataBrowserSelectionFlags(ControlRef browser, DataBrowserSelectionFlags flags) {
    DataBrowserModel* m = Model(browser);
    if (!m)
        return errUnknownControl;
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
    m->sortProperty = property;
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
    m->sortOrder = order;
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
    DataBrowserModel* m = Model(browser);
    if (!m || !Contains(m, item))
        return;
    ApplySelection(browser, m, {item});
}

} // namespace detail

} // namespace zr::tb
