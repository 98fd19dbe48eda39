#pragma once

// The widgets of a window's peer: the top-level widget (a menu bar above the content) and the
// content widget, which paints the window's port and takes the mouse. What the user does to them
// goes to the model as input; the presenter mirrors the model's window onto them.

#include "platform/qt/QtPortPicture.h"
#include "platform/toolbox/Region.h"
#include "platform/toolbox/Types.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class QMenuBar;
class QMimeData;
class QWindow;

namespace zr::qt {

// The model's global point of a point on the screen.
tb::Point ModelPoint(const QPointF& global);
// The window's content rectangle in global coordinates.
tb::Rect ContentBounds(tb::WindowRef w);

// The widget of a window's content: paints the window's port and takes the mouse.
class ContentWidget : public QWidget {
public:
    ContentWidget(tb::WindowRef w, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    tb::WindowRef window_;
    PortPicture picture_;
};

// A window's shape as the model keeps it: a mask scaled onto the content, or else a region.
struct ModelShape {
    tb::PixelMask mask;
    tb::Rect maskTo{};
    tb::Region region;
    bool operator==(const ModelShape&) const = default;
};

// The top-level widget of a window: an optional menu bar above the content.
class WindowWidget : public QWidget {
public:
    explicit WindowWidget(tb::WindowRef w);

    tb::WindowRef window_;
    ContentWidget* content = nullptr;
    QMenuBar* bar = nullptr;
    bool mirroring = false;
    // The flags the model's window class and attributes last asked for (none yet: never set).
    std::optional<Qt::WindowFlags> flagsSet;
    // Shown full screen because the model asked: only such a full screen ends when the model's
    // window is no longer full screen. One the window manager gave stays until it ends it.
    bool fullScreenAsked = false;
    // The shape and bar height the native window's mask was last made from, and that window.
    ModelShape shownShape;
    int shownShapeBar = 0;
    QPointer<QWindow> shapedWindow;

    // Asked of the bar's own state, not of isVisible(): a bar set before the window is shown is
    // not visible yet but takes its place all the same.
    int BarHeight() const;
    void OpenFirstMenu();
    // The bar above, the content below it, in the widget's current size.
    void Layout();
    // The window the desktop made active is the model's active window too: the keys, menu keys
    // and Tab that follow belong to it.
    void ClaimModelActivation();

protected:
    void closeEvent(QCloseEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void ReportGeometry();
    bool SendDrag(tb::EventKind kind, const QMimeData* mime, const QPointF& local, bool now);
};

} // namespace zr::qt
