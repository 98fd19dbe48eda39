#pragma once

// A slider: the value within the control's range; a move is a click with the new value.

#include "platform/qt/peers/QtPeer.h"

#include <QSlider>

namespace zr::qt {

class QtSliderPeer : public QSlider, public QtPeer {
public:
    QtSliderPeer(tb::ControlRef c, QWidget* parent);
    void Mirror(tb::ControlRef c) override;
};

} // namespace zr::qt
