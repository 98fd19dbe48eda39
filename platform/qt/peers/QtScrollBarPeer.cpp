#include "platform/qt/peers/QtScrollBarPeer.h"

#include "platform/qt/QtBackend.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/Input.h"

#include <QMouseEvent>
#include <QProxyStyle>

namespace zr::qt {

namespace {

// The style's scroll bar with arrows and thumb as long as the model's parts.
class PartLengthStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        if (metric == PM_ScrollBarExtent || metric == PM_ScrollBarSliderMin)
            return tb::kScrollBarPartLength;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

QStyle* PartLength() {
    static PartLengthStyle* style = new PartLengthStyle; // lives as long as the widgets
    return style;
}

tb::Point ModelPoint(QMouseEvent* e) {
    return tb::Point{int16_t(e->globalPosition().y()), int16_t(e->globalPosition().x())};
}

tb::EventModifiers Modifiers(QMouseEvent* e) {
    return tb::EventModifiers(MacModifiersFromQt(uint32_t(e->modifiers())));
}

} // namespace

QtScrollBarPeer::QtScrollBarPeer(tb::ControlRef c, QWidget* parent)
    : QScrollBar(Qt::Horizontal, parent), control_(c) {
    setStyle(PartLength());
    setPageStep(0); // the thumb keeps its own length
}

void QtScrollBarPeer::Mirror(tb::ControlRef c) {
    setRange(tb::GetControl32BitMinimum(c), tb::GetControl32BitMaximum(c));
    setValue(tb::GetControl32BitValue(c));
}

void QtScrollBarPeer::resizeEvent(QResizeEvent* e) {
    setOrientation(width() > height() ? Qt::Horizontal : Qt::Vertical);
    QScrollBar::resizeEvent(e);
}

// The model tracks the press: the widget only shows the value it decides.
void QtScrollBarPeer::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton)
        tb::input::MouseDown(tb::GetControlOwner(control_), ModelPoint(e),
                             tb::kEventMouseButtonPrimary, Modifiers(e));
}

void QtScrollBarPeer::mouseMoveEvent(QMouseEvent* e) {
    tb::input::MouseMoved(tb::GetControlOwner(control_), ModelPoint(e), Modifiers(e));
}

void QtScrollBarPeer::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton)
        tb::input::MouseUp(tb::GetControlOwner(control_), ModelPoint(e),
                           tb::kEventMouseButtonPrimary, Modifiers(e));
}

} // namespace zr::qt
