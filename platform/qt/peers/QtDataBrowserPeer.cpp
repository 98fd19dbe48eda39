#include "platform/qt/peers/QtDataBrowserPeer.h"

#include "platform/toolbox/DataBrowser.h"
#include "platform/toolbox/Input.h"

namespace zr::qt {

QtDataBrowserPeer::QtDataBrowserPeer(tb::ControlRef c, QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    connect(this, &QTreeWidget::itemClicked, [c](QTreeWidgetItem* item) {
        tb::UInt32 id = item->data(0, Qt::UserRole).toUInt();
        MirrorControlNow(c);
        tb::input::ClickDataBrowserItem(c, id);
    });
}

void QtDataBrowserPeer::Mirror(tb::ControlRef c) {
    std::vector<tb::DataBrowserListViewColumnDesc> columns = tb::GetDataBrowserColumns(c);
    QStringList headers;
    for (const auto& column : columns)
        headers << QString::fromStdString(column.title);
    clear();
    setColumnCount(int(columns.size()));
    setHeaderLabels(headers);
    std::vector<tb::DataBrowserItemID> items;
    tb::GetDataBrowserItems(c, 0, false, tb::kDataBrowserItemAnyState, &items);
    for (tb::DataBrowserItemID id : items) {
        auto* row = new QTreeWidgetItem(this);
        row->setData(0, Qt::UserRole, id);
        for (size_t col = 0; col < columns.size(); ++col) {
            std::string cell;
            tb::GetDataBrowserCellText(c, id, columns[col].propertyID, &cell);
            row->setText(int(col), QString::fromStdString(cell));
        }
        row->setSelected(tb::IsDataBrowserItemSelected(c, id));
    }
}

} // namespace zr::qt
