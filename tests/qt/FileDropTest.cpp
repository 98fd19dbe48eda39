// Files dragged from the desktop (a text/uri-list drag) onto a window whose dialog takes drops
// reach the dialog as paths, sorted by name, the first with the drop point.
#include "foundation/ZR_Path.h"
#include "platform/qt/QtBackend.h"
#include "platform/qt/QtPeers.h"
#include "platform/toolbox/Backend.h"
#include "platform/toolbox/EventLoop.h"
#include "tests/qt/QtTestFixture.h"
#include "ui/ZR_Dialog.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace zr::qt {
namespace {

class DropDialog : public CZR_Dialog {
public:
    bool OnDragEnter(DragRef drag) override {
        log.push_back("enter " + std::to_string(drag->paths.size()));
        return true;
    }
    void OnDropFile(const CZR_Path* path, tb::Point* where) override {
        log.push_back(std::string(path->c_str()) + " " + std::to_string(where->h) + "," +
                      std::to_string(where->v));
    }
    std::vector<std::string> log;
};

class FileDropTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(StartTestBackend());
        ASSERT_TRUE(dialog.Create(60, 80, 300, 200, 0, nullptr, 72));
        w = *dialog.GetWindowRef();
        dialog.Show(true);
        Pump();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(WindowPeer(w)));
    }
    static void Pump() { PumpEvents(6); }
    // A desktop file manager's drag: enter, a move, then the drop at `at` (window widget).
    bool DragAndDrop(const QList<QUrl>& urls, QPoint at) {
        QWidget* target = WindowPeer(w);
        QMimeData mime;
        mime.setUrls(urls);
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        if (!enter.isAccepted())
            return false;
        QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        Pump();
        return drop.isAccepted();
    }
    DropDialog dialog;
    tb::WindowRef w;
};

TEST_F(FileDropTest, DroppedFilesReachTheDialogByNameWithThePointOnTheFirst) {
    const QList<QUrl> urls = {
        QUrl::fromLocalFile("/data/b.swf"),
        QUrl::fromLocalFile(QString::fromUtf8("/data/A film \xC3\xA9t\xC3\xA9.swf")),
        QUrl("https://example.org/remote.swf"), // not a file: left out
        QUrl::fromLocalFile("/data/c.swf"),
    };
    // Without drops switched on the window takes nothing.
    EXPECT_FALSE(DragAndDrop(urls, QPoint(40, 30)));
    EXPECT_TRUE(dialog.log.empty());

    ASSERT_TRUE(dialog.EnableFileDrop(true));
    ASSERT_TRUE(DragAndDrop(urls, QPoint(40, 30)));
    const QPoint global = WindowPeer(w)->mapToGlobal(QPoint(40, 30));
    const std::string point = std::to_string(global.x()) + "," + std::to_string(global.y());
    EXPECT_EQ(dialog.log, (std::vector<std::string>{
                              "enter 3",
                              "/data/A film \xC3\xA9t\xC3\xA9.swf " + point,
                              "/data/b.swf 32767,32767",
                              "/data/c.swf 32767,32767",
                          }));

    // Only remote items: nothing to take.
    dialog.log.clear();
    EXPECT_FALSE(DragAndDrop({QUrl("https://example.org/x.swf")}, QPoint(40, 30)));
    ASSERT_TRUE(dialog.EnableFileDrop(false));
    EXPECT_FALSE(DragAndDrop(urls, QPoint(40, 30)));
    EXPECT_TRUE(dialog.log.empty());
}

} // namespace
} // namespace zr::qt
