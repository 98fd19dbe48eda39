// Projector windows through the Qt backend: masked windows show their mask as the widget mask,
// scaled with the window, and a transparent window is a translucent top level.

#include "platform/cf/CFBundle.h"
#include "platform/qt/QtBackend.h"
#include "platform/qt/QtPeers.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/Toolbox.h"
#include "platform/toolbox/Windows.h"
#include "projector_model/ZR_VistrobeData.h"
#include "runtime/ZR_Vistrobe.h"
#include "runtime/ZR_VistrobeWindow.h"
#include "tests/support/MaskPictures.h"
#include "tests/support/StandinHarness.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QImage>
#include <QRegion>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

// The font configuration library keeps a cache, and the D-Bus library a connection (on a real
// display), for the life of the process: not leaks of ours.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}

namespace {

namespace tb = zr::tb;

int g_argc = 1;
char g_name[] = "zr_vistrobe_qt_tests";
char* g_argv[] = {g_name, nullptr};

class ProjectorPeers : public ::testing::Test {
protected:
    void SetUp() override {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        tb::ResetToolbox();
        ASSERT_TRUE(zr::qt::StartQtBackend(g_argc, g_argv));
        const auto bundle = dir_.path() / "Test.app";
        resources_ = bundle / "Contents/Resources";
        std::filesystem::create_directories(resources_ / "English.lproj");
        std::filesystem::create_directory_symlink(zr::test::standinBundle("full"),
                                                  resources_ / "Flash Player.plugin");
        std::filesystem::copy_file(std::filesystem::path(ZR_RESOURCES_DIR) / "main.nib.xml",
                                   resources_ / "main.nib.xml");
        zr::test::writeStandinMovie(resources_, "movie.swf", 100, 100, 0x336699,
                                    "#standin\non loaded\npaint probe-over\n");
        zr::cf::setMainBundleFolder(bundle.string() + "/");
        app_ = std::make_unique<CZR_Vistrobe>();
    }
    void TearDown() override {
        if (app_) {
            app_->Shutdown();
            app_.reset();
        }
        zr::qt::StopQtBackend();
        tb::ResetToolbox();
        zr::cf::setMainBundleFolder("");
    }
    void Window(CZR_VistrobeData& data, const char* name, int32_t type) {
        data.swf = CZR_Path("movie.swf");
        data.window_name = name;
        data.window_type = type;
        data.window_mask = CZR_Path(disc_.string());
        data.window_width = 100;
        data.window_height = 100;
        data.window_is_visible = true;
    }
    // Lets Qt and the model catch up with each other.
    static void Pump() {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::processEvents();
            tb::RunPendingEvents();
        }
    }
    QWidget* Peer(size_t index) {
        return zr::qt::WindowPeer(app_->GetWindows().at(index)->GetWindowRef());
    }

    zr::test::TempDir dir_{"vistrobe_qt"};
    zr::test::StandinLog log_{dir_.path() / "standin.jsonl"};
    std::filesystem::path resources_;
    std::filesystem::path disc_;
    std::unique_ptr<CZR_Vistrobe> app_;
};

TEST_F(ProjectorPeers, BothMaskedWindowsShowTheDiscAsTheirWidgetMask) {
    disc_ = zr::test::writeDiscMask(resources_ / "disc.png", 100, 40);
    CZR_VistrobeData& main = *app_->GetProject().main_data;
    Window(main, "first", CZR_VistrobeData::kTypeMask);
    Window(*main.AddSubWindow(), "second", CZR_VistrobeData::kTypeMask);
    ASSERT_TRUE(app_->Start(&app_->GetProject()));
    Pump();
    ASSERT_EQ(app_->GetWindows().size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        QWidget* peer = Peer(i);
        ASSERT_TRUE(peer) << i;
        const QRegion mask = peer->mask();
        EXPECT_EQ(mask.boundingRect(), QRect(10, 10, 80, 80)) << i;
        for (const QPoint corner : {QPoint(0, 0), QPoint(99, 0), QPoint(0, 99), QPoint(99, 99)})
            EXPECT_FALSE(mask.contains(corner)) << i;
        EXPECT_TRUE(mask.contains(QPoint(50, 50))) << i;
    }

    // The mask follows the window's size.
    app_->GetWindows().at(0)->SetSize(200, 100);
    Pump();
    EXPECT_EQ(Peer(0)->mask().boundingRect(), QRect(20, 10, 160, 80));
    EXPECT_EQ(Peer(1)->mask().boundingRect(), QRect(10, 10, 80, 80));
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

    app_->GetWindows().at(0)->Minimize();
    Pump();
    EXPECT_FALSE(peer->isVisible());
}

} // namespace
