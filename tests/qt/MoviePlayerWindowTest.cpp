// The movie player in a real window: a 2-second movie made by ffmpeg plays to its end by the
// silent clock, and its controller pauses and seeks by mouse clicks sent to the top-level window
// at the controller's places. The test moves the movie clock itself and waits for the player's
// timer to catch up, so a loaded machine cannot change what the clock reads.

#include "media/ZR_MoviePlayer.h"
#include "platform/qt/QtBackend.h"
#include "platform/qt/QtPeers.h"
#include "platform/toolbox/Backend.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/Nib.h"
#include "platform/toolbox/Windows.h"
#include "tests/qt/QtTestFixture.h"
#include "tests/qt/QtTestWaits.h"
#include "tests/support/MediaTools.h"
#include "tests/support/TestEnvironment.h"

#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace zr::qt {
namespace {

namespace media = zr::media;

constexpr int64_t kSecond = 1000000;
int64_t now = 0;

class MoviePlayerWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(StartTestBackend());
        savedNibFolder = tb::GetNibResourceFolder();
        tb::SetNibResourceFolderForTesting(ZR_TEST_MEDIA_NIB_DIR);
        now = 0;
        media::SetMovieClockSourceForTesting([] { return now; });
        path = (folder.path() / "two-seconds.mp4").string();
        ASSERT_TRUE(test::runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=2",
                                     "-c:v", "libx264", "-pix_fmt", "yuv420p", path}));
        ASSERT_TRUE(player.CreateWindow("IDD_MOVIE_PLAYER"));
        ASSERT_TRUE(player.Open(path.c_str()));
        top = WindowPeer(player.GetWindow());
        content = ContentPeer(player.GetWindow());
        ASSERT_TRUE(top && content);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(top));
    }
    void TearDown() override {
        player.Close();
        media::SetMovieClockSourceForTesting(nullptr);
        tb::SetNibResourceFolderForTesting(savedNibFolder);
        StopTestBackend();
    }

    media::MovieController Controller() const { return player.GetController(); }
    const media::Movie& Movie() const { return *player.GetMovie(); }
    tb::Rect Part(media::ControllerPart part) const {
        return media::MCGetPartRect(Controller(), part);
    }

    // A click of the real window at a point of the content.
    void Click(int h, int v) {
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {},
                          content->mapTo(top, QPoint(h, v)));
    }
    void ClickMiddle(const tb::Rect& r) { Click((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

    // Moves the clock on and waits for the timer's tick to bring the movie to it.
    bool AdvanceTo(int64_t micros) {
        now = micros;
        const int32_t expected =
            int32_t(std::min<int64_t>(micros * 600 / kSecond, Movie().duration));
        return WaitUntil([&] { return Movie().time == expected; });
    }

    // The thumb's column holds the controller's mark colour in the window as shown.
    bool ThumbShownAt(int32_t time) {
        const tb::Rect slider = Part(media::ControllerPart::Slider);
        const int travel = slider.Width() - 7;
        const int left = slider.left + int(int64_t(time) * travel / Movie().duration);
        const QImage shown = PortImage(player.GetWindow());
        return shown.pixel(left + 3, slider.top + 3) == qRgb(0x22, 0x22, 0x22);
    }

    test::TempDir folder{"movie-player"};
    std::string path;
    std::string savedNibFolder;
    CZR_MoviePlayer player;
    QWidget* top = nullptr;
    QWidget* content = nullptr;
};

TEST_F(MoviePlayerWindowTest, ATwoSecondMoviePlaysToItsEndInTwoSeconds) {
    ClickMiddle(Part(media::ControllerPart::PlayButton));
    ASSERT_TRUE(WaitUntil([&] { return Movie().playing; }));
    const int64_t started = now;
    int64_t endedAt = -1;
    for (int64_t at = started; at <= started + 3 * kSecond; at += kSecond / 25) {
        ASSERT_TRUE(AdvanceTo(at)) << "the player's timer stopped at " << Movie().time;
        if (!Movie().playing) {
            endedAt = at;
            break;
        }
    }
    ASSERT_GT(endedAt, 0) << "still playing after three seconds";
    const double seconds = double(endedAt - started) / kSecond;
    EXPECT_GE(seconds, 1.8);
    EXPECT_LE(seconds, 2.2);
    EXPECT_EQ(Movie().duration, Movie().time);
    EXPECT_TRUE(WaitUntil([&] { return ThumbShownAt(Movie().duration); }));
}

TEST_F(MoviePlayerWindowTest, ClicksOnTheControllerPauseAndSeek) {
    ClickMiddle(Part(media::ControllerPart::PlayButton));
    ASSERT_TRUE(WaitUntil([&] { return Movie().playing; }));
    ASSERT_TRUE(AdvanceTo(kSecond / 2));
    ClickMiddle(Part(media::ControllerPart::PlayButton));
    ASSERT_TRUE(WaitUntil([&] { return !Movie().playing; }));
    const int32_t paused = Movie().time;
    EXPECT_EQ(300, paused);
    now += kSecond;
    QTest::qWait(100); // a few ticks of the timer; a paused movie keeps its time whatever comes
    EXPECT_EQ(paused, Movie().time);

    // Three quarters along the slider: a pixel is about eleven units of the 1200.
    const tb::Rect slider = Part(media::ControllerPart::Slider);
    const int h = slider.left + 3 + (slider.Width() - 7) * 3 / 4;
    Click(h, (slider.top + slider.bottom) / 2);
    ASSERT_TRUE(WaitUntil([&] { return Movie().time != paused; }));
    EXPECT_NEAR(900, Movie().time, 12);
    EXPECT_FALSE(Movie().playing);
    EXPECT_TRUE(WaitUntil([&] { return ThumbShownAt(Movie().time); }));
}

TEST_F(MoviePlayerWindowTest, ClosingTheWindowDisposesThePlayerFirst) {
    const tb::WindowRef window = player.GetWindow();
    const tb::EventLoopTimerRef timer = player.GetTimer().Ref();
    bool closed = false;
    bool leftBehind = true;
    static constexpr tb::EventTypeSpec kClose[] = {{tb::kEventClassWindow, tb::kEventWindowClose}};
    // Events to a window go on to the application: this sees the close after the player did.
    (void)tb::InstallEventHandler(
        tb::GetApplicationEventTarget(),
        [&](tb::EventHandlerCallRef, tb::EventRef) {
            closed = tb::IsValidWindowPtr(window);
            leftBehind = player.GetController() || player.GetMovie() ||
                         tb::IsValidEventLoopTimer(timer) || player.HasWindowHandler();
            return tb::eventNotHandledErr;
        },
        kClose, nullptr);
    top->close();
    ASSERT_TRUE(WaitUntil([&] { return !tb::IsValidWindowPtr(window); }));
    EXPECT_TRUE(closed);
    EXPECT_FALSE(leftBehind);
}

} // namespace
} // namespace zr::qt
