#include "platform/qt/peers/QtDataBrowserPeer.h"

#include "platform/toolbox/DataBrowser.h"
#include "platform/toolbox/Input.h"

#include <QHeaderView>

#include <algorithm>
#include <vector>

namespace zr::qt {

namespace {

std::vector<tb::DataBrowserItemID> SortedIds(std::vector<tb::DataBrowserItemID> ids) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

} // namespace

QtDataBrowserPeer::QtDataBrowserPeer(tb::ControlRef c, QWidget* parent)
    : QTreeView(parent), control_(c), rows_(new QtDataBrowserModel(c, this)) {
    setModel(rows_);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSortingEnabled(false); // the model orders the rows
    header()->setSectionsClickable(true);
    // The mirror changes the selection with the widget's signals blocked: only the user's
    // changes are reported.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!signalsBlocked())
            ReportSelection();
    });
    // A click that left the selection as it was (on the row that is the selection) is still a
    // click for the model.
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& row) {
        if (!reported_)
            tb::input::ClickDataBrowserItem(control_, rows_->IdAt(row));
        reported_ = false;
    });
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& row) {
        tb::input::ExpandDataBrowserItem(control_, rows_->IdAt(row), true);
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& row) {
        tb::input::ExpandDataBrowserItem(control_, rows_->IdAt(row), false);
    });
    connect(header(), &QHeaderView::sectionClicked, this, [this](int section) {
        auto columns = tb::GetDataBrowserColumns(control_);
        if (section >= 0 && size_t(section) < columns.size())
            tb::input::ClickDataBrowserHeader(control_, columns[size_t(section)].propertyID);
    });
}

void QtDataBrowserPeer::mousePressEvent(QMouseEvent* e) {
    reported_ = false;
    QTreeView::mousePressEvent(e);
}

void QtDataBrowserPeer::updateGeometries() {
    FitLastColumn();
    QTreeView::updateGeometries();
}

// The last column fills the view (Qt stretches it) and gives up width to stay inside it when the
// view narrows, a vertical bar shows or its own width is more than the room: the horizontal bar
// shows only when the columns before it leave it no room.
void QtDataBrowserPeer::FitLastColumn() {
    const int last = header()->count() - 1;
    if (last < 0)
        return;
    const int room = viewport()->width() - header()->sectionPosition(last);
    const int fitted = std::max(room, header()->minimumSectionSize());
    if (header()->sectionSize(last) > fitted)
        header()->resizeSection(last, fitted);
}

// The model decides the selection; the widget shows the model's again until it answers.
void QtDataBrowserPeer::ReportSelection() {
    std::vector<tb::UInt32> ids;
    for (const QModelIndex& row : selectionModel()->selectedRows())
        ids.push_back(rows_->IdAt(row));
    reported_ = true;
    selectionStale_ = true;
    tb::input::SelectDataBrowserItems(control_, ids);
}

void QtDataBrowserPeer::Mirror(tb::ControlRef c) {
    tb::DataBrowserSelectionFlags flags = 0;
    tb::GetDataBrowserSelectionFlags(c, &flags);
    setSelectionMode((flags & tb::kDataBrowserSelectOnlyOne) ? SingleSelection : ExtendedSelection);
    const std::vector<tb::DataBrowserListViewColumnDesc> columns = tb::GetDataBrowserColumns(c);
    rows_->MirrorColumns(columns);
    MirrorRows(c);
    MirrorHeader(c, columns);
}

// After the rows, so that a tree rebuilt whole (a model reset) keeps the widths.
void QtDataBrowserPeer::MirrorHeader(tb::ControlRef c, const Columns& columns) {
    tb::DataBrowserPropertyID sortProperty = 0;
    tb::DataBrowserSortOrder order = tb::kDataBrowserOrderIncreasing;
    tb::GetDataBrowserSortProperty(c, &sortProperty);
    tb::GetDataBrowserSortOrder(c, &order);
    int sorted = -1;
    for (size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].propertyID == sortProperty)
            sorted = int(i);
        if (columns[i].maximumWidth)
            setColumnWidth(int(i), columns[i].maximumWidth);
    }
    header()->setSortIndicatorShown(sorted >= 0);
    header()->setSortIndicator(sorted, order == tb::kDataBrowserOrderDecreasing
                                           ? Qt::DescendingOrder
                                           : Qt::AscendingOrder);
}

void QtDataBrowserPeer::MirrorRows(tb::ControlRef c) {
    tb::DataBrowserChanges changes;
    tb::TakeDataBrowserChanges(c, &changes);
    if (!mirrored_) {
        // The first mirror shows every row.
        changes.order = true;
        changes.allCells = false;
        changes.cells.clear();
        mirrored_ = true;
    }
    bool moved = false;
    if (changes.order) {
        tb::DataBrowserPropertyID disclosure = 0;
        tb::GetDataBrowserListViewDisclosureColumn(c, &disclosure);
        setRootIsDecorated(disclosure != 0);
        if (disclosure != 0)
            MirrorTree();
        else
            moved = rows_->MirrorRows();
    }
    if (changes.allCells)
        rows_->MirrorAllCells();
    else if (!changes.cells.empty())
        rows_->MirrorCells(SortedIds(std::move(changes.cells)));
    bool chosen = false;
    if (changes.order || changes.selection || selectionStale_)
        chosen = MirrorSelection(c);
    // The row the arrow keys start from stays in view where a sort moved it or an edit chose
    // it, as the user's place in the list.
    if (moved || chosen)
        scrollTo(currentIndex());
}

// The tree is rebuilt whole: the open containers are expanded again and the current row (where
// the arrow keys start) stays.
void QtDataBrowserPeer::MirrorTree() {
    const tb::DataBrowserItemID current = rows_->IdAt(currentIndex());
    rows_->MirrorTree();
    for (const QModelIndex& row : rows_->OpenContainers())
        expand(row);
    if (const QModelIndex row = rows_->IndexOf(current); row.isValid())
        selectionModel()->setCurrentIndex(row, QItemSelectionModel::NoUpdate);
}

// Qt's selection is replaced only when its rows differ from the model's, which leaves an
// extending click's range as Qt keeps it when the model took the rows it was shown. A selection
// the model chose takes the current row along, so the arrow keys go on from it: true then, to
// bring it into view.
bool QtDataBrowserPeer::MirrorSelection(tb::ControlRef c) {
    selectionStale_ = false;
    tb::UInt32 count = 0;
    tb::GetDataBrowserItemCount(c, 0, true, tb::kDataBrowserItemIsSelected, &count);
    std::vector<tb::DataBrowserItemID> wanted;
    if (count > 0)
        tb::GetDataBrowserItems(c, 0, true, tb::kDataBrowserItemIsSelected, &wanted);
    wanted = SortedIds(std::move(wanted));
    std::vector<tb::DataBrowserItemID> shown;
    for (const QModelIndex& row : selectionModel()->selectedRows())
        shown.push_back(rows_->IdAt(row));
    if (SortedIds(std::move(shown)) == wanted)
        return false;
    const QItemSelection rows = rows_->RowsOf(wanted);
    selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (rows.isEmpty())
        return false;
    if (!rows.contains(currentIndex()))
        selectionModel()->setCurrentIndex(rows.first().topLeft(), QItemSelectionModel::NoUpdate);
    return true;
}

} // namespace zr::qt
