// The yardstick for the projector's start: a minimal Qt program that shows N windows of the
// projector's sample size, logs each window's first paint as the stand-in plug-in logs its update
// (one "what":6 record a line, to $ZR_STANDIN_LOG) and quits once all have painted.

#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

int gUnpainted = 0;

class Window : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), QColor(0x33, 0x66, 0x99));
        if (painted_) {
            return;
        }
        painted_ = true;
        if (const char* log = std::getenv("ZR_STANDIN_LOG")) {
            if (FILE* out = std::fopen(log, "a")) {
                std::fputs("{\"what\":6}\n", out);
                std::fclose(out);
            }
        }
        if (--gUnpainted == 0) {
            QApplication::quit();
        }
    }

private:
    bool painted_ = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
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
