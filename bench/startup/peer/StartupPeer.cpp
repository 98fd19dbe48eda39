// The yardstick for a program's start: a minimal Qt program that quits once it has painted.
// `zr_startup_peer N` shows N windows of the projector's sample size, plain colour and no text,
// and logs each window's first paint as the stand-in plug-in logs its update (one "what":6 record
// a line, to $ZR_STANDIN_LOG). `zr_startup_peer --app` shows what every application shows: a main
// window with a File menu in its menu bar and a line of text, so it loads fonts as any program
// with a menu bar or a label does.

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

int gUnpainted = 0;

void LogPaint() {
    const char* log = std::getenv("ZR_STANDIN_LOG");
    if (!log) {
        return;
    }
    if (FILE* out = std::fopen(log, "a")) {
        std::fputs("{\"what\":6}\n", out);
        std::fclose(out);
    }
}

// Counts its first paint; the program quits once every window has painted.
template <class Base> class Painted : public Base {
protected:
    void paintEvent(QPaintEvent* event) override {
        Base::paintEvent(event);
        if (painted_) {
            return;
        }
        painted_ = true;
        LogPaint();
        if (--gUnpainted == 0) {
            QApplication::quit();
        }
    }

private:
    bool painted_ = false;
};

class Window : public Painted<QWidget> {
protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter(this).fillRect(rect(), QColor(0x33, 0x66, 0x99));
        Painted<QWidget>::paintEvent(event);
    }
};

// The text is painted after the window and its bar, so its paint ends the start.
int RunApplicationWindow(QApplication& app) {
    gUnpainted = 1;
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Peer"));
    QMenu* file = window.menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("&Quit"), &app, &QApplication::quit);
    window.setCentralWidget(new Painted<QLabel>);
    static_cast<QLabel*>(window.centralWidget())->setText(QStringLiteral("A line of text"));
    window.resize(400, 300);
    window.show();
    return app.exec();
}

int RunPlainWindows(QApplication& app, int count) {
    gUnpainted = count;
    std::vector<std::unique_ptr<Window>> windows;
    for (int i = 0; i < count; ++i) {
        windows.push_back(std::make_unique<Window>());
        windows.back()->setWindowTitle(QStringLiteral("Window %1").arg(i + 1));
        windows.back()->resize(400, 300);
        windows.back()->show();
    }
    return app.exec();
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--app") == 0) {
        return RunApplicationWindow(app);
    }
    return RunPlainWindows(app, argc > 1 ? std::max(1, std::atoi(argv[1])) : 1);
}
