#pragma once

// A progress bar: value within the control's range.

#include "platform/qt/peers/QtPeer.h"

#include <QProgressBar>

namespace zr::qt {

class QtProgressBarPeer : public QProgressBar, public QtPeer {
public:
    QtProgressBarPeer(tb::ControlRef c, QWidget* parent);
    void Mirror(tb::ControlRef c) override;
};

} // namespace zr::qt
