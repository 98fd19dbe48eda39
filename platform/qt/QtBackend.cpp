#include "platform/qt/QtBackend.h"

#include "platform/qt/QtControlPeers.h"
#include "platform/qt/QtFonts.h"
#include "platform/qt/QtInput.h"
#include "platform/qt/QtMenus.h"
#include "platform/qt/QtPeers.h"
#include "platform/qt/QtPointer.h"
#include "platform/qt/QtPortPicture.h"
#include "platform/qt/QtServices.h"
#include "platform/qt/QtStyle.h"
#include "platform/qt/QtWindowPeers.h"
#include "platform/qt/QtWindowWidget.h"
#include "platform/qt/X11Display.h"
#include "platform/qt/X11Frames.h"
#include "platform/qt/peers/QtPeer.h"
#include "platform/toolbox/Backend.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/Menus.h"
#include "platform/toolbox/QuickDraw.h"
#include "platform/toolbox/Windows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLibrary>
#include <QLibraryInfo>
#include <QTimer>
#include <QWindow>
#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <fcntl.h>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

namespace zr::qt {

namespace {

// The frame the X11 window manager says it draws round a titled window of that kind; elsewhere,
// or when it does not say, a frame as most draw it: a title bar above, a thin border round the
// rest.
tb::FrameMetrics ManagerFrame(bool resizable) {
    tb::FrameMetrics frame{22, 1, 1, 1};
    if (!qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        return frame;
    int screen = 0;
    const X11Connection connection = ConnectX11("", &screen);
    const auto extents =
        AskX11FrameExtents(connection.get(), screen, resizable, std::chrono::seconds(1));
    if (!extents)
        return frame;
    frame.top = int16_t(extents->top);
    frame.left = int16_t(extents->left);
    frame.bottom = int16_t(extents->bottom);
    frame.right = int16_t(extents->right);
    return frame;
}

// The backend the toolbox model talks to: a facade over the window peers, the control peers, the
// menus, the cursor and the input filters, each of which keeps its own job.
class Presenter final : public tb::Backend {
public:
    Presenter() {
        clock_.start();
        barsTimer_.setSingleShot(true);
        QObject::connect(&barsTimer_, &QTimer::timeout, [this] { RebuildMenuBarsNow(); });
        QCoreApplication::instance()->installEventFilter(&quitFilter_);
        QCoreApplication::instance()->installEventFilter(&inputWindowFilter_);
    }
    ~Presenter() override {
        if (QCoreApplication* app = QCoreApplication::instance()) {
            app->removeEventFilter(&inputWindowFilter_);
            app->removeEventFilter(&quitFilter_);
        }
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

    tb::Rect MainScreenBounds() override { return PrimaryScreenBounds(); }

    // The window manager's frame, asked once for each kind of titled window.
    tb::FrameMetrics FrameFor(tb::WindowClass cls, tb::WindowAttributes attributes) override {
        if (!HasTitleBar(cls, attributes))
            return {};
        const bool resizable = (attributes & tb::kWindowResizableAttribute) != 0;
        std::optional<tb::FrameMetrics>& known = frames_[resizable ? 1 : 0];
        if (!known)
            known = ManagerFrame(resizable);
        return *known;
    }

    void WindowChanged(tb::WindowRef w, tb::WindowChange what) override {
        if (what == tb::WindowChange::Created) {
            CreateWindowPeer(w);
            return;
        }
        if (what == tb::WindowChange::Disposed) {
            windows_.Dispose(w);
            return;
        }
        if (what == tb::WindowChange::Modality)
            return;
        // A window shows with its bar and its controls as they stand now.
        if (what == tb::WindowChange::Visibility && tb::IsWindowVisible(w)) {
            if (barsTimer_.isActive())
                RebuildMenuBarsNow();
            controls_.MirrorPending();
        }
        windows_.Mirror(w);
        if (what == tb::WindowChange::Activation)
            windows_.Activate(w);
    }

    void ControlChanged(tb::ControlRef c, tb::ControlChange what) override {
        switch (what) {
        case tb::ControlChange::Created:
            controls_.Create(c);
            break;
        case tb::ControlChange::Disposed:
            controls_.Dispose(c);
            break;
        case tb::ControlChange::Embedding:
            controls_.Reparent(c);
            controls_.Mirror(c);
            break;
        default:
            controls_.MirrorLater(c);
            break;
        }
    }

    // A pop-up button's menu shows in its own widget, mirrored with the control: only a change
    // to a menu the bars show builds them again.
    void MenuChanged(tb::MenuRef m) override {
        if (tb::IsMenuInMenuBar(m))
            RebuildMenuBars();
    }
    void MenuBarChanged() override { RebuildMenuBars(); }

    void PortChanged(tb::WindowRef w, const tb::Rect& r) override {
        if (WindowWidget* peer = windows_.Peer(w))
            peer->content->update(r.left, r.top, r.Width(), r.Height());
    }

    tb::SInt32 PopUpMenu(tb::MenuRef m, tb::Point where, tb::MenuItemIndex) override {
        return qt::PopUpMenu(m, where);
    }

    void CursorChanged() override { cursor_.Show(); }

    // The only system furniture here is the menu bar of each window.
    void SystemUIModeChanged() override { RebuildMenuBars(); }

    void BeginWindowDrag(tb::WindowRef w, tb::Point) override {
        if (WindowWidget* peer = windows_.Peer(w); peer && peer->windowHandle())
            peer->windowHandle()->startSystemMove();
    }

    // ---- Peers ----
    // Handed out as the model's controls stand now.
    WindowWidget* Peer(tb::WindowRef w) {
        controls_.MirrorPending();
        return windows_.Peer(w);
    }
    QWidget* ControlWidget(tb::ControlRef c) {
        controls_.MirrorPending();
        return controls_.Widget(c);
    }
    void MirrorControl(tb::ControlRef c) { controls_.Mirror(c); }

    void SyncAll() {
        for (tb::WindowRef w : tb::GetWindowList()) {
            CreateWindowPeer(w);
            tb::ControlRef root;
            if (tb::GetRootControl(w, &root) == tb::noErr)
                controls_.CreateTree(root);
            windows_.Mirror(w);
        }
        RebuildMenuBarsNow();
    }

private:
    void CreateWindowPeer(tb::WindowRef w) {
        if (windows_.Create(w))
            RebuildMenuBars();
    }

    // The bar's height is part of the window's geometry: the window is mirrored again with it.
    void RebuildMenuBarOf(WindowWidget* peer) {
        RebuildMenuBar(peer);
        windows_.Mirror(peer->window_);
    }

    // A program changes its menus a few at a time (a new window, then its recent files): the
    // bars are built once the changes are done, when the event loop next runs or a window is
    // about to show, whichever comes first. Sizing the first bar loads the fonts.
    void RebuildMenuBars() {
        if (!barsTimer_.isActive())
            barsTimer_.start(0);
    }

    void RebuildMenuBarsNow() {
        barsTimer_.stop();
        for (WindowWidget* peer : windows_.All())
            RebuildMenuBarOf(peer);
        controls_.RefreshToolTips();
    }

    QElapsedTimer clock_;
    QTimer barsTimer_;
    QuitFilter quitFilter_;
    InputWindowFilter inputWindowFilter_;
    WindowPeers windows_;
    ControlPeers controls_{windows_};
    ModelCursor cursor_;
    // Of a fixed-size and of a resizable titled window.
    std::array<std::optional<tb::FrameMetrics>, 2> frames_;
};

Presenter* g_presenter = nullptr;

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

// Whether Qt will start its xcb platform from its own plugin folder on $DISPLAY: named so, or
// left to Qt's default outside a Wayland session; arguments or variables that choose another
// platform, display or plugin folder leave the answer to the probe.
bool StartsXcbFromEnvironment(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg = QByteArray(argv[i]).replace("--", "-");
        if (arg == "-platform" || arg == "-display" || arg == "-platformpluginpath")
            return false;
    }
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM_PLUGIN_PATH") ||
        qEnvironmentVariableIsSet("QT_PLUGIN_PATH"))
        return false;
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return qgetenv("QT_QPA_PLATFORM") == "xcb";
    return !qEnvironmentVariableIsSet("WAYLAND_DISPLAY") &&
           qgetenv("XDG_SESSION_TYPE") != "wayland";
}

// The xcb platform starts when its plugin loads and the display answers. Both are asked here
// directly, which costs one connection instead of a second start of the platform in a child; the
// plugin stays loaded for Qt. The connection is returned to be held until Qt has its own: an X
// server resets when its last client leaves, and Qt's connection would wait for the reset.
X11Connection DisplayForXcbPlatform(int argc, char** argv) {
    if (!StartsXcbFromEnvironment(argc, argv))
        return nullptr;
    QLibrary plugin(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                    QStringLiteral("/platforms/libqxcb.so"));
    if (!plugin.load())
        return nullptr;
    return ConnectX11("");
}

// Qt's application object, made once its platform is known to start: Qt would end the process.
QApplication* MakeApplication(int& argc, char** argv) {
    if (PlatformAlwaysStarts())
        return new QApplication(argc, argv);
    const X11Connection display = DisplayForXcbPlatform(argc, argv);
    if (!display && !PlatformStarts(argc, argv))
        return nullptr;
    return new QApplication(argc, argv);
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
        g_ownApplication = MakeApplication(argc, argv);
        if (!g_ownApplication)
            return false;
    }
    // Qt adopts the user's locale; the framework formats and parses numbers (documents, edit
    // fields) the classic way, as the original system's C library did.
    setlocale(LC_NUMERIC, "C");
    // Closing the last window does not end the program: the model decides when it quits.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    InstallQtStyle();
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
