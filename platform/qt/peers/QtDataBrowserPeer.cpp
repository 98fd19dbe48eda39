#include "platform/qt/peers/QtDataBrowserPeer.h"

#include "platform/toolbox/DataBrowser.h"
#include "platform/toolbox/Input.h"

#include <QHeaderView>
#include <QSignalBlocker>

#include <unordered_map>

namespace zr::qt {

namespace {

tb::DataBrowserItemID IdOf(const QTreeWidgetItem* row) {
    return row ? row->data(0, Qt::UserRole).toUInt() : tb::kDataBrowserNoItem;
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

// The model decides the selection; the widget shows the model's again until it answers.
void QtDataBrowserPeer::ReportSelection() {
    std::vector<tb::UInt32> ids;
    for (QTreeWidgetItem* row : selectedItems())
        ids.push_back(IdOf(row));
    reported_ = true;
    tb::input::SelectDataBrowserItems(control_, ids);
}

void QtDataBrowserPeer::Mirror(tb::ControlRef c) {
    QSignalBlocker block(selectionModel());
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

// Rows are rebuilt in the model's order; the current row (where the arrow keys start) stays.
void QtDataBrowserPeer::MirrorRows(tb::ControlRef c) {
    tb::DataBrowserItemID current = IdOf(currentItem());
    std::vector<tb::DataBrowserListViewColumnDesc> columns = tb::GetDataBrowserColumns(c);
    std::vector<tb::DataBrowserItemID> items;
    tb::GetDataBrowserItems(c, 0, true, tb::kDataBrowserItemAnyState, &items);
    tb::DataBrowserPropertyID disclosure = 0;
    tb::GetDataBrowserListViewDisclosureColumn(c, &disclosure);
    setRootIsDecorated(disclosure != 0);
    clear();
    QTreeWidgetItem* keep = nullptr;
    std::unordered_map<tb::DataBrowserItemID, QTreeWidgetItem*> rows;
    std::vector<QTreeWidgetItem*> open;
    for (tb::DataBrowserItemID id : items) {
        // Items of open containers follow their container (depth first).
        tb::DataBrowserItemID container = 0;
        tb::GetDataBrowserItemParent(c, id, &container);
        auto holder = rows.find(container);
        auto* row =
            holder != rows.end() ? new QTreeWidgetItem(holder->second) : new QTreeWidgetItem(this);
        rows[id] = row;
        row->setData(0, Qt::UserRole, id);
        if (disclosure != 0 && tb::IsDataBrowserItemContainer(c, id))
            row->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        tb::DataBrowserItemState state = 0;
        if (tb::GetDataBrowserItemState(c, id, &state) == tb::noErr &&
            (state & tb::kDataBrowserContainerIsOpen))
            open.push_back(row);
        for (size_t col = 0; col < columns.size(); ++col) {
            std::string cell;
            tb::GetDataBrowserCellText(c, id, columns[col].propertyID, &cell);
            row->setText(int(col), QString::fromStdString(cell));
        }
        if (id == current)
            keep = row;
    }
    for (QTreeWidgetItem* row : open)
        row->setExpanded(true);
    if (keep)
        setCurrentItem(keep, 0, QItemSelectionModel::NoUpdate);
    for (auto [id, row] : rows)
        row->setSelected(tb::IsDataBrowserItemSelected(c, id));
}

} // namespace zr::qt
