/*
 * Backs the toolbox's desktop services with Qt: clipboard text, a call for the user's attention,
 * the primary screen's depth and, on X11 only, the list of other programs' windows.
 * InstallQtDesktopServices hands these functions to the toolbox, and UninstallQtDesktopServices
 * replaces each with an empty service, so the toolbox stops calling into Qt.
 */
#include "platform/qt/QtServices.h"
#include "platform/qt/X11Desktop.h"
#include "platform/toolbox/Desktop.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QScreen>
#include <QtGui/qguiapplication_platform.h>

namespace zr::qt {
namespace {

std::optional<std::string> ReadClipboard() {
    const QString text = QGuiApplication::clipboard()->text();
    // A null string means the clipboard holds no text at all and is reported as no value, not as
    // empty text.
    if (text.isNull()) {
        return std::nullopt;
    }
    return text.toStdString();
}

void WriteClipboard(const std::optional<std::string>& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // No value clears the clipboard, the counterpart of ReadClipboard's no value.
    if (!text) {
        clipboard->clear();
        return;
    }
    clipboard->setText(QString::fromUtf8(text->data(), qsizetype(text->size())));
}

void RequestAttention(bool requested) {
    if (!requested) {
        return; // the alert ends by itself once the user turns to the program
    }
    QWidget* window = QApplication::activeWindow();
    const auto windows = QApplication::topLevelWidgets();
    // With no active window, the first top-level widget is alerted so that the request still
    // shows.
    if (!window && !windows.isEmpty()) {
        window = windows.first();
    }
    if (window) {
        // A timeout of 0 keeps the alert until the window is activated.
        QApplication::alert(window, 0);
    }
}

int ScreenDepth() {
    QScreen* screen = QGuiApplication::primaryScreen();
    // 32 bits when Qt knows no primary screen.
    return screen ? screen->depth() : 32;
}

// Other programs' windows are known only on X11, where the window manager lists them; other
// platforms (Wayland, offscreen) keep the model's empty list.
void InstallDesktopWindows() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return;
    xcb_connection_t* connection = x11->connection();
    // The screen number is taken from the DISPLAY variable the connection was opened with.
    const int screen = X11ScreenOf(qEnvironmentVariable("DISPLAY").toStdString());
    tb::SetDesktopWindowsService(
        [connection, screen] { return ReadX11DesktopWindows(connection, screen); });
}

} // namespace

void InstallQtDesktopServices() {
    tb::SetClipboardService({&ReadClipboard, &WriteClipboard});
    tb::SetAttentionService(&RequestAttention);
    tb::SetScreenDepthService(&ScreenDepth);
    InstallDesktopWindows();
}

void UninstallQtDesktopServices() {
    tb::SetClipboardService({});
    tb::SetAttentionService(nullptr);
    tb::SetScreenDepthService(nullptr);
    tb::SetDesktopWindowsService(nullptr);
}

} // namespace zr::qt
