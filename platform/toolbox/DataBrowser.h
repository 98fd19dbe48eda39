#pragma once

// The Data Browser list view: columns with property ids, items (ids in the root), selection with
// its flags, sorting, and the pull callbacks (item data, notification, compare) the owner installs.
// Changing the selection, by input or by SetDataBrowserSelectedItems, calls the notification
// callback for each item that became selected or deselected (no event is sent); a click on a row
// (input::ClickDataBrowserItem) also sends the control hit.

#include "platform/toolbox/Types.h"

#include <string>
#include <vector>

namespace zr::tb {

using DataBrowserItemID = UInt32;
using DataBrowserPropertyID = UInt32;
using DataBrowserPropertyType = OSType;
using DataBrowserItemState = UInt32;
using DataBrowserSelectionFlags = UInt32;
using DataBrowserSetOption = UInt32;
using DataBrowserItemNotification = UInt32;
using DataBrowserSortOrder = UInt16;

constexpr DataBrowserItemID kDataBrowserNoItem = 0;
constexpr DataBrowserPropertyType kDataBrowserTextType = FourCC("text");
constexpr DataBrowserPropertyType kDataBrowserIconAndTextType = FourCC("ticn");
constexpr DataBrowserPropertyID kDataBrowserItemNoProperty = 0;
constexpr DataBrowserPropertyID kDataBrowserItemIsContainerProperty = 4;

constexpr DataBrowserItemState kDataBrowserItemAnyState = UInt32(-1);
constexpr DataBrowserItemState kDataBrowserItemNoState = 0;
constexpr DataBrowserItemState kDataBrowserItemIsSelected = 1u << 0;
constexpr DataBrowserItemState kDataBrowserContainerIsOpen = 1u << 1;

constexpr DataBrowserSelectionFlags kDataBrowserDragSelect = 1u << 0;
constexpr DataBrowserSelectionFlags kDataBrowserSelectOnlyOne = 1u << 1;
constexpr DataBrowserSelectionFlags kDataBrowserResetSelection = 1u << 2;
constexpr DataBrowserSelectionFlags kDataBrowserCmdTogglesSelection = 1u << 3;
constexpr DataBrowserSelectionFlags kDataBrowserNoDisjointSelection = 1u << 4;
constexpr DataBrowserSelectionFlags kDataBrowserAlwaysExtendSelection = 1u << 5;
constexpr DataBrowserSelectionFlags kDataBrowserNeverEmptySelectionSet = 1u << 6;

constexpr DataBrowserSetOption kDataBrowserItemsAdd = 0;
constexpr DataBrowserSetOption kDataBrowserItemsAssign = 1;
constexpr DataBrowserSetOption kDataBrowserItemsToggle = 2;
constexpr DataBrowserSetOption kDataBrowserItemsRemove = 3;

constexpr DataBrowserItemNotification kDataBrowserItemAdded = 1;
constexpr DataBrowserItemNotification kDataBrowserItemRemoved = 2;
constexpr DataBrowserItemNotification kDataBrowserItemSelected = 5;
constexpr DataBrowserItemNotification kDataBrowserItemDeselected = 6;
constexpr DataBrowserItemNotification kDataBrowserItemDoubleClicked = 7;
constexpr DataBrowserItemNotification kDataBrowserContainerOpened = 8;
constexpr DataBrowserItemNotification kDataBrowserContainerClosed = 10;
constexpr DataBrowserItemNotification kDataBrowserSelectionSetChanged = 14;

constexpr DataBrowserSortOrder kDataBrowserOrderIncreasing = 1;
constexpr DataBrowserSortOrder kDataBrowserOrderDecreasing = 2;

constexpr UInt32 kDataBrowserListView = FourCC("lstv");
constexpr UInt32 kDataBrowserTableViewFillHilite = 1;
constexpr UInt32 kDataBrowserTableViewMinimalHilite = 0;

// The value the item-data callback reads or fills for one cell.
struct DataBrowserItemData {
    DataBrowserItemID item = 0;
    DataBrowserPropertyID property = 0;
    std::string text;
    bool boolean = false; // kDataBrowserItemIsContainerProperty
    uint64_t icon = 0;
};
using DataBrowserItemDataRef = DataBrowserItemData*;
OSStatus SetDataBrowserItemDataText(DataBrowserItemDataRef data, const std::string& text);
OSStatus GetDataBrowserItemDataText(DataBrowserItemDataRef data, std::string* out);
OSStatus SetDataBrowserItemDataBooleanValue(DataBrowserItemDataRef data, bool value);
OSStatus SetDataBrowserItemDataIcon(DataBrowserItemDataRef data, uint64_t icon);

using DataBrowserItemDataProcPtr = OSStatus (*)(ControlRef browser, DataBrowserItemID item,
                                                DataBrowserPropertyID property,
                                                DataBrowserItemDataRef itemData, bool setValue);
using DataBrowserItemNotificationProcPtr = void (*)(ControlRef browser, DataBrowserItemID item,
                                                    DataBrowserItemNotification message);
// Answers whether itemOne sorts before itemTwo. The model never hands a comparison straight to a
// sort that needs a strict weak ordering, so an inconsistent callback gives an odd order, never a
// crash.
using DataBrowserItemCompareProcPtr = bool (*)(ControlRef browser, DataBrowserItemID itemOne,
                                               DataBrowserItemID itemTwo,
                                               DataBrowserPropertyID sortProperty);

struct DataBrowserCallbacks {
    DataBrowserItemDataProcPtr itemDataCallback = nullptr;
    DataBrowserItemNotificationProcPtr itemNotificationCallback = nullptr;
    DataBrowserItemCompareProcPtr itemCompareCallback = nullptr;
};
OSStatus InitDataBrowserCallbacks(DataBrowserCallbacks* callbacks);

struct DataBrowserListViewColumnDesc {
    DataBrowserPropertyID propertyID = 0;
    DataBrowserPropertyType propertyType = kDataBrowserTextType;
    UInt32 propertyFlags = 0;
    UInt16 minimumWidth = 0;
    UInt16 maximumWidth = 0;
    std::string title;
    SInt16 fontID = 0;
    SInt16 fontSize = 0;
    SInt16 justification = 0;
};
constexpr UInt16 kDataBrowserListViewAppendColumn = 0xFFFF;

OSStatus CreateDataBrowserControl(WindowRef w, const Rect& bounds, UInt32 style, ControlRef* out);
OSStatus SetDataBrowserCallbacks(ControlRef browser, const DataBrowserCallbacks& callbacks);
OSStatus GetDataBrowserCallbacks(ControlRef browser, DataBrowserCallbacks* out);

OSStatus AddDataBrowserListViewColumn(ControlRef browser, const DataBrowserListViewColumnDesc& desc,
                                      UInt16 position);
OSStatus RemoveDataBrowserTableViewColumn(ControlRef browser, DataBrowserPropertyID column);
OSStatus GetDataBrowserTableViewColumnCount(ControlRef browser, UInt32* out);
std::vector<DataBrowserListViewColumnDesc> GetDataBrowserColumns(ControlRef browser);
OSStatus SetDataBrowserListViewHeaderBtnHeight(ControlRef browser, UInt16 height);
OSStatus SetDataBrowserTableViewHiliteStyle(ControlRef browser, UInt32 style);

// Items live in containers: the root (0) or an open container item, whose owner adds its
// children when told it opened (kDataBrowserContainerOpened); closing removes them again. An item
// is a container when the item-data callback answers true for kDataBrowserItemIsContainerProperty.
// Removing an item removes what it contains; removing with an empty list acts on every item of
// the container.
OSStatus AddDataBrowserItems(ControlRef browser, DataBrowserItemID container,
                             const std::vector<DataBrowserItemID>& items,
                             DataBrowserPropertyID presortedProperty);
OSStatus RemoveDataBrowserItems(ControlRef browser, DataBrowserItemID container,
                                const std::vector<DataBrowserItemID>& items,
                                DataBrowserPropertyID presortedProperty);
OSStatus UpdateDataBrowserItems(ControlRef browser, DataBrowserItemID container,
                                const std::vector<DataBrowserItemID>& items,
                                DataBrowserPropertyID presortedProperty,
                                DataBrowserPropertyID propertyToUpdate);
// Items in display order (sorted by the sort property through the compare callback, each
// container's items among themselves); `recurse` adds what open containers hold after each.
OSStatus GetDataBrowserItems(ControlRef browser, DataBrowserItemID container, bool recurse,
                             DataBrowserItemState state, std::vector<DataBrowserItemID>* out);
OSStatus GetDataBrowserItemCount(ControlRef browser, DataBrowserItemID container, bool recurse,
                                 DataBrowserItemState state, UInt32* out);
OSStatus OpenDataBrowserContainer(ControlRef browser, DataBrowserItemID container);
OSStatus CloseDataBrowserContainer(ControlRef browser, DataBrowserItemID container);
OSStatus GetDataBrowserItemState(ControlRef browser, DataBrowserItemID item,
                                 DataBrowserItemState* out);
// The container the item lies in (0: the root).
OSStatus GetDataBrowserItemParent(ControlRef browser, DataBrowserItemID item,
                                  DataBrowserItemID* out);
// The item-data callback's answer for kDataBrowserItemIsContainerProperty.
bool IsDataBrowserItemContainer(ControlRef browser, DataBrowserItemID item);
OSStatus SortDataBrowserContainer(ControlRef browser, DataBrowserItemID container,
                                  bool sortChildren);
// The column that shows the disclosure triangles of containers (0: none).
OSStatus SetDataBrowserListViewDisclosureColumn(ControlRef browser, DataBrowserPropertyID column,
                                                bool expandableRows);
OSStatus GetDataBrowserListViewDisclosureColumn(ControlRef browser, DataBrowserPropertyID* out);
// Asks the item-data callback for a cell's text (for the backend and tests).
OSStatus GetDataBrowserCellText(ControlRef browser, DataBrowserItemID item,
                                DataBrowserPropertyID property, std::string* out);

// What changed since the presentation backend last asked, so that its list mirrors only that:
// the items or their order (added, removed, sorted again), the selection, the cells of some
// items, or every cell (columns changed or every item updated).
struct DataBrowserChanges {
    bool order = false;
    bool selection = false;
    bool allCells = false;
    std::vector<DataBrowserItemID> cells; // without allCells; may repeat an item
};
// Hands the changes over and starts collecting anew (for the backend).
OSStatus TakeDataBrowserChanges(ControlRef browser, DataBrowserChanges* out);

OSStatus SetDataBrowserSelectedItems(ControlRef browser,
                                     const std::vector<DataBrowserItemID>& items,
                                     DataBrowserSetOption operation);
bool IsDataBrowserItemSelected(ControlRef browser, DataBrowserItemID item);
OSStatus SetDataBrowserSelectionFlags(ControlRef browser, DataBrowserSelectionFlags flags);
OSStatus GetDataBrowserSelectionFlags(ControlRef browser, DataBrowserSelectionFlags* out);
OSStatus SetDataBrowserSortProperty(ControlRef browser, DataBrowserPropertyID property);
OSStatus GetDataBrowserSortProperty(ControlRef browser, DataBrowserPropertyID* out);
OSStatus SetDataBrowserSortOrder(ControlRef browser, DataBrowserSortOrder order);
OSStatus GetDataBrowserSortOrder(ControlRef browser, DataBrowserSortOrder* out);

} // namespace zr::tb
