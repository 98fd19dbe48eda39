#include "platform/qt/QtWindowWidget.h"

#include "platform/qt/QtBackend.h"
#include "platform/qt/peers/QtPeer.h"
#include "platform/qt/peers/QtPushButtonPeer.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/Input.h"
#include "platform/toolbox/QuickDraw.h"
#include "platform/toolbox/Windows.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QShortcut>
#include <QUrl>
#include <QWindow>
#include <string>
#include <vector>

namespace zr::qt {

namespace {

tb::UInt16 Button(QMouseEvent* e) {
    switch (e->button()) {
    case Qt::RightButton:
        return tb::kEventMouseButtonSecondary;
    case Qt::MiddleButton:
        return tb::kEventMouseButtonTertiary;
    default:
        return tb::kEventMouseButtonPrimary;
    }
}

} // namespace

tb::Point ModelPoint(const QPointF& global) {
    return tb::Point{int16_t(global.y()), int16_t(global.x())};
}

tb::Rect ContentBounds(tb::WindowRef w) {
    tb::Rect r;
    tb::GetWindowBounds(w, tb::kWindowContentRgn, &r);
    return r;
}

ContentWidget::ContentWidget(tb::WindowRef w, QWidget* parent) : QWidget(parent), window_(w) {
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
}

void ContentWidget::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    tb::RGBColor c{0xFFFF, 0xFFFF, 0xFFFF};
    tb::GetWindowContentColor(window_, &c);
    tb::WindowClass cls = 0;
    tb::GetWindowClass(window_, &cls);
    if (cls == tb::kOverlayWindowClass)
        painter.setCompositionMode(QPainter::CompositionMode_Source);
    else
        painter.fillRect(event->rect(), QColor(c.red >> 8, c.green >> 8, c.blue >> 8));
    const tb::GrafPtr port = tb::GetWindowPort(window_);
    if (tb::IsPortBlank(port)) {
        // White, as its bytes would be once made.
        const tb::Rect bounds = tb::GetPortBounds(port);
        painter.fillRect(event->rect() & QRect(0, 0, bounds.Width(), bounds.Height()), Qt::white);
        return;
    }
    const QRect part = picture_.Update(port, event->rect());
    if (!part.isEmpty())
        painter.drawImage(part.topLeft(), picture_.Image(), part);
}

void ContentWidget::mousePressEvent(QMouseEvent* e) {
    tb::input::MouseDown(window_, ModelPoint(e->globalPosition()), Button(e),
                         MacModifiersFromQt(uint32_t(e->modifiers())));
}

void ContentWidget::mouseReleaseEvent(QMouseEvent* e) {
    tb::input::MouseUp(window_, ModelPoint(e->globalPosition()), Button(e),
                       MacModifiersFromQt(uint32_t(e->modifiers())));
}

void ContentWidget::mouseMoveEvent(QMouseEvent* e) {
    tb::input::MouseMoved(window_, ModelPoint(e->globalPosition()),
                          MacModifiersFromQt(uint32_t(e->modifiers())));
}

WindowWidget::WindowWidget(tb::WindowRef w) : window_(w) {
    content = new ContentWidget(w, this);
    setAcceptDrops(true);
    // F10 opens the bar's first menu, wherever the focus is in the window.
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
    QObject::connect(f10, &QShortcut::activated, this, [this] { OpenFirstMenu(); });
}

int WindowWidget::BarHeight() const {
    return bar && !bar->isHidden() ? bar->sizeHint().height() : 0;
}

void WindowWidget::OpenFirstMenu() {
    if (!bar || bar->isHidden())
        return;
    for (QAction* action : bar->actions()) {
        if (action->isVisible() && action->isEnabled()) {
            bar->setActiveAction(action);
            return;
        }
    }
}

void WindowWidget::Layout() {
    int barHeight = BarHeight();
    if (bar)
        bar->setGeometry(0, 0, width(), barHeight);
    content->setGeometry(0, barHeight, width(), std::max(0, height() - barHeight));
}

void WindowWidget::ClaimModelActivation() {
    if (tb::IsValidWindowPtr(window_) && tb::ActiveNonFloatingWindow() != window_)
        tb::input::ActivateWindow(window_);
}

// The frame's close button, a desktop closing every window or QWidget::close(): the model
// decides, and the window closes only when the model closed (or hid) it.
void WindowWidget::closeEvent(QCloseEvent* e) {
    e->setAccepted(tb::input::CloseRequest(window_));
}

// Only the user's moves and resizes go to the model; the platform's echo of a geometry the
// model set itself matches the model already. Origin and size go together: a window manager
// maximizing or restoring changes both, and a model holding one of them alone would be
// mirrored back as a geometry of the window's own, which ends the maximized state.
void WindowWidget::moveEvent(QMoveEvent* e) {
    if (!mirroring && e->spontaneous())
        ReportGeometry();
}

void WindowWidget::resizeEvent(QResizeEvent* e) {
    Layout();
    if (!mirroring && e->spontaneous())
        ReportGeometry();
}

void WindowWidget::ReportGeometry() {
    QPoint origin = content->mapToGlobal(QPoint(0, 0));
    tb::Rect now = ContentBounds(window_);
    tb::Rect seen = tb::MakeRect(origin.x(), origin.y(), width(), height() - BarHeight());
    if (seen == now)
        return;
    tb::input::PlaceWindowAt(window_, seen);
}

void WindowWidget::keyPressEvent(QKeyEvent* e) {
    if (QtPushButtonPeer::PressByLetter(this, window_, *e))
        return;
    SendKeyToModel(e);
}

// A window coming on screen asks its owner to draw its content, as a window server does.
void WindowWidget::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (tb::IsValidWindowPtr(window_))
        tb::InvalWindowRect(window_, tb::MakeRect(0, 0, content->width(), content->height()));
}

void WindowWidget::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        ClaimModelActivation();
}

void WindowWidget::dragEnterEvent(QDragEnterEvent* e) {
    if (SendDrag(tb::kEventDragEnter, e->mimeData(), e->position(), true))
        e->acceptProposedAction();
}

void WindowWidget::dragMoveEvent(QDragMoveEvent* e) {
    if (SendDrag(tb::kEventDragInWindow, e->mimeData(), e->position(), true))
        e->acceptProposedAction();
}

void WindowWidget::dropEvent(QDropEvent* e) {
    if (SendDrag(tb::kEventDragReceive, e->mimeData(), e->position(), false))
        e->acceptProposedAction();
}

// Enter and move are asked now (their answer decides the cursor); the drop is queued.
bool WindowWidget::SendDrag(tb::EventKind kind, const QMimeData* mime, const QPointF& local,
                            bool now) {
    if (!mime || !mime->hasUrls())
        return false;
    std::vector<std::string> paths;
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile())
            paths.push_back(url.toLocalFile().toStdString());
    }
    if (paths.empty())
        return false;
    tb::Event e = tb::CreateEvent(tb::kEventClassDrag, kind);
    e.Set(tb::kEventParamDragPaths, paths);
    e.Set(tb::kEventParamMouseLocation, ModelPoint(mapToGlobal(local)));
    if (!now)
        return tb::PostEventToQueue(std::move(e), tb::kEventPriorityStandard,
                                    tb::GetWindowEventTarget(window_)) == tb::noErr;
    return tb::SendEventToEventTarget(&e, tb::GetWindowEventTarget(window_)) !=
           tb::eventNotHandledErr;
}

} // namespace zr::qt
