#pragma once

// Input from Qt that belongs to no one widget, fed to the model (platform/toolbox/Input.h). The
// keys every widget passes on go through SendKeyToModel (peers/QtPeer.h).

#include <QObject>

namespace zr::qt {

// A quit asked of the application (QApplication::quit, the desktop ending the program) goes to
// the model as its 'quit' command; the model's answer is the event's. Qt never closes the windows
// itself: the program ends when its loop does.
class QuitFilter : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
};

// Keys and presses belong to the window the desktop shows active. The model may hold another
// window active meanwhile (the program brought one forward, which raises it without activating
// it): it is told first, so the input reaches the window the person is typing into.
class InputWindowFilter : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
};

} // namespace zr::qt
