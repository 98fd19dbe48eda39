#include "platform/qt/QtWindowPeers.h"

#include "platform/cf/heap/HeapBurst.h"
#include "platform/qt/QtWindowWidget.h"
#include "platform/qt/X11Shape.h"
#include "platform/toolbox/Windows.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSignalBlocker>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <span>
#include <vector>

namespace zr::qt {

namespace {

Qt::WindowFlags FlagsFor(tb::WindowRef w) {
    tb::WindowClass cls = 0;
    tb::WindowAttributes attrs = 0;
    tb::GetWindowClass(w, &cls);
    tb::GetWindowAttributes(w, &attrs);
    Qt::WindowFlags flags = Qt::Window;
    switch (cls) {
    // No desktop here attaches a sheet to its window: it is a window-modal dialog with a
    // frame and a title of its own, like the alerts.
    case tb::kSheetWindowClass:
    case tb::kMovableModalWindowClass:
    case tb::kModalWindowClass:
    case tb::kAlertWindowClass:
    case tb::kMovableAlertWindowClass:
        flags = Qt::Dialog;
        break;
    case tb::kFloatingWindowClass:
    case tb::kUtilityWindowClass:
        flags = Qt::Tool;
        break;
    default:
        break;
    }
    if (flags == Qt::Dialog)
        return flags; // dialogs and alerts always have a frame to move them by
    if (!HasTitleBar(cls, attrs))
        flags |= Qt::FramelessWindowHint;
    if (cls == tb::kOverlayWindowClass || cls == tb::kSimpleWindowClass)
        flags |= Qt::FramelessWindowHint;
    return flags;
}

bool IsFullScreen(tb::WindowRef w) {
    tb::WindowAttributes attrs = 0;
    tb::GetWindowAttributes(w, &attrs);
    return (attrs & tb::kWindowNoTitleBarAttribute) && ContentBounds(w) == PrimaryScreenBounds();
}

ModelShape ShapeOf(tb::WindowRef w) {
    ModelShape shape;
    tb::GetWindowShapeMask(w, &shape.mask, &shape.maskTo);
    if (shape.mask.IsEmpty())
        tb::GetWindowShape(w, &shape.region);
    return shape;
}

// Banded rectangles, top down, handed to a visitor band by band.
using ShapeBands = std::function<void(const tb::BandVisitor&)>;

// A region of banded rectangles moved down by `dy`, made a few bands at a time: each chunk lies
// below the rectangles before it, so QRegion appends it in place. The region's own list is then
// the only block as large as the shape: no list of the whole shape is made first.
QRegion QRegionOfBands(const ShapeBands& bands, int dy) {
    constexpr size_t kChunk = 4096;
    std::vector<QRect> chunk;
    chunk.reserve(kChunk);
    QRegion region;
    const auto flush = [&] {
        QRegion part;
        part.setRects(chunk.data(), int(chunk.size()));
        region += part;
        chunk.clear();
    };
    bands([&](std::span<const tb::Rect> band) {
        for (const tb::Rect& r : band)
            chunk.emplace_back(r.left, r.top + dy, r.Width(), r.Height());
        if (chunk.size() >= kChunk)
            flush();
    });
    if (!chunk.empty())
        flush();
    return region;
}

QRegion QRegionOf(const tb::Region& shape, int dy) {
    return QRegionOfBands([&](const tb::BandVisitor& visit) { shape.VisitBands(visit); }, dy);
}

// The most a shape's rectangles take as a QRegion: a mask's shape has at most one rectangle for
// every two pixels of a row.
size_t MostShapeBytes(const ModelShape& shape) {
    if (shape.mask.IsEmpty())
        return shape.region.Rects().size() * sizeof(QRect);
    const size_t perRow = (size_t(std::max(0, shape.maskTo.Width())) + 1) / 2;
    return perRow * size_t(std::max(0, shape.maskTo.Height())) * sizeof(QRect);
}

// The shape the native window takes, below the bar. On an X server, a shape of more rectangles
// than the budget is coarsened (see X11Shape.h). A mask's shape is made straight from the mask,
// without its region.
QRegion ShapeForWindowSystem(const ModelShape& shape, int bar) {
    auto* native = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (native && native->connection()) {
        const size_t budget = x11::ShapeRectangleBudget(native->connection());
        return QRegionOf(shape.mask.IsEmpty() ? x11::CoarsenShape(shape.region, budget)
                                              : x11::CoarsenShape(shape.mask, shape.maskTo, budget),
                         bar);
    }
    // A shape of megabytes is made on free heap set aside for it, so that its list costs a few
    // page faults instead of one per 4 KiB.
    const zr::cf::HeapBurst burst(MostShapeBytes(shape));
    if (shape.mask.IsEmpty())
        return QRegionOf(shape.region, bar);
    return QRegionOfBands(
        [&](const tb::BandVisitor& visit) { shape.mask.VisitBands(shape.maskTo, visit); }, bar);
}

// The mask is made again only when the shape, the bar above it or the native window changed:
// a mask of many rectangles is costly to set. It goes to the native window, which the window
// system clips; as a widget mask, Qt would also clip every paint to it, rectangle by
// rectangle.
void MirrorShape(WindowWidget* peer, tb::WindowRef w, int bar) {
    ModelShape shape = ShapeOf(w);
    if (shape == peer->shownShape && bar == peer->shownShapeBar &&
        peer->windowHandle() == peer->shapedWindow)
        return;
    const QRegion shown = ShapeForWindowSystem(shape, bar);
    peer->shownShape = std::move(shape);
    peer->shownShapeBar = bar;
    if (shown.isEmpty()) {
        if (QWindow* window = peer->windowHandle())
            window->setMask(QRegion());
        peer->shapedWindow = peer->windowHandle();
        return;
    }
    // The native window takes its mask before it is first shown.
    peer->winId();
    peer->windowHandle()->setMask(shown);
    peer->shapedWindow = peer->windowHandle();
}

} // namespace

bool HasTitleBar(tb::WindowClass cls, tb::WindowAttributes attributes) {
    switch (cls) {
    case tb::kSheetWindowClass:
    case tb::kSimpleWindowClass:
    case tb::kOverlayWindowClass:
    case tb::kModalWindowClass:
    case tb::kAlertWindowClass:
        return false;
    default:
        return (attributes & tb::kWindowNoTitleBarAttribute) == 0;
    }
}

tb::Rect PrimaryScreenBounds() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return tb::MakeRect(0, 0, 1024, 768);
    QRect g = screen->geometry();
    return tb::MakeRect(g.x(), g.y(), g.width(), g.height());
}

WindowPeers::~WindowPeers() {
    for (auto& [id, peer] : windows_)
        delete peer.data();
}

WindowWidget* WindowPeers::Peer(tb::WindowRef w) const {
    auto it = windows_.find(w.Id());
    return it == windows_.end() ? nullptr : it->second.data();
}

std::vector<WindowWidget*> WindowPeers::All() const {
    std::vector<WindowWidget*> all;
    for (const auto& [id, peer] : windows_) {
        if (peer)
            all.push_back(peer.data());
    }
    return all;
}

WindowWidget* WindowPeers::Create(tb::WindowRef w) {
    if (Peer(w))
        return nullptr;
    auto* peer = new WindowWidget(w);
    windows_[w.Id()] = peer;
    Mirror(w);
    return peer;
}

void WindowPeers::Dispose(tb::WindowRef w) {
    auto it = windows_.find(w.Id());
    if (it == windows_.end())
        return;
    if (QWidget* peer = it->second.data()) {
        peer->hide();
        peer->deleteLater();
    }
    windows_.erase(it);
}

void WindowPeers::Activate(tb::WindowRef w) {
    WindowWidget* peer = Peer(w);
    if (peer && peer->isVisible() && !peer->isActiveWindow() && tb::IsWindowActive(w))
        peer->activateWindow();
}

void WindowPeers::Mirror(tb::WindowRef w) {
    WindowWidget* peer = Peer(w);
    if (!peer || !tb::IsValidWindowPtr(w))
        return;
    QSignalBlocker block(peer);
    peer->mirroring = true;
    tb::WindowClass cls = 0;
    tb::GetWindowClass(w, &cls);
    // Flags and the parent of a sheet: changing them hides the widget, so only when needed.
    QWidget* parentPeer = nullptr;
    tb::WindowRef sheetParent;
    if (cls == tb::kSheetWindowClass && tb::GetSheetWindowParent(w, &sheetParent) == tb::noErr)
        parentPeer = Peer(sheetParent);
    // Compared with what was asked last: Qt adds hints of its own to the flags it keeps, and
    // setting them again would hide the window and map it anew.
    Qt::WindowFlags flags = FlagsFor(w);
    if (peer->flagsSet != flags || peer->parentWidget() != parentPeer) {
        peer->setParent(parentPeer, flags);
        peer->flagsSet = flags;
        peer->setWindowModality(parentPeer ? Qt::WindowModal : Qt::NonModal);
    }
    bool translucent = cls == tb::kOverlayWindowClass;
    if (peer->testAttribute(Qt::WA_TranslucentBackground) != translucent)
        peer->setAttribute(Qt::WA_TranslucentBackground, translucent);

    std::string title;
    tb::CopyWindowTitle(w, &title);
    // A sheet without a title of its own is named after the window it belongs to.
    if (title.empty() && parentPeer)
        tb::CopyWindowTitle(sheetParent, &title);
    peer->setWindowTitle(QString::fromStdString(title));
    float alpha = 1.0f;
    tb::GetWindowAlpha(w, &alpha);
    peer->setWindowOpacity(alpha);

    tb::Rect r = ContentBounds(w);
    int bar = peer->BarHeight();
    // A window the model gives no resize attribute keeps its size: the window manager is
    // told so, and offers no frame resizing and no maximizing for it. A resizable one keeps
    // the minimum the model gives it, if any.
    tb::WindowAttributes attrs = 0;
    tb::GetWindowAttributes(w, &attrs);
    if (attrs & tb::kWindowResizableAttribute) {
        int minimumWidth = 0;
        int minimumHeight = 0;
        tb::GetWindowMinimumSize(w, &minimumWidth, &minimumHeight);
        peer->setMinimumSize(minimumWidth, minimumHeight > 0 ? minimumHeight + bar : 0);
        peer->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
        peer->setFixedSize(r.Width(), r.Height() + bar);
    }
    // A geometry the window has already (the user's own change) is not set again: under a
    // window manager that would count as the program's own move and end a maximized state.
    // A full screen of the window manager's keeps the geometry it gave.
    QRect geometry(r.left, r.top - bar, r.Width(), r.Height() + bar);
    const bool managersFullScreen = peer->isFullScreen() && !peer->fullScreenAsked;
    if (peer->geometry() != geometry && !managersFullScreen)
        peer->setGeometry(geometry);
    peer->Layout();
    MirrorShape(peer, w, bar);

    if (!tb::IsWindowVisible(w)) {
        peer->hide();
    } else if (tb::IsWindowCollapsed(w)) {
        peer->showMinimized();
    } else if (IsFullScreen(w)) {
        peer->showFullScreen();
        peer->fullScreenAsked = true;
    } else {
        if ((peer->isFullScreen() && peer->fullScreenAsked) || peer->isMinimized())
            peer->showNormal();
        peer->fullScreenAsked = false;
        peer->show();
        if (tb::FrontWindow() == w)
            peer->raise();
    }
    peer->content->update();
    peer->mirroring = false;
}

} // namespace zr::qt
