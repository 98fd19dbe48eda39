#pragma once

// A list view: the model's columns and rows in the model's display order, through an item model
// that keeps only the rows' item ids and asks the toolbox list for the texts the view paints.
// Only what the model reports as changed is mirrored again (rows added, removed or reordered,
// cells of some rows, the selection), so a change costs what it touched and nothing is built per
// row. Clicks, extending clicks (Shift, Ctrl) and arrow keys change the model's selection (one
// row when the list takes only one); a click on a column header sorts the model by that column,
// again turns the order. A list with a disclosure column shows its containers as expandable rows.

#include "platform/qt/peers/QtDataBrowserModel.h"
#include "platform/qt/peers/QtPeer.h"
#include "platform/toolbox/DataBrowser.h"

#include <QTreeView>

#include <vector>

namespace zr::qt {

class QtDataBrowserPeer : public QTreeView, public QtPeer {
public:
    QtDataBrowserPeer(tb::ControlRef c, QWidget* parent);
    void Mirror(tb::ControlRef c) override;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void updateGeometries() override;

private:
    using Columns = std::vector<tb::DataBrowserListViewColumnDesc>;

    void MirrorHeader(tb::ControlRef c, const Columns& columns);
    void MirrorRows(tb::ControlRef c);
    void MirrorTree();
    [[nodiscard]] bool MirrorSelection(tb::ControlRef c);
    void ReportSelection();
    void FitLastColumn();

    tb::ControlRef control_;
    QtDataBrowserModel* rows_;
    // Set when a press changed the selection, which the model heard already.
    bool reported_ = false;
    bool mirrored_ = false;
    // The widget changed its selection itself: the model's is shown again at the next mirror.
    bool selectionStale_ = false;
};

} // namespace zr::qt
