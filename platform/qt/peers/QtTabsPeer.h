#pragma once

// A tab control: the tabs at their natural height along the top, a panel frame beneath them over
// the rest of the control, where the controls of the tab pages lie (created later, so above it).
// A click on a tab, the arrow keys on the focused bar, Ctrl+Tab or Ctrl+PgDn (next) and
// Ctrl+Shift+Tab or Ctrl+PgUp (previous) anywhere in its window, and a tab's marked letter
// (Alt+letter) choose a tab in the model.

#include "platform/qt/peers/QtPeer.h"

#include <QWidget>

class QFrame;
class QTabBar;

namespace zr::qt {

class QtTabsPeer : public QWidget, public QtPeer {
public:
    QtTabsPeer(tb::ControlRef c, QWidget* parent);
    void Mirror(tb::ControlRef c) override;

    QTabBar* bar = nullptr;
    QFrame* frame = nullptr;

protected:
    void resizeEvent(QResizeEvent*) override { Layout(); }

private:
    void Layout();
    void AddTabKeys();
    void StepTab(int step);

    int clicked_ = -1; // the tab a press is choosing, until the press is over
};

} // namespace zr::qt
