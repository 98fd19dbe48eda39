#include "platform/qt/peers/QtRadioButtonPeer.h"

#include "platform/qt/peers/QtButtonIcon.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/Input.h"

#include <QEvent>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace zr::qt {

QtRadioButtonPeer::QtRadioButtonPeer(tb::ControlRef c, QWidget* parent) : QRadioButton(parent) {
    setAutoExclusive(false);
    // The model decides the new value: put the widget back, then tell the model.
    connect(this, &QAbstractButton::clicked, [c] {
        MirrorControlNow(c);
        tb::input::ClickControl(c);
    });
}

void QtRadioButtonPeer::Mirror(tb::ControlRef c) {
    std::string title;
    tb::CopyControlTitle(c, &title);
    setText(QString::fromStdString(title));
    setIcon(ButtonContentIcon(c));
    setChecked(tb::GetControl32BitValue(c) != 0);
    FitIcon();
    // A toolbar button is hovered like a tool button and, like one, is no Tab stop.
    setAttribute(Qt::WA_Hover, IsToolButton());
    setFocusPolicy(IsToolButton() ? Qt::NoFocus : Qt::StrongFocus);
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
