#pragma once

// The list view's rows as a Qt item model that holds only the item ids in display order: cell
// texts are asked of the toolbox list when the view paints them, so a long list costs its ids
// and nothing per row. The ids are the rows the view was told about; the list's changes reach
// the view only through Mirror*, so the view never sees a row count it was not told.

#include "platform/toolbox/DataBrowser.h"

#include <QAbstractItemModel>
#include <QItemSelection>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace zr::qt {

class QtDataBrowserModel final : public QAbstractItemModel {
public:
    explicit QtDataBrowserModel(tb::ControlRef c, QObject* parent)
        : QAbstractItemModel(parent), control_(c) {}

    // The columns and their titles, told to the view only when they changed.
    void MirrorColumns(const std::vector<tb::DataBrowserListViewColumnDesc>& columns);
    // The rows in the list's display order: appended rows are inserted, any other change is a
    // layout change that keeps the view's selection and current row on their items. True when
    // rows moved other than by being appended.
    bool MirrorRows();
    // A list with containers, rebuilt whole: each open container's items below it.
    void MirrorTree();
    // The rows of open containers since the last MirrorTree.
    QModelIndexList OpenContainers() const;
    // Cells of these items (sorted ids), or of every item.
    void MirrorCells(const std::vector<tb::DataBrowserItemID>& items);
    void MirrorAllCells();

    tb::DataBrowserItemID IdAt(const QModelIndex& index) const;
    QModelIndex IndexOf(tb::DataBrowserItemID id) const;
    // Each row whose item is in `items` (sorted ids), as row ranges under their parents.
    QItemSelection RowsOf(const std::vector<tb::DataBrowserItemID>& items) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    // The rows below one parent: the root's (branch 0) or an open container's.
    struct Branch {
        std::vector<tb::DataBrowserItemID> ids;
        std::vector<bool> containers; // trees only
        int parent = -1;              // the branch holding the container's row
        int row = -1;
    };

    // A list without columns still shows its rows, in one blank column.
    int Columns() const { return std::max(1, int(properties_.size())); }
    int BranchBelow(const QModelIndex& parent) const;
    void ReplaceRows(std::vector<tb::DataBrowserItemID> rows);
    void CellsChanged(int branch, int first, int last);

    tb::ControlRef control_;
    std::vector<tb::DataBrowserPropertyID> properties_;
    QStringList titles_;
    std::vector<Branch> branches_{Branch{}};
    std::map<std::pair<int, int>, int> branchOf_; // (branch, row) of an open container: its branch
    std::vector<std::pair<int, int>> open_;       // (branch, row) of each open container
    bool tree_ = false;
};

} // namespace zr::qt
