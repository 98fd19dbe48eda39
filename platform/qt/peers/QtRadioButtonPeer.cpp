#include "platform/qt/peers/QtRadioButtonPeer.h"

#include "platform/qt/peers/QtButtonIcon.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/Input.h"

#include <QEvent>
#include <QKeyEvent>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <algorithm>

namespace zr::qt {

QtRadioButtonPeer::QtRadioButtonPeer(tb::ControlRef c, QWidget* parent) : QRadioButton(parent) {
    setAutoExclusive(false);
    // The model decides the new value: put the widget back, then tell the model.
    connect(this, &QAbstractButton::clicked, [c] {
        MirrorControlNow(c);
        tb::input::ClickControl(c);
    });
}

namespace {

// The radio buttons of one parent that are no toolbar buttons, in the parent's order.
QList<QtRadioButtonPeer*> GroupOf(QWidget* parent) {
    if (!parent)
        return {};
    QList<QtRadioButtonPeer*> group =
        parent->findChildren<QtRadioButtonPeer*>(Qt::FindDirectChildrenOnly);
    group.removeIf([](QtRadioButtonPeer* b) { return b->IsToolButton(); });
    return group;
}

// The radio buttons of one parent are one group and one Tab stop: the checked button, or each of
// them while none is checked. Clicks still reach every button.
void UpdateGroupTabStop(QWidget* parent) {
    if (!parent)
        return;
    QList<QtRadioButtonPeer*> group =
        parent->findChildren<QtRadioButtonPeer*>(Qt::FindDirectChildrenOnly);
    // Toolbar buttons are no Tab stops, as in a toolbar.
    for (QtRadioButtonPeer* button : group) {
        if (button->IsToolButton())
            button->setFocusPolicy(Qt::NoFocus);
    }
    group.removeIf([](QtRadioButtonPeer* b) { return b->IsToolButton(); });
    const bool anyChecked = std::any_of(group.begin(), group.end(),
                                        [](QtRadioButtonPeer* b) { return b->isChecked(); });
    for (QtRadioButtonPeer* button : group)
        button->setFocusPolicy(button->isChecked() || !anyChecked ? Qt::StrongFocus
                                                                  : Qt::ClickFocus);
}

} // namespace

void QtRadioButtonPeer::Mirror(tb::ControlRef c) {
    std::string title;
    tb::CopyControlTitle(c, &title);
    setText(QString::fromStdString(title));
    setIcon(ButtonContentIcon(c));
    setChecked(tb::GetControl32BitValue(c) != 0);
    FitIcon();
    // A toolbar button is hovered like a tool button.
    setAttribute(Qt::WA_Hover, IsToolButton());
    UpdateGroupTabStop(parentWidget());
    update();
}

void QtRadioButtonPeer::FitIcon() {
    if (!IsToolButton())
        return;
    const int side = std::max(8, std::min(width(), height()) - 8);
    setIconSize(QSize(side, side));
}

void QtRadioButtonPeer::resizeEvent(QResizeEvent* e) {
    QRadioButton::resizeEvent(e);
    FitIcon();
}

bool QtRadioButtonPeer::event(QEvent* e) {
    if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave)
        update();
    return QRadioButton::event(e);
}

// Up and Left check the group's previous choice, Down and Right the next (round the ends), as a
// click on it would, and give it the focus; Qt's own handling would move the focus to whatever
// button comes next, the dialog's OK and Cancel among them.
void QtRadioButtonPeer::keyPressEvent(QKeyEvent* e) {
    int step = 0;
    switch (e->key()) {
    case Qt::Key_Up:
    case Qt::Key_Left:
        step = -1;
        break;
    case Qt::Key_Down:
    case Qt::Key_Right:
        step = 1;
        break;
    default:
        return QRadioButton::keyPressEvent(e);
    }
    const QList<QtRadioButtonPeer*> group = GroupOf(parentWidget());
    const qsizetype at = group.indexOf(this);
    if (at < 0 || (e->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        e->ignore();
        return;
    }
    for (qsizetype n = 1; n < group.size(); ++n) {
        QtRadioButtonPeer* next = group[(at + step * n + n * group.size()) % group.size()];
        if (!next->isEnabled() || next->isHidden())
            continue;
        next->setFocus(Qt::TabFocusReason);
        if (!next->isChecked())
            next->click();
        return;
    }
}

bool QtRadioButtonPeer::hitButton(const QPoint& pos) const {
    return IsToolButton() ? rect().contains(pos) : QRadioButton::hitButton(pos);
}

void QtRadioButtonPeer::paintEvent(QPaintEvent* e) {
    if (!IsToolButton())
        return QRadioButton::paintEvent(e);
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    option.initFrom(this);
    option.icon = icon();
    option.iconSize = iconSize();
    option.toolButtonStyle = Qt::ToolButtonIconOnly;
    option.subControls = QStyle::SC_ToolButton;
    option.features = QStyleOptionToolButton::None;
    option.state |= QStyle::State_AutoRaise;
    const bool hovered = underMouse() && isEnabled();
    if (isDown() || isChecked())
        option.state |= QStyle::State_Sunken;
    if (isChecked())
        option.state |= QStyle::State_On;
    if (hovered || isDown() || isChecked())
        option.state |= QStyle::State_Raised;
    option.activeSubControls = hovered ? QStyle::SC_ToolButton : QStyle::SC_None;
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
}

} // namespace zr::qt
