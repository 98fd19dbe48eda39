#include "platform/qt/peers/QtTabsPeer.h"

#include "platform/toolbox/Controls.h"
#include "platform/toolbox/Input.h"

#include <QFrame>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTimer>

namespace zr::qt {

QtTabsPeer::QtTabsPeer(tb::ControlRef c, QWidget* parent) : QWidget(parent) {
    frame = new QFrame(this);
    frame->setFrameShape(QFrame::StyledPanel);
    bar = new QTabBar(this);
    bar->setDrawBase(false);
    bar->setExpanding(false);
    // A click tells the model once, also on the current tab; the bar's own change that follows
    // the press is that same click. Arrow keys on the focused bar change tabs without a click.
    connect(bar, &QTabBar::tabBarClicked, [this, c](int index) {
        MirrorControlNow(c);
        if (index < 0)
            return;
        clicked_ = index;
        QTimer::singleShot(0, this, [this] { clicked_ = -1; });
        tb::input::ClickControl(c, index + 1);
    });
    connect(bar, &QTabBar::currentChanged, [this, c](int index) {
        if (index < 0 || index == clicked_)
            return;
        MirrorControlNow(c);
        tb::input::ClickControl(c, index + 1);
    });
}

void QtTabsPeer::Mirror(tb::ControlRef c) {
    QSignalBlocker blockBar(bar);
    while (bar->count())
        bar->removeTab(0);
    for (const std::string& tab : tb::GetTabTitles(c))
        bar->addTab(QString::fromStdString(tab));
    bar->setCurrentIndex(tb::GetControl32BitValue(c) - 1);
    Layout();
}

void QtTabsPeer::Layout() {
    int barHeight = std::min(bar->sizeHint().height(), height());
    bar->setGeometry(0, 0, std::min(bar->sizeHint().width(), width()), barHeight);
    frame->setGeometry(0, barHeight, width(), height() - barHeight);
    frame->lower();
}

} // namespace zr::qt
