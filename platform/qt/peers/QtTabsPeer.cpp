#include "platform/qt/peers/QtTabsPeer.h"

#include "platform/toolbox/Controls.h"
#include "platform/toolbox/Input.h"

#include <QFrame>
#include <QSignalBlocker>
#include <QTabBar>

namespace zr::qt {

QtTabsPeer::QtTabsPeer(tb::ControlRef c, QWidget* parent) : QWidget(parent) {
    frame = new QFrame(this);
    frame->setFrameShape(QFrame::StyledPanel);
    bar = new QTabBar(this);
    bar->setDrawBase(false);
    bar->setExpanding(false);
    connect(bar, &QTabBar::tabBarClicked, [c](int index) {
        MirrorControlNow(c);
        if (index >= 0)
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
