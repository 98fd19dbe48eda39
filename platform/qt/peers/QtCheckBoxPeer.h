#pragma once

// A check box: the model decides the new value of a click (auto-toggle or not).

#include "platform/qt/peers/QtPeer.h"

#include <QCheckBox>

namespace zr::qt {

class QtCheckBoxPeer : public QCheckBox, public QtPeer {
public:
    QtCheckBoxPeer(tb::ControlRef c, QWidget* parent);
    void Mirror(tb::ControlRef c) override;
};

} // namespace zr::qt
