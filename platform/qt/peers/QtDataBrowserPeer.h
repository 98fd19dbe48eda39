#pragma once

// A list view: the model's columns and rows in the model's display order. Clicks, extending
// clicks (Shift, Ctrl) and arrow keys change the model's selection (one row when the list takes
// only one); a click on a column header sorts the model by that column, again turns the order.

#include "platform/qt/peers/QtPeer.h"

#include <QTreeWidget>

namespace zr::qt {

class QtDataBrowserPeer : public QTreeWidget, public QtPeer {
public:
    QtDataBrowserPeer(tb::ControlRef c, QWidget* parent);
    void Mirror(tb::ControlRef c) override;

protected:
    void mousePressEvent(QMouseEvent* e) override;

private:
    void MirrorColumns(tb::ControlRef c);
    void MirrorRows(tb::ControlRef c);
    void ReportSelection();

    tb::ControlRef control_;
    // Set when a press changed the selection, which the model heard already.
    bool reported_ = false;
};

} // namespace zr::qt
