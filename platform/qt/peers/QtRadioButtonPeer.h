#pragma once

// A radio button: the model decides the new value of a click; its owner groups them. The
// buttons of one parent widget make one Tab stop. One with an icon and no title is a toolbar
// button: drawn as a tool button (sunken while on), the icon filling it, the whole button taking
// the click, and no Tab stop. The arrow keys move the check within the group.

#include "platform/qt/peers/QtPeer.h"

#include <QRadioButton>

namespace zr::qt {

class QtRadioButtonPeer : public QRadioButton, public QtPeer {
public:
    QtRadioButtonPeer(tb::ControlRef c, QWidget* parent);
    void Mirror(tb::ControlRef c) override;
    bool IsToolButton() const { return !icon().isNull() && text().isEmpty(); }

protected:
    void paintEvent(QPaintEvent* e) override;
    bool hitButton(const QPoint& pos) const override;
    void resizeEvent(QResizeEvent* e) override;
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void FitIcon();
};

} // namespace zr::qt
