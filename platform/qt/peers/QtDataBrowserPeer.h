#pragma once

// A list view: columns and rows of the model's list; a click on a row selects it in the model.

#include "platform/qt/peers/QtPeer.h"

#include <QTreeWidget>

namespace zr::qt {

class QtDataBrowserPeer : public QTreeWidget, public QtPeer {
public:
    QtDataBrowserPeer(tb::ControlRef c, QWidget* parent);
    void Mirror(tb::ControlRef c) override;
};

} // namespace zr::qt
