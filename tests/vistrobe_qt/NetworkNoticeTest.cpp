// The "Network Error" box of a failed load under the Qt backend: it is modal to the movie's
// window alone and waits for nobody, so the movie's other loads (here one that was redirected)
// are delivered and the program can quit while it is up.

#include "platform/qt/QtPeers.h"
#include "platform/toolbox/EventLoop.h"
#include "projector_model/ZR_VistrobeData.h"
#include "runtime/ZR_Vistrobe.h"
#include "runtime/ZR_VistrobeWindow.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/vistrobe_qt/QtProjectorTest.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

namespace {

namespace tb = zr::tb;

QMessageBox* ShownBox() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box && box->isVisible())
            return box;
    }
    return nullptr;
}

class NetworkNotice : public zr::vistrobe_qt_test::QtProjectorTest {};

TEST_F(NetworkNotice, LoadsGoOnAndTheProgramQuitsWhileTheBoxIsUp) {
    zr::test::LoopbackHttpServer server([](zr::test::LoopbackHttpExchange& x) {
        if (x.request.target == "/missing") {
            x.Respond(404, "not here");
        } else if (x.request.target == "/moved") {
            x.Respond(302, "", {{"Location", "/target"}});
        } else if (x.WaitForGate()) {
            x.Respond(200, "late");
        }
    });
    zr::test::writeStandinMovie(resources_, "movie.swf", 100, 100, 0x336699,
                                "#standin\non loaded\npaint movie\ngeturlnotify " +
                                    server.Url("/missing") + "\ngeturlnotify " +
                                    server.Url("/moved") + "\n");
    CZR_VistrobeData& main = *app_->GetProject().main_data;
    main.swf = CZR_Path("movie.swf");
    main.window_name = "first";
    main.window_width = 100;
    main.window_height = 100;
    main.window_is_visible = true;

    // Watches from inside whatever loop runs: once the box is up, the redirected load may end.
    // A box that holds everything up is closed after a while, so that the test ends.
    QPointer<QMessageBox> box;
    QElapsedTimer shownFor;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!box && (box = ShownBox())) {
            shownFor.start();
            server.OpenGate();
        }
        if (box && shownFor.elapsed() > 10000 && box->defaultButton())
            box->defaultButton()->click();
    });
    watch.start(50);

    ASSERT_TRUE(app_->Start(&app_->GetProject()));
    auto redirectedEnded = [&] {
        for (const auto& line : log_.linesOf("NPP_URLNotify"))
            if (line["url"] == server.Url("/moved"))
                return true;
        return false;
    };
    QElapsedTimer waited;
    waited.start();
    while (!redirectedEnded() && waited.elapsed() < 30000)
        Pump();
    ASSERT_TRUE(redirectedEnded());
    ASSERT_TRUE(box) << "no box was shown";
    EXPECT_TRUE(box->isVisible()) << "the load was delivered only once the box was gone";
    EXPECT_EQ(box->text(), "Network Error");
    EXPECT_EQ(box->informativeText(), "An error occurred while downloading data");
    // Modal to the movie's window, not to the program.
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->parentWidget(), zr::qt::WindowPeer(app_->GetWindows().at(0)->GetWindowRef()));
    // The redirected load got its stream and ended well.
    bool streamed = false;
    for (const auto& line : log_.linesOf("NPP_NewStream"))
        streamed =
            streamed || line["url"] == server.Url("/moved") || line["url"] == server.Url("/target");
    EXPECT_TRUE(streamed);
    for (const auto& line : log_.linesOf("NPP_URLNotify"))
        EXPECT_EQ(line["reason"], line["url"] == server.Url("/missing") ? 1 : 0) << line.dump();

    // Quitting is not held up by the box either.
    tb::PostToMainThread([] { tb::QuitApplicationEventLoop(); });
    EXPECT_EQ(tb::RunApplicationEventLoop(), tb::noErr);
    EXPECT_TRUE(box && box->isVisible());
}

} // namespace
