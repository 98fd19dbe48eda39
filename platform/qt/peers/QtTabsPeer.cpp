#include "platform/qt/peers/QtTabsPeer.h"

#include "platform/toolbox/Controls.h"
#include "platform/toolbox/Input.h"

#include <QFrame>
#include <QShortcut>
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
    AddTabKeys();
}

// Ctrl+Tab and Ctrl+PgDn choose the next tab, Ctrl+Shift+Tab and Ctrl+PgUp the one before, from
// anywhere in the shown control's window, going round; the bar tells the model as for the arrow
// keys. (Qt tries Shift+Backtab as Shift+Tab.)
void QtTabsPeer::AddTabKeys() {
    const struct {
        QKeyCombination keys;
        int step;
    } kKeys[] = {
        {Qt::CTRL | Qt::Key_Tab, 1},
        {Qt::CTRL | Qt::Key_PageDown, 1},
        {Qt::CTRL | Qt::SHIFT | Qt::Key_Tab, -1},
        {Qt::CTRL | Qt::Key_PageUp, -1},
    };
    for (const auto& [keys, step] : kKeys) {
        auto* shortcut = new QShortcut(QKeySequence(keys), this);
        connect(shortcut, &QShortcut::activated, this, [this, step = step] { StepTab(step); });
    }
}

void QtTabsPeer::StepTab(int step) {
    const int count = bar->count();
    int index = bar->currentIndex();
    for (int tried = 1; tried < count; ++tried) {
        index = (index + step + count) % count;
        if (bar->isTabEnabled(index))
            return bar->setCurrentIndex(index);
    }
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
