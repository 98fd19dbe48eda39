#include "platform/qt/peers/QtDataBrowserPeer.h"

#include "platform/toolbox/DataBrowser.h"
#include "platform/toolbox/Input.h"

#include <QHeaderView>

#include <algorithm>

#include <unordered_map>
#include <unordered_set>

namespace zr::qt {

namespace {

// A row holds its item's id itself (shown as the first column's user data), which spares every
// row a list of roles and a variant.
class Row final : public QTreeWidgetItem {
public:
    static constexpr int kType = QTreeWidgetItem::UserType + 1;

    Row(const QStringList& texts, tb::DataBrowserItemID id)
        : QTreeWidgetItem(texts, kType), id_(id) {}
    Row(QTreeWidgetItem* parent, tb::DataBrowserItemID id)
        : QTreeWidgetItem(parent, kType), id_(id) {}
    Row(QTreeWidget* view, tb::DataBrowserItemID id) : QTreeWidgetItem(view, kType), id_(id) {}

    tb::DataBrowserItemID Id() const { return id_; }
    QVariant data(int column, int role) const override {
        if (column == 0 && role == Qt::UserRole)
            return QVariant(id_);
        return QTreeWidgetItem::data(column, role);
    }

private:
    const tb::DataBrowserItemID id_;
};

tb::DataBrowserItemID IdOf(const QTreeWidgetItem* row) {
    return row && row->type() == Row::kType ? static_cast<const Row*>(row)->Id()
                                            : tb::kDataBrowserNoItem;
}

} // namespace

QtDataBrowserPeer::QtDataBrowserPeer(tb::ControlRef c, QWidget* parent)
    : QTreeWidget(parent), control_(c) {
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSortingEnabled(false); // the model orders the rows
    header()->setSectionsClickable(true);
    connect(this, &QTreeWidget::itemSelectionChanged, [this] { ReportSelection(); });
    // A click that left the selection as it was (on the row that is the selection) is still a
    // click for the model.
    connect(this, &QTreeWidget::itemClicked, [this](QTreeWidgetItem* row) {
        if (!reported_)
            tb::input::ClickDataBrowserItem(control_, IdOf(row));
        reported_ = false;
    });
    connect(this, &QTreeWidget::itemExpanded, [this](QTreeWidgetItem* row) {
        tb::input::ExpandDataBrowserItem(control_, IdOf(row), true);
    });
    connect(this, &QTreeWidget::itemCollapsed, [this](QTreeWidgetItem* row) {
        tb::input::ExpandDataBrowserItem(control_, IdOf(row), false);
    });
    connect(header(), &QHeaderView::sectionClicked, [this](int section) {
        auto columns = tb::GetDataBrowserColumns(control_);
        if (section >= 0 && size_t(section) < columns.size())
            tb::input::ClickDataBrowserHeader(control_, columns[size_t(section)].propertyID);
    });
}

void QtDataBrowserPeer::mousePressEvent(QMouseEvent* e) {
    reported_ = false;
    QTreeWidget::mousePressEvent(e);
}

void QtDataBrowserPeer::updateGeometries() {
    FitLastColumn();
    QTreeWidget::updateGeometries();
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
    for (QTreeWidgetItem* row : selectedItems())
        ids.push_back(IdOf(row));
    reported_ = true;
    selectionStale_ = true;
    tb::input::SelectDataBrowserItems(control_, ids);
}

// The selection model's signals stay on: the view repaints the rows whose selection changed and
// the current row from them (the widget's own signals, which would report to the model, are
// blocked while it mirrors).
void QtDataBrowserPeer::Mirror(tb::ControlRef c) {
    tb::DataBrowserSelectionFlags flags = 0;
    tb::GetDataBrowserSelectionFlags(c, &flags);
    setSelectionMode((flags & tb::kDataBrowserSelectOnlyOne) ? SingleSelection : ExtendedSelection);
    MirrorColumns(c);
    MirrorRows(c);
}

void QtDataBrowserPeer::MirrorColumns(tb::ControlRef c) {
    std::vector<tb::DataBrowserListViewColumnDesc> columns = tb::GetDataBrowserColumns(c);
    QStringList headers;
    for (const auto& column : columns)
        headers << QString::fromStdString(column.title);
    setColumnCount(int(columns.size()));
    setHeaderLabels(headers);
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
        // The first mirror makes every row, each with its cells.
        changes.order = true;
        changes.allCells = false;
        changes.cells.clear();
        mirrored_ = true;
    }
    const Columns columns = tb::GetDataBrowserColumns(c);
    if (changes.order)
        ReorderRows(c, columns);
    if (changes.allCells) {
        for (const auto& [id, row] : rowOf_)
            MirrorCells(c, row, columns);
    } else {
        for (tb::DataBrowserItemID id : changes.cells) {
            if (auto it = rowOf_.find(id); it != rowOf_.end())
                MirrorCells(c, it->second, columns);
        }
    }
    if (changes.order || changes.selection || selectionStale_)
        MirrorSelection(c, changes.order);
}

// Rows go in the model's order, each row kept while its item stays; the current row (where the
// arrow keys start) stays. Items added after the last row shown join at the end.
void QtDataBrowserPeer::ReorderRows(tb::ControlRef c, const Columns& columns) {
    std::vector<tb::DataBrowserItemID> items;
    tb::DataBrowserPropertyID disclosure = 0;
    tb::GetDataBrowserListViewDisclosureColumn(c, &disclosure);
    setRootIsDecorated(disclosure != 0);
    if (disclosure != 0) {
        RebuildTree(c, columns);
        return;
    }
    tb::GetDataBrowserItems(c, 0, false, tb::kDataBrowserItemAnyState, &items);
    const size_t shown = size_t(topLevelItemCount());
    bool appended = items.size() >= shown;
    for (size_t i = 0; appended && i < shown; ++i)
        appended = IdOf(topLevelItem(int(i))) == items[i];
    if (appended) {
        QList<QTreeWidgetItem*> added;
        added.reserve(qsizetype(items.size() - shown));
        rowOf_.reserve(items.size());
        for (size_t i = shown; i < items.size(); ++i)
            added.append(NewRow(c, items[i], columns));
        addTopLevelItems(added);
        return;
    }
    const tb::DataBrowserItemID current = IdOf(currentItem());
    std::unordered_map<tb::DataBrowserItemID, QTreeWidgetItem*> kept;
    for (QTreeWidgetItem* row : invisibleRootItem()->takeChildren())
        kept[IdOf(row)] = row;
    rowOf_.clear();
    rowOf_.reserve(items.size());
    QList<QTreeWidgetItem*> rows;
    rows.reserve(qsizetype(items.size()));
    for (tb::DataBrowserItemID id : items) {
        auto it = kept.find(id);
        if (it == kept.end()) {
            rows.append(NewRow(c, id, columns));
            continue;
        }
        rows.append(it->second);
        rowOf_[id] = it->second;
        kept.erase(it);
    }
    for (const auto& [id, row] : kept)
        delete row;
    addTopLevelItems(rows);
    if (auto it = rowOf_.find(current); it != rowOf_.end())
        setCurrentItem(it->second, 0, QItemSelectionModel::NoUpdate);
}

QTreeWidgetItem* QtDataBrowserPeer::NewRow(tb::ControlRef c, tb::DataBrowserItemID id,
                                           const Columns& columns) {
    // Made with all its texts at once: one array of cells instead of one growth per column.
    QStringList texts;
    texts.reserve(qsizetype(columns.size()));
    std::string cell;
    for (const auto& column : columns) {
        cell.clear();
        tb::GetDataBrowserCellText(c, id, column.propertyID, &cell);
        texts.append(QString::fromStdString(cell));
    }
    auto* row = new Row(texts, id);
    rowOf_[id] = row;
    return row;
}

void QtDataBrowserPeer::MirrorCells(tb::ControlRef c, QTreeWidgetItem* row,
                                    const Columns& columns) {
    const tb::DataBrowserItemID id = IdOf(row);
    for (size_t col = 0; col < columns.size(); ++col) {
        std::string cell;
        tb::GetDataBrowserCellText(c, id, columns[col].propertyID, &cell);
        const QString text = QString::fromStdString(cell);
        if (row->text(int(col)) != text)
            row->setText(int(col), text);
    }
}

// A list with containers is rebuilt whole, each open container's items below it.
void QtDataBrowserPeer::RebuildTree(tb::ControlRef c, const Columns& columns) {
    const tb::DataBrowserItemID current = IdOf(currentItem());
    std::vector<tb::DataBrowserItemID> items;
    tb::GetDataBrowserItems(c, 0, true, tb::kDataBrowserItemAnyState, &items);
    clear();
    rowOf_.clear();
    std::vector<QTreeWidgetItem*> open;
    for (tb::DataBrowserItemID id : items) {
        // Items of open containers follow their container (depth first).
        tb::DataBrowserItemID container = 0;
        tb::GetDataBrowserItemParent(c, id, &container);
        auto holder = rowOf_.find(container);
        QTreeWidgetItem* row =
            holder != rowOf_.end() ? new Row(holder->second, id) : new Row(this, id);
        rowOf_[id] = row;
        if (tb::IsDataBrowserItemContainer(c, id))
            row->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        tb::DataBrowserItemState state = 0;
        if (tb::GetDataBrowserItemState(c, id, &state) == tb::noErr &&
            (state & tb::kDataBrowserContainerIsOpen))
            open.push_back(row);
        MirrorCells(c, row, columns);
    }
    for (QTreeWidgetItem* row : open)
        row->setExpanded(true);
    if (auto it = rowOf_.find(current); it != rowOf_.end())
        setCurrentItem(it->second, 0, QItemSelectionModel::NoUpdate);
}

// Rows are selected through their items, which keep their own flag beside the selection model's
// (rows taken out and put back during a reorder keep the flag but leave the model's selection).
// Only rows where either differs from the model's selection are set: after a reorder every row is
// checked, otherwise only the rows shown selected and the rows the model selects.
void QtDataBrowserPeer::MirrorSelection(tb::ControlRef c, bool everyRow) {
    selectionStale_ = false;
    std::vector<tb::DataBrowserItemID> items;
    tb::GetDataBrowserItems(c, 0, false, tb::kDataBrowserItemIsSelected, &items);
    std::unordered_set<QTreeWidgetItem*> wanted;
    for (tb::DataBrowserItemID id : items) {
        if (auto it = rowOf_.find(id); it != rowOf_.end())
            wanted.insert(it->second);
    }
    const QList<QTreeWidgetItem*> selectedRows = selectedItems();
    const std::unordered_set<QTreeWidgetItem*> shown(selectedRows.begin(), selectedRows.end());
    auto show = [&shown](QTreeWidgetItem* row, bool selected) {
        if (row->isSelected() != selected || (shown.count(row) != 0) != selected)
            row->setSelected(selected);
    };
    if (everyRow) {
        for (const auto& [id, row] : rowOf_)
            show(row, wanted.count(row) != 0);
        return;
    }
    for (QTreeWidgetItem* row : shown) {
        if (!wanted.count(row))
            row->setSelected(false);
    }
    for (QTreeWidgetItem* row : wanted)
        show(row, true);
}

} // namespace zr::qt
