// Projector windows through the Qt backend: masked windows show their mask as the widget mask,
// scaled with the window, and a transparent window is a translucent top level.

#include "platform/qt/QtPeers.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/Windows.h"
#include "projector_model/ZR_VistrobeData.h"
#include "runtime/ZR_Vistrobe.h"
#include "runtime/ZR_VistrobeWindow.h"
#include "tests/support/MaskPictures.h"
#include "tests/support/TestEnvironment.h"
#include "tests/vistrobe_qt/QtProjectorTest.h"

#include <QCoreApplication>
#include <QImage>
#include <QRegion>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

namespace tb = zr::tb;

// Each test fills the project's window data, starts app_ and then inspects the Qt widget backing
// each projector window.
class ProjectorPeers : public zr::vistrobe_qt_test::QtProjectorTest {
protected:
    void SetUp() override {
        QtProjectorTest::SetUp();
        // An ASSERT in the base SetUp only returns from that function, so the failure is checked
        // here before any movie is written.
        ASSERT_FALSE(HasFatalFailure());
        zr::test::writeStandinMovie(resources_, "movie.swf", 100, 100, 0x336699,
                                    "#standin\non loaded\npaint probe-over\n");
    }
    // Every window described here is 100 by 100, visible, plays movie.swf and carries disc_ as its
    // mask whatever its type, so the disc must be written before this is called.
    void Window(CZR_VistrobeData& data, const char* name, int32_t type) {
        data.swf = CZR_Path("movie.swf");
        data.window_name = name;
        data.window_type = type;
        data.window_mask = CZR_Path(disc_.string());
        data.window_width = 100;
        data.window_height = 100;
        data.window_is_visible = true;
    }
    QWidget* Peer(size_t index) {
        return zr::qt::WindowPeer(app_->GetWindows().at(index)->GetWindowRef());
    }

    std::filesystem::path disc_;
};

TEST_F(ProjectorPeers, BothMaskedWindowsShowTheDiscAsTheirWindowMask) {
    disc_ = zr::test::writeDiscMask(resources_ / "disc.png", 100, 40);
    CZR_VistrobeData& main = *app_->GetProject().main_data;
    Window(main, "first", CZR_VistrobeData::kTypeMask);
    Window(*main.AddSubWindow(), "second", CZR_VistrobeData::kTypeMask);
    ASSERT_TRUE(app_->Start(&app_->GetProject()));
    Pump();
    // One window comes from the main data and one from the sub window added to it.
    ASSERT_EQ(app_->GetWindows().size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        QWidget* peer = Peer(i);
        ASSERT_TRUE(peer) << i;
        const QRegion mask = peer->windowHandle()->mask();
        // The expected box spans 10 to 90 on both axes of the 100 by 100 window, so the four
        // corner pixels lie outside it and the centre inside.
        EXPECT_EQ(mask.boundingRect(), QRect(10, 10, 80, 80)) << i;
        for (const QPoint corner : {QPoint(0, 0), QPoint(99, 0), QPoint(0, 99), QPoint(99, 99)})
            EXPECT_FALSE(mask.contains(corner)) << i;
        EXPECT_TRUE(mask.contains(QPoint(50, 50))) << i;
        // The window system clips; the widgets paint unclipped.
        EXPECT_TRUE(peer->mask().isEmpty()) << i;
    }

    // The mask follows the window's size.
    app_->GetWindows().at(0)->SetSize(200, 100);
    // Only window 0 is resized. Its width doubles from 100 to 200, so the box's x and width double
    // (10 to 20, 80 to 160) while y and height stay; window 1 keeps its box.
    Pump();
    EXPECT_EQ(Peer(0)->windowHandle()->mask().boundingRect(), QRect(20, 10, 160, 80));
    EXPECT_EQ(Peer(1)->windowHandle()->mask().boundingRect(), QRect(10, 10, 80, 80));
}

TEST_F(ProjectorPeers, TransparentWindowIsATranslucentTopLevel) {
    CZR_VistrobeData& main = *app_->GetProject().main_data;
    Window(main, "clear", CZR_VistrobeData::kTypeTransparent);
    ASSERT_TRUE(app_->Start(&app_->GetProject()));
    Pump();
    QWidget* peer = Peer(0);
    ASSERT_TRUE(peer);
    EXPECT_TRUE(peer->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(peer->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(peer->isVisible());
    // What the widget shows: the movie's pixels with the alpha the two renders gave.
    app_->GetWindows().at(0)->Draw(nullptr);
    const QImage shown = zr::qt::PortImage(app_->GetWindows().at(0)->GetWindowRef());
    EXPECT_EQ(shown.pixel(5, 50), qRgba(255, 0, 0, 255));
    EXPECT_EQ(shown.pixel(50, 50), qRgba(0, 0, 0, 128));
    EXPECT_EQ(qAlpha(shown.pixel(95, 50)), 0);

    // Minimizing through the model must reach the widget, which is hidden once events are pumped.
    app_->GetWindows().at(0)->Minimize();
    Pump();
    EXPECT_FALSE(peer->isVisible());
}

} // namespace
