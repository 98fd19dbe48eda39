/*
 * Keeps a tree of owned nodes beside a Data Browser list and feeds the list from it. The nodes map
 * owns each node under its own address, byId finds a node from the list's item id, and rootItems
 * plus each node's children hold sibling order. The list asks for text, icons, container state and
 * order through static callbacks that find this object through the control reference OnAttach
 * stores, so OnAttach must run before items are inserted. The list gets the children of a node
 * only once it reports that node opened.
 */
#include "ui/ZR_ControlTree.h"

#include "ui/ZR_ControlText.h"

#include <algorithm>
#include <strings.h>

namespace tb = zr::tb;

namespace {

// The top level, by the old rule that a parent below 4 means none.
bool IsTopLevel(const ZR_TVITEM* parent) {
    return reinterpret_cast<uintptr_t>(parent) < 4;
}

} // namespace

// Clears the callbacks and the control reference before the nodes are freed, so ItemData,
// ItemNotification and CompareItems can no longer reach this object or its nodes; the reference is
// reset only when it still points here.
CZR_ControlTree::~CZR_ControlTree() {
    if (tb::IsValidControlHandle(control)) {
        // The list must never call into a destroyed tree.
        (void)tb::SetDataBrowserCallbacks(control, tb::DataBrowserCallbacks{});
        if (tb::GetControlReference(control) ==
            reinterpret_cast<intptr_t>(static_cast<CZR_Control*>(this)))
            tb::SetControlReference(control, 0);
    }
    (void)DeleteAllItems();
    icons.clear();
    itemEvent.DeleteAllHandlers();
}

// Ids restart at 1 because 0 is passed as the list's root when adding or updating top-level rows,
// and lastSelectedId 0 means nothing selected.
bool CZR_ControlTree::OnAttach() {
    nextItemId = 1;
    lastSelectedId = 0;
    // Stored as a CZR_Control* because FromControl reads it back as that type before its
    // dynamic_cast.
    tb::SetControlReference(control, reinterpret_cast<intptr_t>(static_cast<CZR_Control*>(this)));
    tb::DataBrowserListViewColumnDesc column;
    column.propertyID = kColumn;
    column.propertyType = tb::kDataBrowserIconAndTextType;
    column.minimumWidth = tb::UInt16(columnMinWidth);
    column.maximumWidth = tb::UInt16(columnMaxWidth);
    column.fontSize = 8;
    // Either failure leaves the column without its triangles, so attaching fails; the sort
    // property below is set whatever its status.
    if (tb::AddDataBrowserListViewColumn(control, column, tb::kDataBrowserListViewAppendColumn) !=
            tb::noErr ||
        tb::SetDataBrowserListViewDisclosureColumn(control, kColumn, true) != tb::noErr)
        return false;
    (void)tb::SetDataBrowserSortProperty(control, kColumn);
    // Installed last, once the column exists; CompareItems keeps rows in text order under the sort
    // property set above.
    tb::DataBrowserCallbacks callbacks;
    callbacks.itemDataCallback = &ItemData;
    callbacks.itemNotificationCallback = &ItemNotification;
    callbacks.itemCompareCallback = &CompareItems;
    return tb::SetDataBrowserCallbacks(control, callbacks) == tb::noErr;
}

// Null when the reference is 0, as the destructor leaves it, or names a control that is not a
// tree; every callback returns early on null.
CZR_ControlTree* CZR_ControlTree::FromControl(tb::ControlRef c) {
    return dynamic_cast<CZR_ControlTree*>(
        reinterpret_cast<CZR_Control*>(tb::GetControlReference(c)));
}

// Checks that a caller's pointer is a live node of this tree by key lookup, so any other pointer,
// freed ones included, gives null without being dereferenced.
ZR_TVITEM* CZR_ControlTree::Node(ZR_TVITEM* item) const {
    auto it = nodes.find(item);
    return it == nodes.end() ? nullptr : it->second.get();
}

ZR_TVITEM* CZR_ControlTree::NodeById(tb::DataBrowserItemID id) const {
    auto it = byId.find(id);
    return it == byId.end() ? nullptr : it->second;
}

// Top-level nodes have a null parent, so their siblings are rootItems.
std::vector<ZR_TVITEM*>& CZR_ControlTree::SiblingsOf(ZR_TVITEM* node) {
    return node->parent ? node->parent->children : rootItems;
}

// In the list: a top-level node, or one whose every container is open.
bool CZR_ControlTree::IsShown(const ZR_TVITEM* node) const {
    // Each ancestor's open state is asked of the list, and a failed query counts as closed; e.g. a
    // child of a closed top-level node is not shown, so the list is never told of it.
    for (const ZR_TVITEM* up = node->parent; up; up = up->parent) {
        tb::DataBrowserItemState state = 0;
        if (tb::GetDataBrowserItemState(control, tb::DataBrowserItemID(up->id), &state) !=
                tb::noErr ||
            !(state & tb::kDataBrowserContainerIsOpen))
            return false;
    }
    return true;
}

ZR_TVITEM* CZR_ControlTree::InsertItem(const ZR_TVINSERTSTRUCT* insert) {
    if (!insert)
        return nullptr;
    // A parent pointer of 0 to 3 means top level; any other value must be a node of this tree, or
    // the insert fails before anything is allocated.
    ZR_TVITEM* parent = IsTopLevel(insert->parent) ? nullptr : Node(insert->parent);
    if (!IsTopLevel(insert->parent) && !parent)
        return nullptr;
    auto made = std::make_unique<ZR_TVITEM>();
    ZR_TVITEM* node = made.get();
    const ZR_TVITEM& description = insert->item;
    // item points at the node itself, so the node can be handed back to GetItem as its own record.
    node->item = node;
    // The node always holds its own copy: without the text flag or with null text it is empty,
    // text points at that empty string and textSize is 1.
    if ((description.flags & kZR_TVIF_Text) && description.text)
        node->ownText = description.text;
    node->text = node->ownText.c_str();
    node->textSize = int(node->ownText.size()) + 1;
    if (description.flags & kZR_TVIF_Icon)
        node->icon = description.icon;
    if (description.flags & kZR_TVIF_SelectedIcon)
        node->selectedIcon = description.selectedIcon;
    if (description.flags & kZR_TVIF_Param)
        node->param = description.param;
    node->flags = description.flags;
    // The id is taken now but nextItemId advances only on success, so a refused insert leaves the
    // same id for the next one.
    node->id = nextItemId;
    node->parent = parent;
    // Registered in every index before the list is asked, so Forget can undo each of them if the
    // list refuses the row.
    nodes.emplace(node, std::move(made));
    byId[tb::DataBrowserItemID(node->id)] = node;
    SiblingsOf(node).push_back(node);
    // A node under a closed one waits for it to open; the list must still be there.
    const bool refused =
        IsShown(node)
            ? tb::AddDataBrowserItems(control, parent ? tb::DataBrowserItemID(parent->id) : 0,
                                      {tb::DataBrowserItemID(node->id)}, 0) != tb::noErr
            : !tb::IsValidControlHandle(control);
    // Forget removes the node from nodes, byId and its siblings and frees it; the pointer is never
    // returned to the caller.
    if (refused) {
        // Nothing may keep the node.
        Forget(node);
        return nullptr;
    }
    ++nextItemId;
    if (parent && IsShown(parent)) // its triangle may appear
        (void)tb::UpdateDataBrowserItems(control, 0, {tb::DataBrowserItemID(parent->id)}, 0, 0);
    return node;
}

// Icon numbers shift down by one: icon 1 becomes index 0 into icons, and icon 0 becomes -1, which
// ItemData treats as no icon.
ZR_TVITEM* CZR_ControlTree::AddItem(const char* text, ZR_TVITEM* parent, void* param, int icon,
                                    int selectedIcon) {
    ZR_TVINSERTSTRUCT insert;
    insert.parent = parent;
    insert.insertAfter = 2;
    insert.item.flags = kZR_TVIF_Text | kZR_TVIF_Icon | kZR_TVIF_Param | kZR_TVIF_SelectedIcon;
    insert.item.text = text;
    insert.item.icon = icon - 1;
    insert.item.selectedIcon = selectedIcon - 1;
    insert.item.param = reinterpret_cast<intptr_t>(param);
    return InsertItem(&insert);
}

// Returns the new count, which is the 1-based number AddItem expects: the first icon returns 1 and
// sits at index 0.
int CZR_ControlTree::AddIcon(uint64_t iconRef) {
    icons.push_back(iconRef);
    return int(icons.size());
}

// Takes the node and what it holds out of every list of the tree and frees them.
void CZR_ControlTree::Forget(ZR_TVITEM* node) {
    // The children are copied first because each recursive call erases that child from this very
    // vector, which would invalidate a loop over it.
    std::vector<ZR_TVITEM*> children = node->children;
    for (ZR_TVITEM* child : children)
        Forget(child);
    std::erase(SiblingsOf(node), node);
    byId.erase(tb::DataBrowserItemID(node->id));
    if (lastSelectedId == node->id)
        lastSelectedId = 0;
    // Erased last: the unique_ptr frees the node here, so node must not be touched after this
    // line.
    nodes.erase(node);
}

bool CZR_ControlTree::DeleteItem(ZR_TVITEM* item) {
    ZR_TVITEM* node = Node(item);
    if (!node)
        return false;
    // If the list refuses the removal, the node stays in the tree and false is returned.
    if (IsShown(node) &&
        tb::RemoveDataBrowserItems(control, 0, {tb::DataBrowserItemID(node->id)}, 0) != tb::noErr)
        return false;
    ZR_TVITEM* parent = node->parent;
    Forget(node);
    // A parent left with no children is closed and refreshed, so ItemData is asked again and
    // reports it as no longer a container.
    if (parent && parent->children.empty() && IsShown(parent)) {
        (void)tb::CloseDataBrowserContainer(control, tb::DataBrowserItemID(parent->id));
        (void)tb::UpdateDataBrowserItems(control, 0, {tb::DataBrowserItemID(parent->id)}, 0, 0);
    }
    return true;
}

// Also runs from the destructor, where the control may already be gone; then only the indexes are
// cleared. Clearing nodes frees every node, so every pointer handed out before is invalid, and ids
// start again at 1.
bool CZR_ControlTree::DeleteAllItems() {
    if (tb::IsValidControlHandle(control) &&
        tb::RemoveDataBrowserItems(control, 0, {}, 0) != tb::noErr)
        return false;
    rootItems.clear();
    byId.clear();
    nodes.clear();
    lastSelectedId = 0;
    nextItemId = 1;
    return true;
}

bool CZR_ControlTree::GetItem(ZR_TVITEM* record) {
    if (!record)
        return false;
    // The node is found through the record's item field, not the record's own address, so a caller
    // may pass a separate record.
    ZR_TVITEM* node = Node(record->item);
    if (!node)
        return false;
    if (record->flags & kZR_TVIF_Text)
        record->text = node->text;
    if (record->flags & kZR_TVIF_Param)
        record->param = node->param;
    return true;
}

bool CZR_ControlTree::GetItemText(char* buffer, int size, ZR_TVITEM* item) {
    ZR_TVITEM* node = Node(item);
    if (!node || !buffer || size < 1)
        return false;
    (void)ZR_CopyTextCut(node->ownText, buffer, size);
    return true;
}

// A null item asks for the first top-level node; an unknown item gives null.
ZR_TVITEM* CZR_ControlTree::GetChildItem(ZR_TVITEM* item) {
    if (!item)
        return rootItems.empty() ? nullptr : rootItems.front();
    ZR_TVITEM* node = Node(item);
    return node && !node->children.empty() ? node->children.front() : nullptr;
}

ZR_TVITEM* CZR_ControlTree::GetParentItem(ZR_TVITEM* item) {
    ZR_TVITEM* node = Node(item);
    return node ? node->parent : nullptr;
}

// The position is found by a linear search of the siblings; the first sibling or an unknown item
// gives null.
ZR_TVITEM* CZR_ControlTree::GetPrevSiblingItem(ZR_TVITEM* item) {
    ZR_TVITEM* node = Node(item);
    if (!node)
        return nullptr;
    const std::vector<ZR_TVITEM*>& siblings = SiblingsOf(node);
    auto it = std::find(siblings.begin(), siblings.end(), node);
    return it == siblings.begin() || it == siblings.end() ? nullptr : *(it - 1);
}

// Null for the last sibling or an unknown item.
ZR_TVITEM* CZR_ControlTree::GetNextSiblingItem(ZR_TVITEM* item) {
    ZR_TVITEM* node = Node(item);
    if (!node)
        return nullptr;
    const std::vector<ZR_TVITEM*>& siblings = SiblingsOf(node);
    auto it = std::find(siblings.begin(), siblings.end(), node);
    return it == siblings.end() || it + 1 == siblings.end() ? nullptr : *(it + 1);
}

bool CZR_ControlTree::SelectItem(ZR_TVITEM* item) {
    if (!item) {
        (void)tb::SetDataBrowserSelectedItems(control, {}, tb::kDataBrowserItemsAssign);
        return false;
    }
    ZR_TVITEM* node = Node(item);
    // kDataBrowserItemsAssign replaces the whole selection with this one id.
    return node && tb::SetDataBrowserSelectedItems(control, {tb::DataBrowserItemID(node->id)},
                                                   tb::kDataBrowserItemsAssign) == tb::noErr;
}

// The list only says whether anything is selected; which node comes from lastSelectedId, set by
// ItemNotification on each selection and cleared by Forget, so with several rows selected this is
// the one selected last.
ZR_TVITEM* CZR_ControlTree::GetSelectedItem() {
    tb::UInt32 count = 0;
    if (tb::GetDataBrowserItemCount(control, 0, true, tb::kDataBrowserItemIsSelected, &count) !=
            tb::noErr ||
        count == 0)
        return nullptr;
    return NodeById(tb::DataBrowserItemID(lastSelectedId));
}

// False for an unknown node or a failed query as well as for a closed container.
bool CZR_ControlTree::IsExpanded(ZR_TVITEM* item) {
    ZR_TVITEM* node = Node(item);
    tb::DataBrowserItemState state = 0;
    return node &&
           tb::GetDataBrowserItemState(control, tb::DataBrowserItemID(node->id), &state) ==
               tb::noErr &&
           (state & tb::kDataBrowserContainerIsOpen);
}

// Any action outside the listed cases fails without touching the list; Toggle reads the current
// state and asks for the opposite, e.g. an open container is closed.
bool CZR_ControlTree::Expand(ZR_TVITEM* item, int action) {
    ZR_TVITEM* node = Node(item);
    if (!node)
        return false;
    bool open = false;
    switch (action) {
    case 0:
    case kZR_TVE_Collapse:
        break;
    case kZR_TVE_Expand:
    case 3:
        open = true;
        break;
    case kZR_TVE_Toggle: {
        tb::DataBrowserItemState state = 0;
        if (tb::GetDataBrowserItemState(control, tb::DataBrowserItemID(node->id), &state) !=
            tb::noErr)
            return false;
        open = !(state & tb::kDataBrowserContainerIsOpen);
        break;
    }
    default:
        return false;
    }
    // Opening a container makes the list send kDataBrowserContainerOpened, and ItemNotification
    // then adds the children.
    const tb::DataBrowserItemID id = tb::DataBrowserItemID(node->id);
    return (open ? tb::OpenDataBrowserContainer(control, id)
                 : tb::CloseDataBrowserContainer(control, id)) == tb::noErr;
}

bool CZR_ControlTree::SortItems() {
    // Sorts from the root, children included, using CompareItems.
    return tb::SortDataBrowserContainer(control, 0, true) == tb::noErr;
}

int CZR_ControlTree::GetItemCount() {
    // The rows shown, with each open container counted once more.
    std::vector<tb::DataBrowserItemID> shown;
    if (tb::GetDataBrowserItems(control, 0, true, tb::kDataBrowserItemAnyState, &shown) !=
        tb::noErr)
        return 0;
    // Example: three rows shown, one of them an open container, count as 4.
    int count = int(shown.size());
    for (tb::DataBrowserItemID item : shown) {
        tb::DataBrowserItemState state = 0;
        if (tb::GetDataBrowserItemState(control, item, &state) == tb::noErr &&
            (state & tb::kDataBrowserContainerIsOpen) != 0)
            ++count;
    }
    return count;
}

tb::OSStatus CZR_ControlTree::ItemData(tb::ControlRef c, tb::DataBrowserItemID item,
                                       tb::DataBrowserPropertyID property,
                                       tb::DataBrowserItemDataRef data, bool setValue) {
    CZR_ControlTree* tree = FromControl(c);
    ZR_TVITEM* node = tree ? tree->NodeById(item) : nullptr;
    // The list may never write a value, and unknown ids answer not found.
    if (setValue || !node)
        return tb::errDataBrowserPropertyNotFound;
    // A node has a disclosure triangle exactly while it has children.
    if (property == tb::kDataBrowserItemIsContainerProperty)
        return tb::SetDataBrowserItemDataBooleanValue(data, !node->children.empty());
    // Property ids below kColumn are not answered here; kColumn and above get the icon and the
    // text.
    if (property < kColumn)
        return tb::errDataBrowserPropertyNotFound;
    // An out-of-range index, such as -1 from AddItem's icon 0, just leaves the row without an
    // icon; only icon is read here, not selectedIcon.
    if (node->icon >= 0 && size_t(node->icon) < tree->icons.size())
        (void)tb::SetDataBrowserItemDataIcon(data, tree->icons[size_t(node->icon)]);
    return tb::SetDataBrowserItemDataText(data, node->ownText);
}

void CZR_ControlTree::ItemNotification(tb::ControlRef c, tb::DataBrowserItemID item,
                                       tb::DataBrowserItemNotification message) {
    CZR_ControlTree* tree = FromControl(c);
    if (!tree)
        return;
    if (message == tb::kDataBrowserItemSelected) {
        // Recorded even for unknown ids and while suppressSelection is set, so GetSelectedItem
        // follows every selection.
        tree->lastSelectedId = int(item);
        if (ZR_TVITEM* node = tree->NodeById(item); node && !tree->suppressSelection)
            tree->OnItemSelected(node);
        return;
    }
    if (message != tb::kDataBrowserContainerOpened)
        return;
    ZR_TVITEM* node = tree->NodeById(item);
    if (!node)
        return;
    // All the children go to the list now that this container is open; their own children wait
    // until their containers open in turn.
    std::vector<tb::DataBrowserItemID> children;
    for (const ZR_TVITEM* child : node->children)
        children.push_back(tb::DataBrowserItemID(child->id));
    (void)tb::AddDataBrowserItems(c, item, children, 0);
}

// The list's own order for a text column: by the texts, ignoring case.
bool CZR_ControlTree::CompareItems(tb::ControlRef c, tb::DataBrowserItemID one,
                                   tb::DataBrowserItemID two, tb::DataBrowserPropertyID) {
    CZR_ControlTree* tree = FromControl(c);
    const ZR_TVITEM* a = tree ? tree->NodeById(one) : nullptr;
    const ZR_TVITEM* b = tree ? tree->NodeById(two) : nullptr;
    // A missing node on either side compares as not less, so unknown ids count as equal to
    // anything.
    return a && b && strcasecmp(a->ownText.c_str(), b->ownText.c_str()) < 0;
}
