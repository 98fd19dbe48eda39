#include "platform/qt/QtBackend.h"

#include "platform/qt/QtFonts.h"
#include "platform/qt/QtMnemonic.h"
#include "platform/qt/QtPeers.h"
#include "platform/qt/QtPointer.h"
#include "platform/qt/QtServices.h"
#include "platform/qt/X11Shape.h"
#include "platform/qt/peers/QtControlFont.h"
#include "platform/qt/peers/QtPeer.h"
#include "platform/toolbox/Backend.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/Input.h"
#include "platform/toolbox/Menus.h"
#include "platform/toolbox/Pointer.h"
#include "platform/toolbox/QuickDraw.h"
#include "platform/toolbox/Windows.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <cerrno>
#include <clocale>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace zr::qt {

namespace {

tb::Rect Content(tb::WindowRef w) {
    tb::Rect r;
    tb::GetWindowBounds(w, tb::kWindowContentRgn, &r);
    return r;
}

tb::Point ModelPoint(const QPointF& global) {
    return tb::Point{int16_t(global.y()), int16_t(global.x())};
}

// The part `area` of the port (all of it when null) as a Qt image. The port's A,R,G,B bytes are
// one byte swap from Qt's 0xAARRGGBB words on a little-endian machine.
QImage ImageOfPort(tb::GrafPtr port, QRect area = {}) {
    const tb::Rect bounds = tb::GetPortBounds(port);
    const QRect whole(0, 0, bounds.Width(), bounds.Height());
    area = area.isNull() ? whole : area.intersected(whole);
    const uint8_t* pixels = tb::GetPixBaseAddr(port);
    if (!pixels || area.isEmpty())
        return {};
    const long rowBytes = tb::GetPixRowBytes(port);
    QImage image(area.size(), QImage::Format_ARGB32);
    for (int y = 0; y < area.height(); ++y) {
        const uint8_t* src = pixels + (area.top() + y) * rowBytes + area.left() * 4;
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < area.width(); ++x, src += 4) {
            uint32_t word;
            std::memcpy(&word, src, 4);
            dst[x] = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? __builtin_bswap32(word) : word;
        }
    }
    return image;
}

class Presenter;
Presenter* g_presenter = nullptr;

// The widget of a window's content: paints the window's port and takes the mouse.
class ContentWidget : public QWidget {
public:
    ContentWidget(tb::WindowRef w, QWidget* parent) : QWidget(parent), window_(w) {
        setMouseTracking(true);
        setFocusPolicy(Qt::ClickFocus);
    }

protected:
    // Only the part to paint is converted: a movie playing changes a small part of a window
    // many times a second.
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        tb::RGBColor c{0xFFFF, 0xFFFF, 0xFFFF};
        tb::GetWindowContentColor(window_, &c);
        tb::WindowClass cls = 0;
        tb::GetWindowClass(window_, &cls);
        if (cls == tb::kOverlayWindowClass)
            painter.setCompositionMode(QPainter::CompositionMode_Source);
        else
            painter.fillRect(event->rect(), QColor(c.red >> 8, c.green >> 8, c.blue >> 8));
        const QImage port = ImageOfPort(tb::GetWindowPort(window_), event->rect());
        if (!port.isNull())
            painter.drawImage(event->rect().topLeft(), port);
    }
    void mousePressEvent(QMouseEvent* e) override {
        tb::input::MouseDown(window_, ModelPoint(e->globalPosition()), Button(e),
                             MacModifiersFromQt(uint32_t(e->modifiers())));
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        tb::input::MouseUp(window_, ModelPoint(e->globalPosition()), Button(e),
                           MacModifiersFromQt(uint32_t(e->modifiers())));
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        tb::input::MouseMoved(window_, ModelPoint(e->globalPosition()),
                              MacModifiersFromQt(uint32_t(e->modifiers())));
    }

private:
    static tb::UInt16 Button(QMouseEvent* e) {
        switch (e->button()) {
        case Qt::RightButton:
            return tb::kEventMouseButtonSecondary;
        case Qt::MiddleButton:
            return tb::kEventMouseButtonTertiary;
        default:
            return tb::kEventMouseButtonPrimary;
        }
    }
    tb::WindowRef window_;
};

} // namespace

// Keys for the model: every key the peers do not take for themselves.
void SendKeyToModel(QKeyEvent* e) {
    char16_t text = e->text().isEmpty() ? 0 : char16_t(e->text().at(0).unicode());
    // With Ctrl held X11 gives the key a control character as its text ("\x0e" for N); a menu
    // key is matched by the character on the key.
    bool control = e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    if (control && e->key() >= Qt::Key_Space && e->key() <= Qt::Key_AsciiTilde) {
        text = char16_t(e->key());
        if (text >= u'A' && text <= u'Z' && !(e->modifiers() & Qt::ShiftModifier))
            text = char16_t(text + (u'a' - u'A'));
    }
    MacKey key = MacKeyFromQt(e->key(), text);
    if (key.keyCode == 0xFFFF && key.charCode == 0)
        return;
    tb::input::KeyPress(key.keyCode == 0xFFFF ? 0 : key.keyCode, key.charCode,
                        MacModifiersFromQt(uint32_t(e->modifiers())));
}

namespace {

// The top-level widget of a window: an optional menu bar above the content.
class WindowWidget : public QWidget {
public:
    explicit WindowWidget(tb::WindowRef w) : window_(w) {
        content = new ContentWidget(w, this);
        setAcceptDrops(true);
        // F10 opens the bar's first menu, wherever the focus is in the window.
        auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
        QObject::connect(f10, &QShortcut::activated, this, [this] { OpenFirstMenu(); });
    }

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
    tb::Region shownShape;
    int shownShapeBar = 0;
    QPointer<QWindow> shapedWindow;

    // Asked of the bar's own state, not of isVisible(): a bar set before the window is shown is
    // not visible yet but takes its place all the same.
    int BarHeight() const { return bar && !bar->isHidden() ? bar->sizeHint().height() : 0; }

    void OpenFirstMenu() {
        if (!bar || bar->isHidden())
            return;
        for (QAction* action : bar->actions()) {
            if (action->isVisible() && action->isEnabled()) {
                bar->setActiveAction(action);
                return;
            }
        }
    }

    // The bar above, the content below it, in the widget's current size.
    void Layout() {
        int barHeight = BarHeight();
        if (bar)
            bar->setGeometry(0, 0, width(), barHeight);
        content->setGeometry(0, barHeight, width(), std::max(0, height() - barHeight));
    }

protected:
    // The frame's close button, a desktop closing every window or QWidget::close(): the model
    // decides, and the window closes only when the model closed (or hid) it.
    void closeEvent(QCloseEvent* e) override { e->setAccepted(tb::input::CloseRequest(window_)); }
    // Only the user's moves and resizes go to the model; the platform's echo of a geometry the
    // model set itself matches the model already. Origin and size go together: a window manager
    // maximizing or restoring changes both, and a model holding one of them alone would be
    // mirrored back as a geometry of the window's own, which ends the maximized state.
    void moveEvent(QMoveEvent* e) override {
        if (!mirroring && e->spontaneous())
            ReportGeometry();
    }
    void resizeEvent(QResizeEvent* e) override {
        Layout();
        if (!mirroring && e->spontaneous())
            ReportGeometry();
    }
    void ReportGeometry() {
        QPoint origin = content->mapToGlobal(QPoint(0, 0));
        tb::Rect now = Content(window_);
        tb::Rect seen = tb::MakeRect(origin.x(), origin.y(), width(), height() - BarHeight());
        if (seen == now)
            return;
        tb::input::PlaceWindowAt(window_, seen);
    }
    void keyPressEvent(QKeyEvent* e) override { SendKeyToModel(e); }
    // A window coming on screen asks its owner to draw its content, as a window server does.
    void showEvent(QShowEvent* e) override {
        QWidget::showEvent(e);
        if (tb::IsValidWindowPtr(window_))
            tb::InvalWindowRect(window_, tb::MakeRect(0, 0, content->width(), content->height()));
    }

public:
    // The window the desktop made active is the model's active window too: the keys, menu keys
    // and Tab that follow belong to it.
    void ClaimModelActivation() {
        if (tb::IsValidWindowPtr(window_) && tb::ActiveNonFloatingWindow() != window_)
            tb::input::ActivateWindow(window_);
    }

protected:
    void changeEvent(QEvent* e) override {
        QWidget::changeEvent(e);
        if (e->type() == QEvent::ActivationChange && isActiveWindow())
            ClaimModelActivation();
    }
    void dragEnterEvent(QDragEnterEvent* e) override {
        if (SendDrag(tb::kEventDragEnter, e->mimeData(), e->position(), true))
            e->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* e) override {
        if (SendDrag(tb::kEventDragInWindow, e->mimeData(), e->position(), true))
            e->acceptProposedAction();
    }
    void dropEvent(QDropEvent* e) override {
        if (SendDrag(tb::kEventDragReceive, e->mimeData(), e->position(), false))
            e->acceptProposedAction();
    }

private:
    // Enter and move are asked now (their answer decides the cursor); the drop is queued.
    bool SendDrag(tb::EventKind kind, const QMimeData* mime, const QPointF& local, bool now) {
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
};

QMenu* BuildMenu(tb::MenuRef m, QWidget* parent, bool popUp, tb::SInt32* chosen);

// The text of the first item of the current menus that sends the command.
std::string MenuTextOfCommand(tb::MenuCommand command) {
    std::vector<tb::MenuRef> menus{tb::GetApplicationMenu()};
    for (tb::MenuRef m : tb::GetCurrentMenuBarMenus())
        menus.push_back(m);
    for (tb::MenuRef m : menus) {
        tb::MenuRef holder;
        tb::MenuItemIndex index = 0;
        if (!m || tb::GetIndMenuItemWithCommandID(m, command, 1, &holder, &index) != tb::noErr)
            continue;
        std::string text;
        tb::GetMenuItemText(holder, index, &text);
        return text;
    }
    return {};
}

// A control's help tag; a button without title or help tag (a toolbar's icon) is named by the
// menu item that gives the same command.
QString ToolTipOf(tb::ControlRef c) {
    std::string help = tb::GetControlHelpText(c);
    tb::MenuCommand command = 0;
    std::string title;
    tb::CopyControlTitle(c, &title);
    tb::ControlKind kind = tb::GetControlKind(c);
    bool button = kind == tb::ControlKind::PushButton || kind == tb::ControlKind::RadioButton ||
                  kind == tb::ControlKind::BevelButton;
    if (help.empty() && title.empty() && button &&
        tb::GetControlCommandID(c, &command) == tb::noErr && command)
        help = MenuTextOfCommand(command);
    return QString::fromStdString(help);
}

// A menu or item text shown as it stands: Qt would take "&" for a mnemonic and a tab for the
// start of the key column.
QString MenuText(const std::string& text) {
    QString shown = QString::fromStdString(text);
    shown.replace(QLatin1Char('&'), QLatin1String("&&"));
    shown.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return shown;
}

// The menu keys of one menu (or of the bar): each text gets its letter by the rule of every
// Alt+letter here (WithMnemonic), among the letters no earlier text of the same menu took, so
// Alt+letter on the bar and a letter in an open menu pick it.
class Mnemonics {
public:
    QString Mark(const std::string& text) {
        // A tab would start the key column.
        return WithMnemonic(
            QString::fromStdString(text).replace(QLatin1Char('\t'), QLatin1Char(' ')), taken_);
    }

private:
    QString taken_;
};

void FillMenu(QMenu* menu, tb::MenuRef m, bool popUp, tb::SInt32* chosen) {
    Mnemonics keys;
    tb::UInt16 count = tb::CountMenuItems(m);
    for (tb::MenuItemIndex i = 1; i <= count; ++i) {
        tb::MenuItemAttributes attrs = 0;
        tb::GetMenuItemAttributes(m, i, &attrs);
        if (attrs & tb::kMenuItemAttrSeparator) {
            menu->addSeparator();
            continue;
        }
        std::string text;
        tb::GetMenuItemText(m, i, &text);
        tb::MenuRef sub;
        if (tb::GetMenuItemHierarchicalMenu(m, i, &sub) == tb::noErr && sub) {
            QMenu* child = BuildMenu(sub, menu, popUp, chosen);
            child->setTitle(keys.Mark(text));
            menu->addMenu(child);
            continue;
        }
        QAction* action = menu->addAction(keys.Mark(text));
        action->setEnabled(tb::IsMenuItemEnabled(m, i));
        char16_t mark = 0;
        tb::GetItemMark(m, i, &mark);
        if (mark) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        tb::MenuCommand command = 0;
        tb::GetMenuItemCommandID(m, i, &command);
        if (popUp) {
            tb::SInt32 choice = (tb::SInt32(tb::GetMenuID(m)) << 16) | i;
            QObject::connect(action, &QAction::triggered, [chosen, choice] { *chosen = choice; });
            continue;
        }
        tb::UInt16 key = 0;
        if (tb::GetMenuItemCommandKey(m, i, false, &key) == tb::noErr && key) {
            uint8_t mods = 0;
            tb::GetMenuItemModifiers(m, i, &mods);
            QString sequence = (mods & tb::kMenuNoCommandModifier) ? "" : "Ctrl+";
            if (mods & tb::kMenuShiftModifier)
                sequence += "Shift+";
            if (mods & tb::kMenuOptionModifier)
                sequence += "Alt+";
            sequence += QChar(key);
            // Keys reach the model as key events, which pick the item; the text only shows it.
            action->setText(action->text() + "\t" + sequence);
        }
        if (command)
            QObject::connect(action, &QAction::triggered,
                             [command] { tb::input::PickMenuCommand(command); });
    }
}

QMenu* BuildMenu(tb::MenuRef m, QWidget* parent, bool popUp, tb::SInt32* chosen) {
    auto* menu = new QMenu(MenuText(tb::GetMenuTitle(m)), parent);
    FillMenu(menu, m, popUp, chosen);
    return menu;
}

// A quit asked of the application (QApplication::quit, the desktop ending the program) goes to
// the model as its 'quit' command; the model's answer is the event's. Qt never closes the windows
// itself: the program ends when its loop does.
class QuitFilter : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched != QCoreApplication::instance() || e->type() != QEvent::Quit)
            return false;
        e->setAccepted(tb::input::QuitRequest());
        return true;
    }
};

// Keys and presses belong to the window the desktop shows active. The model may hold another
// window active meanwhile (the program brought one forward, which raises it without activating
// it): it is told first, so the input reaches the window the person is typing into.
class InputWindowFilter : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::MouseButtonPress)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        auto* top = widget ? dynamic_cast<WindowWidget*>(widget->window()) : nullptr;
        if (top && top->isActiveWindow())
            top->ClaimModelActivation();
        return false;
    }
};

class Presenter final : public tb::Backend {
public:
    Presenter() {
        clock_.start();
        QCoreApplication::instance()->installEventFilter(&quitFilter_);
        QCoreApplication::instance()->installEventFilter(&inputWindowFilter_);
    }
    ~Presenter() override {
        if (QCoreApplication* app = QCoreApplication::instance()) {
            app->removeEventFilter(&inputWindowFilter_);
            app->removeEventFilter(&quitFilter_);
        }
        for (auto& [id, peer] : windows_)
            delete peer.data();
    }

    // ---- Backend ----
    double Now() override { return double(clock_.nsecsElapsed()) / 1e9; }

    void WaitForInput(double timeoutSeconds) override {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTimer timer;
        if (timeoutSeconds >= 0) {
            timer.setSingleShot(true);
            timer.start(int(std::min(timeoutSeconds * 1000.0, 3600000.0)) + 1);
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    void Wake() override {
        // A queued call posted through Qt's event queue: safe from any thread.
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app, [] {}, Qt::QueuedConnection);
    }

    tb::Rect MainScreenBounds() override {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen)
            return tb::MakeRect(0, 0, 1024, 768);
        QRect g = screen->geometry();
        return tb::MakeRect(g.x(), g.y(), g.width(), g.height());
    }

    // A window manager's frame as most draw it: a title bar above, a thin border round the rest.
    tb::FrameMetrics FrameFor(tb::WindowClass cls, tb::WindowAttributes attributes) override {
        tb::FrameMetrics f;
        if (HasTitleBar(cls, attributes)) {
            f.top = 22;
            f.left = f.right = f.bottom = 1;
        }
        return f;
    }

    void WindowChanged(tb::WindowRef w, tb::WindowChange what) override {
        if (what == tb::WindowChange::Created) {
            CreateWindowPeer(w);
            return;
        }
        if (what == tb::WindowChange::Disposed) {
            DisposeWindowPeer(w);
            return;
        }
        if (what == tb::WindowChange::Modality)
            return;
        MirrorWindow(w);
        if (what == tb::WindowChange::Activation)
            ActivatePeer(w);
    }

    void ControlChanged(tb::ControlRef c, tb::ControlChange what) override {
        switch (what) {
        case tb::ControlChange::Created:
            CreateControlPeer(c);
            break;
        case tb::ControlChange::Disposed:
            if (QWidget* widget = ControlWidget(c)) {
                widget->hide();
                widget->deleteLater();
            }
            controls_.erase(c.Id());
            break;
        case tb::ControlChange::Embedding:
            Reparent(c);
            MirrorControl(c);
            break;
        default:
            MirrorControl(c);
            break;
        }
    }

    void MenuChanged(tb::MenuRef) override { RebuildMenuBars(); }
    void MenuBarChanged() override { RebuildMenuBars(); }

    void PortChanged(tb::WindowRef w, const tb::Rect& r) override {
        if (WindowWidget* peer = Peer(w))
            peer->content->update(r.left, r.top, r.Width(), r.Height());
    }

    tb::SInt32 PopUpMenu(tb::MenuRef m, tb::Point where, tb::MenuItemIndex) override {
        tb::SInt32 chosen = 0;
        std::unique_ptr<QMenu> menu(BuildMenu(m, nullptr, true, &chosen));
        menu->exec(QPoint(where.h, where.v));
        return chosen;
    }

    void CursorChanged() override {
        Qt::CursorShape shape = Qt::ArrowCursor;
        switch (tb::GetThemeCursor()) {
        case tb::kThemeIBeamCursor:
            shape = Qt::IBeamCursor;
            break;
        case tb::kThemeWatchCursor:
            shape = Qt::WaitCursor;
            break;
        case tb::kThemeCopyArrowCursor:
            shape = Qt::DragCopyCursor;
            break;
        case tb::kThemeAliasArrowCursor:
            shape = Qt::DragLinkCursor;
            break;
        case tb::kThemeResizeLeftRightCursor:
            shape = Qt::SplitHCursor;
            break;
        case tb::kThemeResizeUpDownCursor:
            shape = Qt::SplitVCursor;
            break;
        default:
            break;
        }
        if (tb::IsPointerHidden())
            shape = Qt::BlankCursor;
        if (cursorOverridden_)
            QGuiApplication::restoreOverrideCursor();
        cursorOverridden_ = shape != Qt::ArrowCursor;
        if (cursorOverridden_)
            QGuiApplication::setOverrideCursor(QCursor(shape));
    }

    // The only system furniture here is the menu bar of each window.
    void SystemUIModeChanged() override { RebuildMenuBars(); }

    void BeginWindowDrag(tb::WindowRef w, tb::Point) override {
        if (WindowWidget* peer = Peer(w); peer && peer->windowHandle())
            peer->windowHandle()->startSystemMove();
    }

    // ---- Peers ----
    WindowWidget* Peer(tb::WindowRef w) {
        auto it = windows_.find(w.Id());
        return it == windows_.end() ? nullptr : it->second.data();
    }

    QWidget* ControlWidget(tb::ControlRef c) {
        auto it = controls_.find(c.Id());
        return it == controls_.end() ? nullptr : it->second.data();
    }

    void SyncAll() {
        for (tb::WindowRef w : tb::GetWindowList()) {
            CreateWindowPeer(w);
            tb::ControlRef root;
            if (tb::GetRootControl(w, &root) == tb::noErr)
                SyncTree(root);
            MirrorWindow(w);
        }
        RebuildMenuBars();
    }

private:
    static bool HasTitleBar(tb::WindowClass cls, tb::WindowAttributes attributes) {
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

    void SyncTree(tb::ControlRef parent) {
        tb::UInt16 count = 0;
        tb::CountSubControls(parent, &count);
        for (tb::UInt16 i = 1; i <= count; ++i) {
            tb::ControlRef child;
            if (tb::GetIndexedSubControl(parent, i, &child) != tb::noErr)
                continue;
            CreateControlPeer(child);
            SyncTree(child);
        }
    }

    void CreateWindowPeer(tb::WindowRef w) {
        if (Peer(w))
            return;
        auto* peer = new WindowWidget(w);
        windows_[w.Id()] = peer;
        MirrorWindow(w);
        RebuildMenuBar(peer);
    }

    // The program made the window active: the desktop is asked to give it the keyboard too.
    void ActivatePeer(tb::WindowRef w) {
        WindowWidget* peer = Peer(w);
        if (peer && peer->isVisible() && !peer->isActiveWindow() && tb::IsWindowActive(w))
            peer->activateWindow();
    }

    void DisposeWindowPeer(tb::WindowRef w) {
        auto it = windows_.find(w.Id());
        if (it == windows_.end())
            return;
        if (QWidget* peer = it->second.data()) {
            peer->hide();
            peer->deleteLater();
        }
        windows_.erase(it);
    }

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
        return (attrs & tb::kWindowNoTitleBarAttribute) && Content(w) == MainScreenBounds();
    }

    void MirrorWindow(tb::WindowRef w) {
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

        tb::Rect r = Content(w);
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

    // The mask is made again only when the shape, the bar above it or the native window changed:
    // a mask of many rectangles is costly to set. It goes to the native window, which the window
    // system clips; as a widget mask, Qt would also clip every paint to it, rectangle by
    // rectangle.
    static void MirrorShape(WindowWidget* peer, tb::WindowRef w, int bar) {
        tb::Region shape;
        tb::GetWindowShape(w, &shape);
        if (shape == peer->shownShape && bar == peer->shownShapeBar &&
            peer->windowHandle() == peer->shapedWindow)
            return;
        peer->shownShape = shape;
        peer->shownShapeBar = bar;
        if (shape.IsEmpty()) {
            if (QWindow* window = peer->windowHandle())
                window->setMask(QRegion());
            peer->shapedWindow = peer->windowHandle();
            return;
        }
        // The native window takes its mask before it is first shown.
        peer->winId();
        const tb::Region shown = ShapeForServer(shape);
        // The banded rectangles are in the order and form QRegion keeps.
        std::vector<QRect> parts;
        parts.reserve(shown.Rects().size());
        for (const tb::Rect& part : shown.Rects())
            parts.emplace_back(part.left, part.top + bar, part.Width(), part.Height());
        QRegion mask;
        mask.setRects(parts.data(), int(parts.size()));
        peer->windowHandle()->setMask(mask);
        peer->shapedWindow = peer->windowHandle();
    }

    // On an X server, a shape of more rectangles than the budget is coarsened (see X11Shape.h).
    static tb::Region ShapeForServer(const tb::Region& shape) {
        auto* native = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!native || !native->connection())
            return shape;
        return x11::CoarsenShape(shape, x11::ShapeRectangleBudget(native->connection()));
    }

    void RebuildMenuBars() {
        for (auto& [id, peer] : windows_) {
            if (peer)
                RebuildMenuBar(peer.data());
        }
        // Help tags taken from menu items follow the menus.
        for (auto& [id, widget] : controls_) {
            tb::ControlRef c(id);
            if (widget && tb::IsValidControlHandle(c))
                widget->setToolTip(ToolTipOf(c));
        }
    }

    // The menu bar shows in each document window: Linux has no global bar.
    void RebuildMenuBar(WindowWidget* peer) {
        tb::WindowClass cls = 0;
        tb::GetWindowClass(peer->window_, &cls);
        std::vector<tb::MenuRef> menus = tb::GetCurrentMenuBarMenus();
        tb::SystemUIMode mode = tb::kUIModeNormal;
        tb::GetSystemUIMode(&mode, nullptr);
        bool wanted = cls == tb::kDocumentWindowClass && tb::IsMenuBarVisible() && !menus.empty() &&
                      mode != tb::kUIModeAllHidden;
        delete peer->bar;
        peer->bar = nullptr;
        if (wanted) {
            peer->bar = new QMenuBar(peer);
            peer->bar->setNativeMenuBar(false);
            Mnemonics keys;
            auto add = [&](tb::MenuRef m) {
                QMenu* menu = BuildMenu(m, peer->bar, false, nullptr);
                menu->setTitle(keys.Mark(tb::GetMenuTitle(m)));
                peer->bar->addMenu(menu);
            };
            if (tb::MenuRef app = tb::GetApplicationMenu())
                add(app);
            for (tb::MenuRef m : menus)
                add(m);
            peer->bar->show();
        }
        MirrorWindow(peer->window_);
    }

    QWidget* ParentWidgetOf(tb::ControlRef c, tb::Rect* origin) {
        *origin = tb::Rect{};
        tb::ControlRef super;
        tb::ControlRef root;
        tb::WindowRef w = tb::GetControlOwner(c);
        tb::GetRootControl(w, &root);
        if (tb::GetSuperControl(c, &super) == tb::noErr && super && super != root) {
            if (QWidget* widget = ControlWidget(super)) {
                tb::GetControlBounds(super, origin);
                return widget;
            }
        }
        WindowWidget* peer = Peer(w);
        return peer ? peer->content : nullptr;
    }

    void CreateControlPeer(tb::ControlRef c) {
        if (ControlWidget(c))
            return;
        tb::Rect origin;
        QWidget* parent = ParentWidgetOf(c, &origin);
        if (!parent)
            return;
        QWidget* widget = MakeControlPeer(c, parent);
        controls_[c.Id()] = widget;
        MirrorControl(c);
        // The model announces a control before its creator has set all of its state (a range,
        // for one): look again once the creating call has returned.
        QTimer::singleShot(0, widget, [this, c] { MirrorControl(c); });
    }

    void Reparent(tb::ControlRef c) {
        QWidget* widget = ControlWidget(c);
        if (!widget)
            return CreateControlPeer(c);
        tb::Rect origin;
        QWidget* parent = ParentWidgetOf(c, &origin);
        if (parent && widget->parentWidget() != parent)
            widget->setParent(parent);
    }

public:
    void MirrorControl(tb::ControlRef c) {
        QWidget* widget = ControlWidget(c);
        if (!widget || !tb::IsValidControlHandle(c))
            return;
        QSignalBlocker block(widget);
        tb::Rect origin;
        ParentWidgetOf(c, &origin);
        tb::Rect r;
        tb::GetControlBounds(c, &r);
        widget->setGeometry(r.left - origin.left, r.top - origin.top, r.Width(), r.Height());
        widget->setEnabled(tb::IsControlActive(c) && tb::IsControlEnabled(c));
        widget->setToolTip(ToolTipOf(c));
        if (HasControlFont(c) && widget->parentWidget())
            widget->setFont(ControlFont(c, widget->parentWidget()->font()));
        if (auto* peer = dynamic_cast<QtPeer*>(widget))
            peer->Mirror(c);
        // The control's own visibility: Qt hides the children of a hidden container itself, and
        // shows them again with it.
        widget->setVisible(tb::IsControlLatentlyVisible(c));
        widget->update();
    }

private:
    QElapsedTimer clock_;
    QuitFilter quitFilter_;
    InputWindowFilter inputWindowFilter_;
    std::map<uint64_t, QPointer<WindowWidget>> windows_;
    std::unordered_map<uint64_t, QPointer<QWidget>> controls_;
    bool cursorOverridden_ = false;
};

// Created when the program has no application object of its own; lives until the process ends.
QApplication* g_ownApplication = nullptr;

// Qt ends the process when its platform cannot start (no display to connect to, no such platform
// plugin), so the start is tried first in a child process, which reports the reason on stderr.
bool PlatformStarts(int argc, char** argv) {
    pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        // The platform's own account of the failure (several lines, ending in an abort) stays
        // out of the program's output: the program says in one line that there is no display.
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0)
            dup2(null, STDERR_FILENO);
        QGuiApplication probe(argc, argv);
        _exit(0);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The platforms that draw into memory need no display, so their start cannot fail that way and
// the probe (a second start of the platform, in a child) is spared.
bool PlatformAlwaysStarts() {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    return platform == "offscreen" || platform == "minimal";
}

} // namespace

bool StartQtBackend(int& argc, char** argv) {
    if (g_presenter)
        return true;
    if (!QApplication::instance()) {
        if (!qEnvironmentVariableIsSet("DISPLAY") &&
            !qEnvironmentVariableIsSet("WAYLAND_DISPLAY") &&
            !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            return false;
        if (!PlatformAlwaysStarts() && !PlatformStarts(argc, argv))
            return false;
        g_ownApplication = new QApplication(argc, argv);
    }
    // Qt adopts the user's locale; the framework formats and parses numbers (documents, edit
    // fields) the classic way, as the original system's C library did.
    setlocale(LC_NUMERIC, "C");
    // Closing the last window does not end the program: the model decides when it quits.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    g_presenter = new Presenter;
    tb::SetBackend(g_presenter);
    InstallQtServices();
    InstallQtFonts();
    InstallQtPointer();
    InstallQtAudio();
    g_presenter->SyncAll();
    return true;
}

void StopQtBackend() {
    if (!g_presenter)
        return;
    UninstallQtServices();
    UninstallQtFonts();
    UninstallQtPointer();
    UninstallQtAudio();
    tb::SetBackend(nullptr);
    delete g_presenter;
    g_presenter = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool IsQtBackendRunning() {
    return g_presenter != nullptr;
}

uint64_t NativeWindowId(tb::WindowRef w) {
    QWidget* peer = WindowPeer(w);
    return peer ? uint64_t(peer->winId()) : 0;
}

QWidget* WindowPeer(tb::WindowRef w) {
    return g_presenter ? g_presenter->Peer(w) : nullptr;
}

QWidget* ContentPeer(tb::WindowRef w) {
    WindowWidget* peer = g_presenter ? g_presenter->Peer(w) : nullptr;
    return peer ? peer->content : nullptr;
}

QWidget* ControlPeer(tb::ControlRef c) {
    if (!g_presenter)
        return nullptr;
    tb::ControlRef root;
    if (tb::GetRootControl(tb::GetControlOwner(c), &root) == tb::noErr && root == c)
        return ContentPeer(tb::GetControlOwner(c));
    return g_presenter->ControlWidget(c);
}

void MirrorControlNow(tb::ControlRef c) {
    if (g_presenter)
        g_presenter->MirrorControl(c);
}

QImage PortImage(tb::WindowRef w) {
    return ImageOfPort(tb::GetWindowPort(w));
}

} // namespace zr::qt
