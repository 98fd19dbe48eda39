#pragma once

// Bounded waits for the Qt tests: a test waits for what it needs (a window exposed and active, a
// widget given the focus, the model caught up) instead of assuming it after a fixed number of
// event rounds, so a loaded machine cannot fail it by timing.

#include "platform/toolbox/EventLoop.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <QWidget>

#include <functional>

namespace zr::qt {

// Runs Qt's events and the model's until the condition holds; false after `ms` without it.
inline bool WaitUntil(const std::function<bool()>& condition, int ms = 5000) {
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents();
        tb::RunPendingEvents();
        QTest::qWait(5);
    }
    return true;
}

// The window shown on screen and holding the keyboard: where typed keys go.
inline bool WaitForActiveWindow(QWidget* top) {
    if (!top || !QTest::qWaitForWindowExposed(top))
        return false;
    top->activateWindow();
    return QTest::qWaitForWindowActive(top);
}

} // namespace zr::qt
