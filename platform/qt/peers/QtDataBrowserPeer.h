#pragma once

// A list view: the model's columns and rows in the model's display order. Only what the model
// reports as changed is mirrored again (rows added, removed or reordered, cells of some rows, the
// selection), so a change costs what it touched and a list filling up costs each row once. Clicks,
// extending clicks (Shift, Ctrl) and arrow keys change the model's selection (one row when the list
// takes only one); a click on a column header sorts the model by that column, again turns the
// order.

#include "platform/qt/peers/QtPeer.h"
#include "platform/toolbox/DataBrowser.h"

#include <QTreeWidget>

#include <unordered_map>
#include <vector>

namespace zr::qt {

class QtDataBrowserPeer : public QTreeWidget, public QtPeer {
public:
    QtDataBrowserPeer(tb::ControlRef c, QWidget* parent);
    void Mirror(tb::ControlRef c) override;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void updateGeometries() override;

private:
    using Columns = std::vector<tb::DataBrowserListViewColumnDesc>;

    void MirrorColumns(tb::ControlRef c);
    void MirrorRows(tb::ControlRef c);
    void ReorderRows(tb::ControlRef c, const Columns& columns);
    void RebuildTree(tb::ControlRef c, const Columns& columns);
    QTreeWidgetItem* NewRow(tb::ControlRef c, tb::DataBrowserItemID id, const Columns& columns);
    void MirrorCells(tb::ControlRef c, QTreeWidgetItem* row, const Columns& columns);
    void MirrorSelection(tb::ControlRef c, bool everyRow);
    void ReportSelection();
    void FitLastColumn();

    tb::ControlRef control_;
    // Set when a press changed the selection, which the model heard already.
    bool reported_ = false;
    // The rows shown, by item; empty until the first mirror, which shows everything.
    std::unordered_map<tb::DataBrowserItemID, QTreeWidgetItem*> rowOf_;
    bool mirrored_ = false;
    // The widget changed its selection itself: the model's is shown again at the next mirror.
    bool selectionStale_ = false;
};

} // namespace zr::qt
