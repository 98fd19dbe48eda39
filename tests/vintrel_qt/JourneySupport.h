#pragma once

// What the journey test needs to drive the real program as a person does: a script of steps run
// from Qt's event loop while the program runs its own loops, each step waiting (bounded) for what
// it needs before it acts; and real input, sent to the program's top-level windows at the places
// of the widgets, so that Qt's own hit testing, focus and shortcuts decide who gets it.

#include "platform/qt/QtPeers.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/Windows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace zr::vintrel_qt_test {

namespace tb = zr::tb;

inline tb::OSType Code(const char* sig) {
    tb::OSType code = 0;
    for (int i = 0; i < 4; ++i)
        code = (code << 8) | uint8_t(sig[i]);
    return code;
}

// The model control with that code in any of the program's windows.
inline tb::ControlRef FindControl(const char* sig, int id) {
    for (tb::WindowRef w : tb::GetWindowList()) {
        tb::ControlRef c;
        if (tb::GetControlByID(w, tb::ControlID{Code(sig), id}, &c) == tb::noErr && c)
            return c;
    }
    return {};
}

inline QWidget* PeerOf(const char* sig, int id) {
    tb::ControlRef c = FindControl(sig, id);
    return c ? zr::qt::ControlPeer(c) : nullptr;
}

// Shown to a person: the widget and its window are on screen.
inline bool Shown(const QWidget* w) {
    return w && w->isVisible() && w->window()->isVisible() && !w->visibleRegion().isEmpty();
}

// The program's top-level window (a dialog too) whose title contains the text, shown.
inline QWidget* TopLevelTitled(const QString& title) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->windowTitle().contains(title))
            return w;
    }
    return nullptr;
}

inline bool IsActive(const QWidget* w) {
    return w && w->window()->windowHandle() && w->window()->isActiveWindow();
}

// A press and release at the point of the widget, sent to its top-level window, which (as the
// desktop does on a click) is made the active window first.
inline void ClickAt(QWidget* w, QPoint local = QPoint(-1, -1)) {
    if (!w) {
        ADD_FAILURE() << "no widget to click";
        return;
    }
    if (local == QPoint(-1, -1))
        local = w->rect().center();
    QWidget* top = w->window();
    if (!top->isActiveWindow())
        top->activateWindow();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, w->mapTo(top, local));
}

// The window made active as a person does by clicking its frame.
inline void Activate(QWidget* w) {
    if (w && !w->window()->isActiveWindow())
        w->window()->activateWindow();
}
// For a step's condition: asks for the window to be made active and answers whether it is.
inline bool MadeActive(QWidget* w) {
    Activate(w);
    return IsActive(w);
}

// Keys to the window that has the keyboard: an open menu, else the active window.
inline QWindow* KeyWindow() {
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup->windowHandle();
    return QGuiApplication::focusWindow();
}
inline void Key(Qt::Key key, Qt::KeyboardModifiers mods = {}) {
    if (QWindow* w = KeyWindow())
        QTest::keyClick(w, key, mods);
}
inline void Type(const QString& text) {
    for (QChar ch : text) {
        if (QWindow* w = KeyWindow())
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key(ch.toUpper().unicode()), QString(ch), {});
    }
}

// A button's title within its frame, any other control's text (a check box's box and title)
// within its bounds.
inline bool TextFits(QWidget* peer) {
    if (auto* push = qobject_cast<QPushButton*>(peer)) {
        const int margin = push->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, push);
        // The shown title: the letter's marker takes no room.
        const QString shown = QString(push->text()).replace(QRegularExpression("&(.)"), "\\1");
        return push->fontMetrics().horizontalAdvance(shown) + margin <= push->width();
    }
    return peer && peer->minimumSizeHint().width() <= peer->width();
}

inline QAbstractButton* ButtonNamed(QWidget* in, const QString& text) {
    if (!in)
        return nullptr;
    for (QAbstractButton* b : in->findChildren<QAbstractButton*>()) {
        if (b->isVisible() && b->text().remove('&') == text)
            return b;
    }
    return nullptr;
}

// The shown top-level windows, for a failure's message: title, class, active, modal.
inline std::string OnScreen() {
    std::string seen;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible())
            continue;
        seen += "[" + w->windowTitle().toStdString() + " " + w->metaObject()->className();
        if (w->isActiveWindow())
            seen += " active";
        if (w == QApplication::activeModalWidget())
            seen += " modal";
        if (w == QApplication::activePopupWidget())
            seen += " popup";
        seen += "] ";
    }
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        seen += "menu " + menu->title().toStdString() + ":";
        for (QAction* item : menu->actions())
            seen += " '" + item->text().toStdString() + (item->isEnabled() ? "'" : "' (off)");
        seen += "; ";
    }
    if (QWidget* focus = QApplication::focusWidget())
        seen += std::string("focus ") + focus->metaObject()->className() + " '" +
                focus->property("text").toString().toStdString() + "'";
    return seen;
}

// A script of steps run from a timer in whatever loop is running (the program's, a dialog's or a
// menu's). A step waits until it is ready, at most a bounded time, then acts. When a step never
// becomes ready the failure names it and the program is led to its end: open dialogs and menus
// are closed and the program is asked to quit, its questions answered without saving.
class Script {
public:
    using Ready = std::function<bool()>;
    using Act = std::function<void()>;

    Script() {
        timer_.setInterval(15);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    }

    Script& Step(std::string name, Ready ready, Act act) {
        steps_.push_back({std::move(name), std::move(ready), std::move(act)});
        return *this;
    }
    // The act's checks run once the condition holds.
    Script& Expect(
        std::string name, Ready ready, Act checks = [] {}) {
        return Step(std::move(name), std::move(ready), std::move(checks));
    }

    void Start() {
        clock_.start();
        timer_.start();
    }
    bool Done() const { return steps_.empty() && !failed_; }
    size_t Left() const { return steps_.size(); }

private:
    struct Entry {
        std::string name;
        Ready ready;
        Act act;
    };

    static constexpr qint64 kStepLimitMs = 20000;

    void Tick() {
        if (failed_)
            return LeadToTheEnd();
        if (steps_.empty())
            return timer_.stop();
        if (running_)
            return; // an act that runs a loop of its own (a menu) ticks here again
        Entry& step = steps_.front();
        if (!step.ready()) {
            if (clock_.elapsed() > kStepLimitMs) {
                ADD_FAILURE() << "the program never reached the step \"" << step.name
                              << "\"; on screen: " << OnScreen();
                failed_ = true;
                clock_.restart();
            }
            return;
        }
        Entry now = std::move(step);
        steps_.pop_front();
        running_ = true;
        now.act();
        running_ = false;
        clock_.restart();
    }

    // Dialogs and menus first, then the quit, every question answered "No" or closed; a program
    // that still runs after that is ended.
    void LeadToTheEnd() {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
            return;
        }
        if (QWidget* modal = QApplication::activeModalWidget()) {
            if (QAbstractButton* b = ButtonNamed(modal, "No"))
                b->click();
            else
                modal->close();
            return;
        }
        if (clock_.elapsed() > kStepLimitMs) {
            std::fflush(nullptr);
            _exit(1);
        }
        QCoreApplication::quit();
    }

    std::deque<Entry> steps_;
    QTimer timer_;
    QElapsedTimer clock_;
    bool failed_ = false;
    bool running_ = false;
};

} // namespace zr::vintrel_qt_test
