/*
 * Keeps rows and columns in its own vectors and serves them to a Data Browser list view through
 * three static callbacks, which find the object through the control reference. Each change updates
 * the vectors, renumbers row ids, queues the changed row positions and calls Changed. Changed
 * reports at once unless a batch is open. TellBrowser then removes surplus ids, updates the
 * changed ones and adds new ones, so that the browser holds ids 1 to the row count. Inserting or
 * deleting a column rebuilds every browser column so property ids stay positions + 1, and the
 * selection calls report pending changes first.
 */
#include "ui/ZR_ControlListView.h"

#include "ui/ZR_ControlStaticText.h"
#include "ui/ZR_Dialog.h"

#include <algorithm>
#include <cstring>

namespace tb = zr::tb;

namespace {

constexpr size_t kMaxTitle = 255;
constexpr tb::UInt32 kColumnPropertyFlags = 0x70000; // selection column, movable, sortable
constexpr tb::SInt16 kHeaderFontSize = 10;
constexpr tb::SInt16 kJustifyRight = -1;

// Row 0 is item 1, because the browser uses item id 0 as kDataBrowserNoItem.
tb::DataBrowserItemID ItemOf(size_t row) {
    return tb::DataBrowserItemID(row + 1);
}

std::string ColumnTitle(const _ZR_LVCOLUMN& column) {
    // An explicit title wins over the string id; longer than 255 bytes, it is cut to 255.
    std::string title = column.title ? column.title : ZR_LocalizedOrEmpty(column.titleStringId);
    if (title.size() > kMaxTitle)
        title.resize(kMaxTitle);
    return title;
}

} // namespace

CZR_ControlListView::~CZR_ControlListView() {
    Destroy();
}

bool CZR_ControlListView::Create(CZR_Dialog* parent, tb::OSType id_, const tb::Rect* bounds) {
    if (!CZR_Control::Create(parent, id_, bounds, nullptr) || !parent || !bounds)
        return false;
    tb::ControlRef created;
    tb::OSStatus status = tb::CreateDataBrowserControl(*parent->GetWindowRef(), *bounds,
                                                       tb::kDataBrowserListView, &created);
    if (status != tb::noErr) {
        // Only the browser's status goes to lastError; a failed base Create or null argument
        // leaves it as the base set it.
        lastError = status;
        return false;
    }
    control = created;
    // OnAttach runs only once FinishCreate succeeds, so callbacks are never put on a control that
    // failed to finish.
    return FinishCreate(parent, id_) && OnAttach();
}

bool CZR_ControlListView::OnAttach() {
    tb::DataBrowserCallbacks callbacks;
    if (tb::InitDataBrowserCallbacks(&callbacks) != tb::noErr)
        return false;
    callbacks.itemDataCallback = ItemData;
    callbacks.itemNotificationCallback = ItemNotification;
    callbacks.itemCompareCallback = ItemCompare;
    if (tb::SetDataBrowserCallbacks(control, callbacks) != tb::noErr)
        return false;
    // The reference is set only after the callbacks are accepted; until then FromBrowser yields
    // null and every callback returns at once.
    tb::SetControlReference(control, reinterpret_cast<intptr_t>(this));
    callbacksInstalled = true;
    return true;
}

// A nib control outlives this object: it must not call back into it.
bool CZR_ControlListView::Destroy() {
    if (callbacksInstalled && tb::IsValidControlHandle(control)) {
        // Empty callbacks and a zero reference make any later browser callback find no object.
        tb::SetDataBrowserCallbacks(control, tb::DataBrowserCallbacks{});
        tb::SetControlReference(control, 0);
    }
    // Cleared even with an invalid handle, so a second Destroy, such as the destructor's after an
    // explicit one, does no browser work.
    callbacksInstalled = false;
    return CZR_Control::Destroy();
}

bool CZR_ControlListView::SetSingleSelection(bool single) {
    // Zero flags put no limit on how many rows may be selected.
    tb::SetDataBrowserSelectionFlags(control, single ? tb::kDataBrowserSelectOnlyOne
                                                     : tb::DataBrowserSelectionFlags(0));
    tb::SetDataBrowserTableViewHiliteStyle(control, tb::kDataBrowserTableViewFillHilite);
    return true;
}

bool CZR_ControlListView::SetSortColumn(int propertyId) {
    return tb::SetDataBrowserSortProperty(control, tb::DataBrowserPropertyID(propertyId)) ==
           tb::noErr;
}

bool CZR_ControlListView::AddBrowserColumn(const StoredColumn& column, int propertyId,
                                           bool rightJustified) {
    tb::DataBrowserListViewColumnDesc desc;
    desc.propertyID = tb::DataBrowserPropertyID(propertyId);
    desc.propertyType = tb::kDataBrowserTextType;
    desc.propertyFlags = kColumnPropertyFlags;
    desc.minimumWidth = 0;
    // The stored width becomes the column's maximum, with 0 as its minimum.
    desc.maximumWidth = tb::UInt16(column.width);
    // Without the text flag the title is not set, even when one was stored.
    if (column.flags & kZR_LVCF_TEXT)
        desc.title = column.title;
    desc.fontID = 0;
    desc.fontSize = kHeaderFontSize;
    desc.justification = rightJustified ? kJustifyRight : 0;
    return tb::AddDataBrowserListViewColumn(control, desc, tb::kDataBrowserListViewAppendColumn) ==
           tb::noErr;
}

// Every browser column goes, so that property ids equal positions + 1 again.
void CZR_ControlListView::RebuildColumns() {
    // Each shown column is removed by its own property id, whatever that id has become.
    for (const auto& shown : tb::GetDataBrowserColumns(control))
        tb::RemoveDataBrowserTableViewColumn(control, shown.propertyID);
    for (size_t i = 0; i < columns.size(); ++i) {
        const StoredColumn& column = *columns[i];
        // Stops at the first column the browser refuses, and the columns after it are left out of
        // the browser.
        if (!AddBrowserColumn(column, int(i + 1), column.format & kZR_LVCFMT_RIGHT))
            return;
    }
}

// Every row gets one cell per stored column, and at least one.
void CZR_ControlListView::FillRows() {
    // Even with no columns, every row keeps one cell, matching the first cell InsertItem always
    // makes.
    size_t wanted = std::max<size_t>(columns.size(), 1);
    for (auto& row : rows) {
        while (row->cells.size() < wanted)
            row->cells.push_back(std::make_unique<ZR_LVCELL>());
    }
}

int CZR_ControlListView::AddColumn(const _ZR_LVCOLUMN* column, bool keep) {
    if (!column)
        return -1;
    StoredColumn stored;
    stored.flags = column->flags;
    stored.format = column->format;
    stored.width =
        (column->flags & kZR_LVCF_WIDTH) ? (column->width & 0xFFFF) : kZR_LVDefaultColumnWidth;
    stored.title = ColumnTitle(*column);
    // The property id is the count + 1 before the push, i.e. the place the new column takes. With
    // keep false only the browser gains the column, and the stored list, the cells and the
    // returned count - 1 stay as they were.
    if (!AddBrowserColumn(stored, GetColumnCount() + 1, false))
        return -1;
    if (keep) {
        columns.push_back(std::make_unique<StoredColumn>(std::move(stored)));
        FillRows();
        UpdateAllItems();
    }
    return GetColumnCount() - 1;
}

int CZR_ControlListView::InsertColumn(int index, const _ZR_LVCOLUMN* column) {
    if (!column || index < 0)
        return -1;
    // An index at or past the end appends, keeping the column.
    if (index >= GetColumnCount())
        return AddColumn(column, true);
    auto stored = std::make_unique<StoredColumn>();
    stored->flags = column->flags;
    stored->format = column->format;
    stored->width =
        (column->flags & kZR_LVCF_WIDTH) ? (column->width & 0xFFFF) : kZR_LVDefaultColumnWidth;
    stored->title = ColumnTitle(*column);
    columns.insert(columns.begin() + index, std::move(stored));
    for (auto& row : rows) {
        while (row->cells.size() < columns.size()) {
            // Each row gets an empty cell at the index, or at its end when shorter, until it has
            // one per column: with 2 columns and 2 cells per row, inserting at 1 puts one new cell
            // at 1 in each row.
            size_t at = std::min(size_t(index), row->cells.size());
            row->cells.insert(row->cells.begin() + long(at), std::make_unique<ZR_LVCELL>());
        }
    }
    // Rebuilt because the browser columns after the index would otherwise keep their old property
    // ids.
    RebuildColumns();
    UpdateAllItems();
    return index;
}

bool CZR_ControlListView::DeleteColumn(int index) {
    if (index < 0 || index >= GetColumnCount())
        return false;
    // The answer reflects only this removal; the stored column and cells go whether or not the
    // browser accepted it.
    bool accepted = tb::RemoveDataBrowserTableViewColumn(
                        control, tb::DataBrowserPropertyID(index + 1)) == tb::noErr;
    columns.erase(columns.begin() + index);
    for (auto& row : rows) {
        // A row's last cell is never erased, so every row keeps at least one.
        if (row->cells.size() > 1 && size_t(index) < row->cells.size())
            row->cells.erase(row->cells.begin() + index);
    }
    RebuildColumns();
    UpdateAllItems();
    return accepted;
}

void CZR_ControlListView::RenumberRows(size_t from) {
    for (size_t i = from; i < rows.size(); ++i)
        rows[i]->id = int(i + 1);
}

void CZR_ControlListView::RowsChanged(size_t from, size_t to) {
    // Queues positions from up to but not including to; duplicates are removed when the browser is
    // told.
    for (size_t row = from; row < to; ++row)
        changedRows.push_back(row);
}

void CZR_ControlListView::Changed() {
    if (batchDepth == 0)
        TellBrowser();
}

// One call each for the ids the browser gains or loses and for the rows that changed in place.
void CZR_ControlListView::TellBrowser() {
    const size_t count = rows.size();
    // Surplus ids go from the end: with 3 rows and 5 ids held, ids 4 and 5 are removed.
    if (count < browserCount) {
        std::vector<tb::DataBrowserItemID> gone;
        for (size_t row = count; row < browserCount; ++row)
            gone.push_back(ItemOf(row));
        tb::RemoveDataBrowserItems(control, tb::kDataBrowserNoItem, gone, 0);
        browserCount = count;
    }
    // Rows filled in order (a refill of every window of a large project) come sorted already.
    if (!std::is_sorted(changedRows.begin(), changedRows.end()))
        std::sort(changedRows.begin(), changedRows.end());
    // Sorting puts equal positions together, so unique drops repeats, such as a row set twice in
    // one batch.
    changedRows.erase(std::unique(changedRows.begin(), changedRows.end()), changedRows.end());
    std::vector<tb::DataBrowserItemID> changed;
    for (size_t row : changedRows) {
        // Only ids the browser already holds are updated; rows past them are added below and read
        // fresh.
        if (row < browserCount)
            changed.push_back(ItemOf(row));
    }
    changedRows.clear();
    if (!changed.empty())
        tb::UpdateDataBrowserItems(control, tb::kDataBrowserNoItem, changed, 0,
                                   tb::kDataBrowserItemNoProperty);
    if (count > browserCount) {
        std::vector<tb::DataBrowserItemID> added;
        for (size_t row = browserCount; row < count; ++row)
            added.push_back(ItemOf(row));
        // browserCount moves only on success, so a refused add is tried again at the next tell.
        if (tb::AddDataBrowserItems(control, tb::kDataBrowserNoItem, added, 0) == tb::noErr)
            browserCount = count;
    }
}

void CZR_ControlListView::BeginBatch() {
    ++batchDepth;
}

void CZR_ControlListView::EndBatch() {
    // Only the outermost EndBatch tells the browser; an EndBatch with no open batch does nothing.
    if (batchDepth > 0 && --batchDepth == 0)
        TellBrowser();
}

int CZR_ControlListView::InsertItem(const _ZR_LVITEM* item) {
    if (!item || !tb::IsValidControlHandle(control))
        return -1;
    auto row = std::make_unique<ZR_LVROW>();
    // A large project adds a row per window: growing the cells one by one would allocate twice.
    row->cells.reserve(std::max<size_t>(columns.size(), 1));
    auto first = std::make_unique<ZR_LVCELL>();
    // The text is taken only with its flag and a non-null pointer, and the parameter only with its
    // flag.
    if ((item->flags & kZR_LVIF_TEXT) && item->text)
        first->text = item->text;
    if (item->flags & kZR_LVIF_PARAM)
        first->param = item->param;
    row->cells.push_back(std::move(first));
    while (row->cells.size() < columns.size())
        row->cells.push_back(std::make_unique<ZR_LVCELL>());
    int count = int(rows.size());
    // A negative or too large row appends: with 3 rows, row 7 goes to position 3.
    int position = item->row < 0 ? count : std::min(item->row, count);
    rows.insert(rows.begin() + position, std::move(row));
    RenumberRows(size_t(position));
    // The rows below moved down a place: their ids show other cells now.
    RowsChanged(size_t(position), rows.size());
    Changed();
    return position;
}

bool CZR_ControlListView::DeleteItem(int row) {
    if (row < 0 || row >= int(rows.size()) || !tb::IsValidControlHandle(control))
        return false;
    rows.erase(rows.begin() + row);
    RenumberRows(size_t(row));
    // The rows after the deleted one moved up a place; the browser's surplus last id is removed
    // when it is told.
    RowsChanged(size_t(row), rows.size());
    Changed();
    return true;
}

bool CZR_ControlListView::DeleteAllItems() {
    // The empty id list is taken as removing every item, since browserCount then goes to 0; if the
    // browser refuses, the rows are kept.
    if (browserCount > 0 &&
        tb::RemoveDataBrowserItems(control, tb::kDataBrowserNoItem, {}, 0) != tb::noErr)
        return false;
    browserCount = 0;
    // Pending changes are dropped because they name rows that no longer exist.
    changedRows.clear();
    rows.clear();
    return true;
}

ZR_LVCELL* CZR_ControlListView::Cell(int row, int column) {
    if (row < 0 || row >= int(rows.size()) || column < 0)
        return nullptr;
    auto& cells = rows[size_t(row)]->cells;
    return size_t(column) < cells.size() ? cells[size_t(column)].get() : nullptr;
}

bool CZR_ControlListView::GetItem(_ZR_LVITEM* item) {
    if (!item)
        return false;
    ZR_LVCELL* cell = Cell(item->row, item->column);
    if (!cell)
        return false;
    if (item->flags & kZR_LVIF_TEXT) {
        // Without a buffer or size the read fails and copies nothing, even when the parameter was
        // also asked for.
        if (!item->text || item->textSize <= 0)
            return false;
        // At most textSize - 1 bytes: with textSize 4, "hello" comes back as "hel".
        size_t length = std::min(cell->text.size(), size_t(item->textSize - 1));
        std::memcpy(item->text, cell->text.data(), length);
        item->text[length] = 0;
    }
    if (item->flags & kZR_LVIF_PARAM)
        item->param = cell->param;
    return true;
}

bool CZR_ControlListView::SetItem(const _ZR_LVITEM* item) {
    if (!item)
        return false;
    ZR_LVCELL* cell = Cell(item->row, item->column);
    if (!cell)
        return false;
    if (item->flags & kZR_LVIF_TEXT)
        cell->text = item->text ? item->text : "";
    if (item->flags & kZR_LVIF_PARAM)
        cell->param = item->param;
    // The cell is already stored when an invalid handle makes the call answer false.
    if (!tb::IsValidControlHandle(control))
        return false;
    RowsChanged(size_t(item->row), size_t(item->row) + 1);
    Changed();
    return true;
}

bool CZR_ControlListView::GetItemText(int row, int column, char* buffer, int size) {
    _ZR_LVITEM item;
    item.flags = kZR_LVIF_TEXT;
    item.row = row;
    item.column = column;
    item.text = buffer;
    item.textSize = size;
    return GetItem(&item);
}

bool CZR_ControlListView::SetItemText(int row, int column, const char* text) {
    _ZR_LVITEM item;
    item.flags = kZR_LVIF_TEXT;
    item.row = row;
    item.column = column;
    item.text = const_cast<char*>(text);
    return SetItem(&item);
}

bool CZR_ControlListView::GetItemParam(int row, int column, void** out) {
    _ZR_LVITEM item;
    item.flags = kZR_LVIF_PARAM;
    item.row = row;
    item.column = column;
    if (!out || !GetItem(&item))
        return false;
    *out = reinterpret_cast<void*>(item.param);
    return true;
}

bool CZR_ControlListView::SetItemParam(int row, int column, void* param) {
    _ZR_LVITEM item;
    item.flags = kZR_LVIF_PARAM;
    item.row = row;
    item.column = column;
    item.param = reinterpret_cast<intptr_t>(param);
    return SetItem(&item);
}

int CZR_ControlListView::GetItemCount() {
    // Answers 0 without a valid control, even while rows are stored.
    return tb::IsValidControlHandle(control) ? int(rows.size()) : 0;
}

bool CZR_ControlListView::SwapItems(int a, int b) {
    int count = int(rows.size());
    if (a < 0 || b < 0 || a >= count || b >= count)
        return false;
    std::swap(rows[size_t(a)], rows[size_t(b)]);
    // Renumbers from the smaller index to the end, though only two rows moved.
    RenumberRows(size_t(std::min(a, b)));
    RowsChanged(size_t(a), size_t(a) + 1);
    RowsChanged(size_t(b), size_t(b) + 1);
    Changed();
    return true;
}

// Every cell in one update.
int CZR_ControlListView::UpdateAllItems() {
    // Told first so the browser's ids match the rows before every one of them is updated.
    TellBrowser();
    if (browserCount > 0)
        tb::UpdateDataBrowserItems(control, tb::kDataBrowserNoItem, {}, 0,
                                   tb::kDataBrowserItemNoProperty);
    return GetItemCount();
}

bool CZR_ControlListView::SelectItem(int row, bool select) {
    TellBrowser();
    // The whole selection is cleared first, so selecting a row deselects every other; a negative
    // row or select false leaves nothing selected.
    tb::SetDataBrowserSelectedItems(control, {}, tb::kDataBrowserItemsRemove);
    if (row >= 0)
        tb::SetDataBrowserSelectedItems(control, {ItemOf(size_t(row))},
                                        select ? tb::kDataBrowserItemsAdd
                                               : tb::kDataBrowserItemsRemove);
    return true;
}

bool CZR_ControlListView::DeselectAll() {
    TellBrowser();
    return tb::SetDataBrowserSelectedItems(control, {}, tb::kDataBrowserItemsRemove) == tb::noErr;
}

int CZR_ControlListView::GetSelectedItem() {
    TellBrowser();
    std::vector<tb::DataBrowserItemID> items;
    if (tb::GetDataBrowserItems(control, tb::kDataBrowserNoItem, false,
                                tb::kDataBrowserItemIsSelected, &items) != tb::noErr ||
        items.empty())
        return -1;
    // The first selected id less one, or -1 when nothing is selected.
    return int(items.front()) - 1;
}

int CZR_ControlListView::GetSelectedItems(int* out) {
    TellBrowser();
    std::vector<tb::DataBrowserItemID> items;
    if (tb::GetDataBrowserItems(control, tb::kDataBrowserNoItem, false,
                                tb::kDataBrowserItemIsSelected, &items) != tb::noErr)
        return 0;
    if (out) {
        // Every selected row is written, so out must have room for all of them.
        for (size_t i = 0; i < items.size(); ++i)
            out[i] = int(items[i]) - 1;
    }
    return int(items.size());
}

CZR_ControlListView* CZR_ControlListView::FromBrowser(tb::ControlRef browser) {
    return reinterpret_cast<CZR_ControlListView*>(tb::GetControlReference(browser));
}

tb::OSStatus CZR_ControlListView::ItemData(tb::ControlRef browser, tb::DataBrowserItemID item,
                                           tb::DataBrowserPropertyID property,
                                           tb::DataBrowserItemDataRef data, bool setValue) {
    CZR_ControlListView* self = FromBrowser(browser);
    // Values written by the browser are ignored; cells change only through SetItem.
    if (!self || setValue || property == tb::kDataBrowserItemNoProperty)
        return tb::noErr;
    ZR_LVCELL* cell = self->Cell(int(item) - 1, int(property) - 1);
    // An empty cell, or a row or column with no cell, leaves the browser's data untouched.
    if (cell && !cell->text.empty())
        tb::SetDataBrowserItemDataText(data, cell->text);
    return tb::noErr;
}

void CZR_ControlListView::ItemNotification(tb::ControlRef browser, tb::DataBrowserItemID item,
                                           tb::DataBrowserItemNotification message) {
    CZR_ControlListView* self = FromBrowser(browser);
    if (!self || message != tb::kDataBrowserItemSelected)
        return;
    _ZR_LVITEM record;
    record.row = int(item) - 1;
    // The record carries only the row, in column 0; the event gets null when that row has no cell.
    self->selected.Fire(self->Cell(record.row, 0) ? &record : nullptr);
}

// A missing cell counts as an empty text, so the order stays consistent.
bool CZR_ControlListView::ItemCompare(tb::ControlRef browser, tb::DataBrowserItemID a,
                                      tb::DataBrowserItemID b, tb::DataBrowserPropertyID property) {
    CZR_ControlListView* self = FromBrowser(browser);
    if (!self)
        return false;
    int column = int(property) - 1;
    const ZR_LVCELL* one = self->Cell(int(a) - 1, column);
    const ZR_LVCELL* two = self->Cell(int(b) - 1, column);
    // strcmp orders by byte values, so capitals sort before lower case.
    return std::strcmp(one ? one->text.c_str() : "", two ? two->text.c_str() : "") < 0;
}
