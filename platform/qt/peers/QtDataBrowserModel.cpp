/*
 * Presents a data browser control's items as a Qt item model, in list or tree form. Rows are kept
 * in branches: branch 0 holds the top-level items and each other branch the children of one
 * container. Every index carries its branch number as its internal id, so parent() reads the
 * container's place from the branch, and index() finds a child branch through branchOf_.
 * MirrorRows keeps a flat list by appending or remapping rows, while MirrorTree rebuilds the whole
 * model with a reset. Cell and header text are read from the control on demand, column by
 * property.
 */
#include "platform/qt/peers/QtDataBrowserModel.h"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace zr::qt {

namespace {

// `sorted` must be in ascending order, as binary_search needs; each test costs time logarithmic in
// its size.
bool Among(const std::vector<tb::DataBrowserItemID>& sorted, tb::DataBrowserItemID id) {
    return std::binary_search(sorted.begin(), sorted.end(), id);
}

// Calls `run(first, last)` for each run of rows whose id is among `sorted`.
template <class Run>
void ForEachRun(const std::vector<tb::DataBrowserItemID>& ids,
                const std::vector<tb::DataBrowserItemID>& sorted, Run run) {
    if (sorted.empty())
        return;
    const int count = int(ids.size());
    // Runs are maximal: if rows 2, 3, 4 and 6 are among `sorted`, the calls are run(2, 4) and then
    // run(6, 6).
    for (int i = 0; i < count; ++i) {
        if (!Among(sorted, ids[size_t(i)]))
            continue;
        const int first = i;
        while (i + 1 < count && Among(sorted, ids[size_t(i + 1)]))
            ++i;
        run(first, i);
    }
}

} // namespace

void QtDataBrowserModel::MirrorColumns(
    const std::vector<tb::DataBrowserListViewColumnDesc>& columns) {
    std::vector<tb::DataBrowserPropertyID> properties;
    QStringList titles;
    for (const auto& column : columns) {
        properties.push_back(column.propertyID);
        titles << QString::fromStdString(column.title);
    }
    // Nothing is emitted when both the properties and the titles are unchanged.
    if (properties == properties_ && titles == titles_)
        return;
    const int before = Columns();
    // The model always keeps at least one column, even when no columns are described. Going from 3
    // columns to none therefore removes columns 1 and 2.
    const int after = std::max(1, int(properties.size()));
    if (after > before)
        beginInsertColumns({}, before, after - 1);
    else if (after < before)
        beginRemoveColumns({}, after, before - 1);
    // The new lists are stored between the begin and end calls, so views see the count change
    // inside that bracket.
    properties_ = std::move(properties);
    titles_ = std::move(titles);
    if (after > before)
        endInsertColumns();
    else if (after < before)
        endRemoveColumns();
    // Titles can change while the count stays the same, so the whole header is refreshed every
    // time.
    emit headerDataChanged(Qt::Horizontal, 0, after - 1);
}

bool QtDataBrowserModel::MirrorRows() {
    std::vector<tb::DataBrowserItemID> items;
    tb::GetDataBrowserItems(control_, 0, false, tb::kDataBrowserItemAnyState, &items);
    // Leaving tree mode resets the model to one flat branch, where a parent and row of -1 mark
    // that it has no container. The return value is true when rows were reset or replaced, and
    // false when they were unchanged or only appended.
    if (tree_) {
        beginResetModel();
        tree_ = false;
        branches_.assign(1, Branch{std::move(items), {}, -1, -1});
        branchOf_.clear();
        open_.clear();
        endResetModel();
        return true;
    }
    std::vector<tb::DataBrowserItemID>& rows = branches_[0].ids;
    // The size test comes first, so std::equal never reads past `items`. For example, [5, 7]
    // becoming [5, 7, 9] counts as appended and inserts only row 2.
    const bool appended =
        items.size() >= rows.size() && std::equal(rows.begin(), rows.end(), items.begin());
    if (!appended) {
        ReplaceRows(std::move(items));
        return true;
    }
    if (items.size() == rows.size())
        return false;
    beginInsertRows({}, int(rows.size()), int(items.size()) - 1);
    rows = std::move(items);
    endInsertRows();
    return false;
}

// The view's persistent rows (selection, current row) follow their items; rows of items gone
// leave it.
void QtDataBrowserModel::ReplaceRows(std::vector<tb::DataBrowserItemID> rows) {
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    if (!before.isEmpty()) {
        // The id-to-row map makes each lookup constant time. For a repeated id, emplace keeps the
        // first row.
        std::unordered_map<tb::DataBrowserItemID, int> rowOf;
        rowOf.reserve(rows.size());
        for (size_t i = 0; i < rows.size(); ++i)
            rowOf.emplace(rows[i], int(i));
        after.reserve(before.size());
        for (const QModelIndex& index : before) {
            // IdAt runs before branches_[0] is replaced, so it reads the old rows.
            auto it = rowOf.find(IdAt(index));
            // An index keeps its column in branch 0. An id that is gone maps to an invalid index,
            // which drops it from the selection and from the current row.
            after.append(it == rowOf.end() ? QModelIndex()
                                           : createIndex(it->second, index.column(), quintptr(0)));
        }
    }
    // The rows are swapped in only after all old ids have been read, and before the persistent
    // indexes are moved inside the layout signals.
    branches_[0].ids = std::move(rows);
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

void QtDataBrowserModel::MirrorTree() {
    std::vector<tb::DataBrowserItemID> items;
    tb::GetDataBrowserItems(control_, 0, true, tb::kDataBrowserItemAnyState, &items);
    beginResetModel();
    tree_ = true;
    branches_.assign(1, Branch{});
    branchOf_.clear();
    open_.clear();
    // `where` maps each id seen to its branch and row. A container must come before its items; an
    // item whose container has not been seen goes to branch 0.
    std::unordered_map<tb::DataBrowserItemID, std::pair<int, int>> where;
    for (tb::DataBrowserItemID id : items) {
        // Items of open containers follow their container (depth first).
        tb::DataBrowserItemID container = 0;
        tb::GetDataBrowserItemParent(control_, id, &container);
        int branch = 0;
        if (auto holder = where.find(container); holder != where.end()) {
            // A container's branch is made at its first child and numbered by the count of
            // branches so far. It records the container's branch and row as its parent, and later
            // children join it.
            auto [it, added] = branchOf_.try_emplace(holder->second, int(branches_.size()));
            if (added)
                branches_.push_back(Branch{{}, {}, holder->second.first, holder->second.second});
            branch = it->second;
        }
        Branch& rows = branches_[size_t(branch)];
        const std::pair<int, int> place(branch, int(rows.ids.size()));
        where[id] = place;
        rows.ids.push_back(id);
        // The container flags let hasChildren show an indicator on containers that have no rows
        // yet.
        rows.containers.push_back(tb::IsDataBrowserItemContainer(control_, id));
        tb::DataBrowserItemState state = 0;
        // Open containers are remembered by their place, in the order they were met, for
        // OpenContainers.
        if (tb::GetDataBrowserItemState(control_, id, &state) == tb::noErr &&
            (state & tb::kDataBrowserContainerIsOpen))
            open_.push_back(place);
    }
    endResetModel();
}

QModelIndexList QtDataBrowserModel::OpenContainers() const {
    QModelIndexList rows;
    for (const auto& [branch, row] : open_)
        rows.append(createIndex(row, 0, quintptr(branch)));
    return rows;
}

// Every branch is scanned in full, and `items` must be sorted for ForEachRun. One dataChanged is
// emitted per run of adjacent rows.
void QtDataBrowserModel::MirrorCells(const std::vector<tb::DataBrowserItemID>& items) {
    for (size_t b = 0; b < branches_.size(); ++b)
        ForEachRun(branches_[b].ids, items,
                   [this, b](int first, int last) { CellsChanged(int(b), first, last); });
}

void QtDataBrowserModel::MirrorAllCells() {
    for (size_t b = 0; b < branches_.size(); ++b) {
        // Empty branches are skipped, since a range from row 0 to row -1 would be invalid.
        if (!branches_[b].ids.empty())
            CellsChanged(int(b), 0, int(branches_[b].ids.size()) - 1);
    }
}

void QtDataBrowserModel::CellsChanged(int branch, int first, int last) {
    emit dataChanged(createIndex(first, 0, quintptr(branch)),
                     createIndex(last, Columns() - 1, quintptr(branch)), {Qt::DisplayRole});
}

tb::DataBrowserItemID QtDataBrowserModel::IdAt(const QModelIndex& index) const {
    // An index of another model, or one whose branch or row is out of range, yields
    // kDataBrowserNoItem instead of being read.
    if (!index.isValid() || index.model() != this || index.internalId() >= branches_.size())
        return tb::kDataBrowserNoItem;
    const auto& ids = branches_[size_t(index.internalId())].ids;
    return size_t(index.row()) < ids.size() ? ids[size_t(index.row())] : tb::kDataBrowserNoItem;
}

QModelIndex QtDataBrowserModel::IndexOf(tb::DataBrowserItemID id) const {
    // This is a linear search over the branches in order. The first match is returned, in column
    // 0.
    for (size_t b = 0; b < branches_.size(); ++b) {
        const auto& ids = branches_[b].ids;
        if (auto it = std::find(ids.begin(), ids.end(), id); it != ids.end())
            return createIndex(int(it - ids.begin()), 0, quintptr(b));
    }
    return {};
}

QItemSelection QtDataBrowserModel::RowsOf(const std::vector<tb::DataBrowserItemID>& items) const {
    QItemSelection rows;
    const int lastColumn = Columns() - 1;
    // Each run of adjacent rows becomes one selection range that spans every column; `items` must
    // be sorted.
    for (size_t b = 0; b < branches_.size(); ++b)
        ForEachRun(branches_[b].ids, items, [&](int first, int last) {
            rows.append(QItemSelectionRange(createIndex(first, 0, quintptr(b)),
                                            createIndex(last, lastColumn, quintptr(b))));
        });
    return rows;
}

// Gives the branch that holds a parent's children. The root gives 0. A list-mode parent, a parent
// outside column 0, or a container with no branch gives -1, which means no rows.
int QtDataBrowserModel::BranchBelow(const QModelIndex& parent) const {
    if (!parent.isValid())
        return 0;
    if (!tree_ || parent.column() != 0)
        return -1;
    auto it = branchOf_.find({int(parent.internalId()), parent.row()});
    return it == branchOf_.end() ? -1 : it->second;
}

QModelIndex QtDataBrowserModel::index(int row, int column, const QModelIndex& parent) const {
    const int branch = BranchBelow(parent);
    if (branch < 0 || row < 0 || column < 0 || column >= Columns() ||
        size_t(row) >= branches_[size_t(branch)].ids.size())
        return {};
    return createIndex(row, column, quintptr(branch));
}

QModelIndex QtDataBrowserModel::parent(const QModelIndex& child) const {
    // Branch 0 has no parent. Any other branch returns its container's row, in column 0 of the
    // container's own branch.
    if (!child.isValid() || child.internalId() == 0 || child.internalId() >= branches_.size())
        return {};
    const Branch& rows = branches_[size_t(child.internalId())];
    return createIndex(rows.row, 0, quintptr(rows.parent));
}

int QtDataBrowserModel::rowCount(const QModelIndex& parent) const {
    const int branch = BranchBelow(parent);
    return branch < 0 ? 0 : int(branches_[size_t(branch)].ids.size());
}

int QtDataBrowserModel::columnCount(const QModelIndex&) const {
    return Columns();
}

// A container shows its indicator while closed, before it has any rows.
bool QtDataBrowserModel::hasChildren(const QModelIndex& parent) const {
    if (!parent.isValid())
        return !branches_[0].ids.empty();
    if (!tree_ || parent.column() != 0 || parent.internalId() >= branches_.size())
        return false;
    // The flag is looked up by the parent's own branch and row, not by a child branch, so it is
    // set even before the container is opened.
    const auto& containers = branches_[size_t(parent.internalId())].containers;
    return size_t(parent.row()) < containers.size() && containers[size_t(parent.row())];
}

QVariant QtDataBrowserModel::data(const QModelIndex& index, int role) const {
    const tb::DataBrowserItemID id = IdAt(index);
    if (id == tb::kDataBrowserNoItem)
        return {};
    // Qt::UserRole returns the item id itself. Display text is fetched from the control on each
    // call, using the column's property.
    if (role == Qt::UserRole)
        return QVariant(id);
    // Columns past the described properties, such as the single column kept when none are
    // described, show nothing.
    if (role != Qt::DisplayRole || size_t(index.column()) >= properties_.size())
        return {};
    std::string text;
    tb::GetDataBrowserCellText(control_, id, properties_[size_t(index.column())], &text);
    return QString::fromStdString(text);
}

QVariant QtDataBrowserModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= titles_.size())
        return {};
    return titles_[section];
}

Qt::ItemFlags QtDataBrowserModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // In list mode every row is marked as never having children, so views need not ask hasChildren
    // for it.
    return tree_ ? flags : flags | Qt::ItemNeverHasChildren;
}

} // namespace zr::qt
