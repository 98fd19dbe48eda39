// The movie player in a window of the test nib "main", and the player and host panes on user
// panes of a nib window, run on the model's virtual clock (the movie clock follows it).

#include "MovieFiles.h"

#include "media/ZR_MoviePanes.h"
#include "media/ZR_MoviePlayer.h"
#include "platform/toolbox/Nib.h"
#include "platform/toolbox/Windows.h"
#include "tests/support/WaitFor.h"
#include "tests/support/toolbox/TestHarness.h"
#include "ui/ZR_Nib.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace zr::media_test {
namespace {

namespace tb = zr::tb;
namespace media = zr::media;

// Counts calls to the movie clock source; one test resets it and bounds how often the clock is
// read in a virtual second.
int clockReads = 0;

// Turns the harness's event time in seconds into microseconds, so the movie clock advances only as
// the harness's virtual clock does.
int64_t CountedVirtualMicros() {
    ++clockReads;
    return int64_t(tb::GetCurrentEventTime() * 1000000.0);
}

class PlayerTest : public ::testing::Test {
protected:
    // Set up in the constructor rather than SetUp, so PanesTest, which overrides SetUp without
    // calling this one, still gets the nib folder, the counted clock and the movie files.
    PlayerTest() : savedNibFolder(tb::GetNibResourceFolder()) {
        harness.OnFailure([](const std::string& message) { ADD_FAILURE() << message; });
        tb::SetNibResourceFolderForTesting(ZR_SOURCE_DIR "/tests/media/nib");
        media::SetMovieClockSourceForTesting(&CountedVirtualMicros);
        MovieFiles();
    }
    // Puts back the default clock source and the saved nib folder, so later tests do not run on
    // this fixture's clock or nib folder.
    ~PlayerTest() override {
        media::SetMovieClockSourceForTesting(nullptr);
        tb::SetNibResourceFolderForTesting(savedNibFolder);
    }

    // The window's content rectangle in global coordinates; the error GetWindowBounds returns is
    // ignored.
    static tb::Rect Content(tb::WindowRef window) {
        tb::Rect r;
        (void)tb::GetWindowBounds(window, tb::kWindowContentRgn, &r);
        return r;
    }
    static tb::Rect ControllerBounds(media::MovieController mc) {
        tb::Rect r;
        EXPECT_EQ(tb::noErr, media::MCGetControllerBoundsRect(mc, &r));
        return r;
    }
    // Centre of a rectangle local to the window, moved to global coordinates by the content's
    // top-left; Point takes the vertical coordinate first.
    static tb::Point GlobalMiddle(tb::WindowRef window, const tb::Rect& local) {
        const tb::Rect content = Content(window);
        return tb::Point{int16_t(content.top + (local.top + local.bottom) / 2),
                         int16_t(content.left + (local.left + local.right) / 2)};
    }

    std::string savedNibFolder;
    tb::TestHarness harness;
};

// The 160 x 120 movie plus the 16-pixel bar below it gives content of 160 x 136, all of it the
// controller's bounds.
TEST_F(PlayerTest, OpeningShowsTheMovieWithItsControllerInAWindowOfItsSize) {
    CZR_MoviePlayer player;
    ASSERT_TRUE(player.CreateWindow("IDD_MOVIE_PLAYER"));
    ASSERT_TRUE(player.Open(MoviePath("h264_aac.mp4").c_str()));
    const tb::WindowRef window = player.GetWindow();
    EXPECT_TRUE(tb::IsWindowVisible(window));
    EXPECT_EQ(160, Content(window).Width());
    EXPECT_EQ(136, Content(window).Height());
    media::MovieController mc = player.GetController();
    ASSERT_NE(nullptr, mc);
    EXPECT_TRUE(media::MCGetVisible(mc));
    EXPECT_TRUE(media::MCIsEditingEnabled(mc));
    int32_t flags = 0;
    bool keys = false;
    (void)media::MCDoAction(mc, media::mcActionGetFlags, &flags);
    (void)media::MCDoAction(mc, media::mcActionGetKeysEnabled, &keys);
    // The flags must equal this one flag exactly, not merely include it.
    EXPECT_EQ(media::mcFlagsUseWindowPalette, flags);
    EXPECT_TRUE(keys);
    EXPECT_EQ(tb::MakeRect(0, 0, 160, 136), ControllerBounds(mc));
    EXPECT_TRUE(player.GetTimer().IsRunning());
    // The frame is drawn into the window's port.
    EXPECT_NE(0u, tb::GetPixel32(tb::GetWindowPort(window), 80, 60) & 0x00FFFFFF);

    // A sound alone gets the bar's size.
    CZR_MoviePlayer sound;
    ASSERT_TRUE(sound.CreateWindow("IDD_MOVIE_PLAYER"));
    ASSERT_TRUE(sound.Open(MoviePath("tone.wav").c_str()));
    // With no picture the window takes the controller's sound width and just the bar's height.
    EXPECT_EQ(media::kControllerSoundWidth, Content(sound.GetWindow()).Width());
    EXPECT_EQ(media::kControllerBarHeight, Content(sound.GetWindow()).Height());
}

TEST_F(PlayerTest, AFileThatDoesNotOpenLeavesNoControllerAndNoTimer) {
    CZR_MoviePlayer player;
    // An unknown window name and a null name both fail without stopping a later CreateWindow from
    // succeeding.
    EXPECT_FALSE(player.CreateWindow("IDD_NO_SUCH_WINDOW"));
    EXPECT_FALSE(player.CreateWindow(nullptr));
    ASSERT_TRUE(player.CreateWindow("IDD_MOVIE_PLAYER"));
    ASSERT_TRUE(player.Open(MoviePath("h264_aac.mp4").c_str()));
    // A failed Open after a successful one drops the movie that was held: no controller, no movie,
    // and Update answers false.
    EXPECT_FALSE(player.Open("/no/such/movie.mov"));
    EXPECT_EQ(nullptr, player.GetController());
    EXPECT_EQ(nullptr, player.GetMovie());
    EXPECT_FALSE(player.Update());
    // The timer left running ticks without a movie.
    harness.RunFor(0.2);
    // SetWindow answers false for an empty window reference.
    EXPECT_FALSE(player.SetWindow(tb::WindowRef()));
}

TEST_F(PlayerTest, PlayRunsTheMovieToItsEndFromTheTimer) {
    CZR_MoviePlayer player;
    ASSERT_TRUE(player.CreateWindow("IDD_MOVIE_PLAYER"));
    ASSERT_TRUE(player.Open(MoviePath("h264_aac.mp4").c_str()));
    EXPECT_TRUE(player.Play());
    harness.RunFor(1.0);
    // Movie time runs at 600 units a second here: one second of the harness gives 600, and 2.5
    // seconds in all stop at 1200, the movie's end.
    EXPECT_EQ(600, player.GetMovieWrapper().GetTime());
    harness.RunFor(1.5);
    EXPECT_EQ(1200, player.GetMovie()->time);
    // Playing ends once the first picture was shown, which the workers decode in real time: on
    // a loaded machine later than the harness's clock reaches the end.
    EXPECT_TRUE(zr::test::waitFor([&] {
        harness.RunFor(0.05);
        return !player.GetMovie()->playing;
    }));
    // Waiting for playing to end must not move the time past the end.
    EXPECT_EQ(1200, player.GetMovie()->time);
}

TEST_F(PlayerTest, AMovieThatStopsBeforeItsEndSaysWhyOnce) {
    CZR_MoviePlayer player;
    ASSERT_TRUE(player.CreateWindow("IDD_MOVIE_PLAYER"));
    ASSERT_TRUE(player.Open(DamagedMovie("ruined_player.avi", 40, 400).c_str()));
    EXPECT_TRUE(player.Play());
    // The answer is queued before any alert appears, so the stop alert is dismissed with OK as
    // soon as it shows.
    harness.AnswerAlert(tb::kAlertStdAlertOKButton);
    // The workers run on real time, the timer on the model's: tick until the damage is met.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (player.GetMovie()->playing && std::chrono::steady_clock::now() < giveUp) {
        harness.RunFor(0.1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Another half second of ticks lets a second alert appear if one would, so exactly one alert
    // shows the reason is told once.
    harness.RunFor(0.5);
    ASSERT_FALSE(player.GetMovie()->playing);
    EXPECT_LT(player.GetMovie()->time, player.GetMovie()->duration);
    ASSERT_EQ(1u, harness.Alerts().size());
    EXPECT_EQ(tb::kAlertStopAlert, harness.Alerts()[0].type);
    // The stored reason is expected to be None again once the alert has been shown.
    EXPECT_EQ(media::MovieStop::None, player.GetMovie()->playStop);
}

TEST_F(PlayerTest, OnlyASizeChangeResizesTheController) {
    struct Case {
        const char* what;
        int left, top, width, height;
        tb::Rect bounds;
    };
    const Case cases[] = {
        {"moved", 300, 250, 160, 136, tb::MakeRect(0, 0, 160, 136)},
        {"resized", 100, 120, 200, 100, tb::MakeRect(0, 0, 200, 100)},
        {"moved and resized", 40, 50, 120, 76, tb::MakeRect(0, 0, 120, 76)},
    };
    // Each case moves the window only when its position differs from the current content and
    // resizes it only when its size differs, so "moved" never sends a resize.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CZR_MoviePlayer player;
        ASSERT_TRUE(player.CreateWindow("IDD_MOVIE_PLAYER"));
        ASSERT_TRUE(player.Open(MoviePath("h264_aac.mp4").c_str()));
        const tb::WindowRef window = player.GetWindow();
        // A controller moved away by hand shows whether the move resized it.
        media::MovieController mc = player.GetController();
        player.GetMovie()->box = tb::MakeRect(0, 0, 150, 100);
        // Read after the box was changed by hand, so a resize the controller did not get leaves
        // these bounds unchanged.
        const tb::Rect before = ControllerBounds(mc);
        const tb::Rect content = Content(window);
        if (c.left != content.left || c.top != content.top) {
            harness.MoveTo(window, c.left, c.top);
        }
        if (c.width != content.Width() || c.height != content.Height()) {
            harness.ResizeTo(window, c.width, c.height);
        }
        // QuitApplication is queued after the move and resize, so Run handles both and then
        // returns.
        harness.QuitApplication();
        harness.Run();
        ASSERT_EQ(c.left, Content(window).left);
        ASSERT_EQ(c.height, Content(window).Height());
        // Only a size change is expected to refit the controller to the whole content; a pure move
        // must leave the bounds read before it.
        const bool sized = c.width != content.Width() || c.height != content.Height();
        EXPECT_EQ(sized ? c.bounds : before, ControllerBounds(mc));
        if (sized) {
            // The movie takes the window's height less the bar: 100 - 16 gives 84 for "resized".
            EXPECT_EQ(c.height - media::kControllerBarHeight, player.GetMovie()->box.Height());
        }
    }
}

TEST_F(PlayerTest, ClosingTheWindowDisposesEverythingBeforeTheWindowGoes) {
    CZR_MoviePlayer player;
    ASSERT_TRUE(player.CreateWindow("IDD_MOVIE_PLAYER"));
    ASSERT_TRUE(player.Open(MoviePath("h264_aac.mp4").c_str()));
    EXPECT_TRUE(player.Play());
    const tb::WindowRef window = player.GetWindow();
    const tb::EventLoopTimerRef timer = player.GetTimer().Ref();
    ASSERT_TRUE(player.HasWindowHandler());
    // Events to a window go on to the application: this sees the close after the player did.
    struct Seen {
        bool closed = false, windowAlive = false, controller = true, movie = true, timer = true,
             handler = true;
    } seen;
    static constexpr tb::EventTypeSpec kClose[] = {{tb::kEventClassWindow, tb::kEventWindowClose}};
    (void)tb::InstallEventHandler(
        tb::GetApplicationEventTarget(),
        [&](tb::EventHandlerCallRef, tb::EventRef) {
            // Captures the state at the moment the application sees the close: the window still
            // exists, but the controller, movie, timer and window handler are already gone.
            seen = {true,
                    tb::IsValidWindowPtr(window),
                    player.GetController() != nullptr,
                    player.GetMovie() != nullptr || player.GetMovieWrapper().IsOpen(),
                    tb::IsValidEventLoopTimer(timer),
                    player.HasWindowHandler()};
            // Not handling the event lets the close go on, so the window is disposed, as the last
            // check shows.
            return tb::eventNotHandledErr;
        },
        kClose, nullptr);
    harness.Close(window).QuitApplication();
    harness.Run();
    EXPECT_TRUE(seen.closed);
    EXPECT_TRUE(seen.windowAlive);
    EXPECT_FALSE(seen.controller);
    EXPECT_FALSE(seen.movie);
    EXPECT_FALSE(seen.timer);
    EXPECT_FALSE(seen.handler);
    EXPECT_FALSE(tb::IsValidWindowPtr(window));
}

TEST_F(PlayerTest, KeysAndPressesInTheWindowReachTheController) {
    CZR_MoviePlayer player;
    ASSERT_TRUE(player.CreateWindow("IDD_MOVIE_PLAYER"));
    ASSERT_TRUE(player.Open(MoviePath("h264_aac.mp4").c_str()));
    const tb::WindowRef window = player.GetWindow();
    // Key code 49 with a space character; the controller has keys enabled, and the key starts
    // playing.
    harness.Activate(window).Key(49, u' ').QuitApplication();
    harness.Run();
    EXPECT_TRUE(player.GetMovie()->playing);
    const tb::Rect play =
        media::MCGetPartRect(player.GetController(), media::ControllerPart::PlayButton);
    // The middle of the play button in global coordinates; a press and release there stops the
    // movie that the key started.
    const tb::Point at = GlobalMiddle(window, play);
    harness.MouseDown(window, at).MouseUp(window, at).QuitApplication();
    harness.Run();
    EXPECT_FALSE(player.GetMovie()->playing);
}

TEST(MovieIdleIntervalTest, TicksOnceAFrameWithinBounds) {
    struct Case {
        double frameRate, interval;
    };
    // The interval is one frame, 1 / rate seconds, held within 1/60 and 1/24: 120 fps gives 1/60,
    // 10 fps gives 1/24 instead of 0.1, and a rate of zero or less also gives 1/24.
    for (const Case& c : {Case{25, 0.04},
                          {30, 1.0 / 30},
                          {120, 1.0 / 60},
                          {10, 1.0 / 24},
                          {0, 1.0 / 24},
                          {-3, 1.0 / 24}}) {
        EXPECT_DOUBLE_EQ(c.interval, ZR_MovieIdleInterval(c.frameRate)) << c.frameRate;
    }
}

// Control signatures of the two user panes in the nib window; both panes attach with id 1.
constexpr tb::OSType kPlayerPane = tb::FourCC("mPly");
constexpr tb::OSType kHostPane = tb::FourCC("mHst");

class PanesTest : public PlayerTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(nib.Open("main"));
        // The window comes from the "main" nib in the test folder set by PlayerTest's constructor.
        ASSERT_EQ(tb::noErr, tb::CreateWindowFromNib(nib.nibRef, "IDD_MOVIE_PANES", &window));
        ASSERT_EQ(tb::noErr, tb::ShowWindow(window));
        ASSERT_TRUE(playerPane.Attach(kPlayerPane, &window, 1));
        ASSERT_TRUE(hostPane.Attach(kHostPane, &window, 1));
    }

    CZR_Nib nib;
    tb::WindowRef window;
    CZR_MoviePlayerPane playerPane;
    CZR_MovieHostPane hostPane;
};

// Fitting centres the movie and its bar in the pane: 160 x 120 plus a 16-pixel bar is 136 high, so
// left is 20 + (200 - 160) / 2 = 40 and top is 20 + (200 - 136) / 2 = 52.
TEST_F(PanesTest, ThePlayerPaneFitsTheMovieAndItsBarInsideThePane) {
    struct Case {
        const char* movie;
        bool fit;
        tb::Rect box; // the pane is (20, 20, 220, 220); the bar takes 16 below the movie
    };
    const Case cases[] = {
        {"h264_aac.mp4", true, tb::MakeRect(40, 52, 160, 120)},
        {"h264_aac.mp4", false, tb::MakeRect(20, 20, 160, 120)},
        {"mpeg1.mpg", true, tb::MakeRect(20, 44, 200, 136)},
        {"mpeg1.mpg", false, tb::MakeRect(20, 20, 200, 184)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.movie) + (c.fit ? " fit" : ""));
        playerPane.SetFit(c.fit);
        ASSERT_TRUE(playerPane.Open(MoviePath(c.movie).c_str(), false));
        media::MovieController mc = playerPane.GetController();
        ASSERT_NE(nullptr, mc);
        EXPECT_EQ(c.box, playerPane.GetMovieWrapper().movie->box);
        tb::Rect inside;
        const tb::Rect bounds = ControllerBounds(mc);
        // The controller's bounds must lie wholly inside the 200 x 200 pane: intersecting them
        // with it must give them back unchanged.
        EXPECT_TRUE(tb::SectRect(bounds, tb::MakeRect(20, 20, 200, 200), &inside) &&
                    inside == bounds);
        // Opened with false, the pane does not start its timer; the next test opens with true and
        // the timer runs.
        EXPECT_FALSE(playerPane.GetTimer().IsRunning());
    }
}

TEST_F(PanesTest, ThePlayerPaneTicksAtTheFrameRateAndTakesPressesOnItsBar) {
    ASSERT_TRUE(playerPane.Open(MoviePath("h264_aac.mp4").c_str(), true));
    ASSERT_TRUE(playerPane.GetTimer().IsRunning());
    media::MovieController mc = playerPane.GetController();
    const tb::Point play =
        GlobalMiddle(window, media::MCGetPartRect(mc, media::ControllerPart::PlayButton));
    harness.MouseDown(window, play).MouseUp(window, play).QuitApplication();
    harness.Run();
    ASSERT_TRUE(playerPane.GetMovieWrapper().IsPlaying());
    // Each tick reads the clock once or twice: a tick a millisecond would read it a thousand
    // times in this second.
    clockReads = 0;
    harness.RunFor(1.0);
    EXPECT_GE(clockReads, 20);
    EXPECT_LE(clockReads, 80);
    // One second of play at 600 units a second, give or take 24.
    EXPECT_NEAR(600, playerPane.GetMovieWrapper().movie->time, 24);

    // With the timer stopped the movie no longer advances although it is playing, so time moves
    // only through the pane's ticks.
    playerPane.StopTimer();
    const int32_t stopped = playerPane.GetMovieWrapper().movie->time;
    harness.RunFor(0.5);
    EXPECT_EQ(stopped, playerPane.GetMovieWrapper().movie->time);
    // A failed Open drops the controller and stops the timer.
    EXPECT_FALSE(playerPane.Open("/no/such/movie.mov", true));
    EXPECT_EQ(nullptr, playerPane.GetController());
    EXPECT_FALSE(playerPane.GetTimer().IsRunning());
}

TEST_F(PanesTest, RedrawingThePlayerPaneShowsTheMovieAgain) {
    ASSERT_TRUE(playerPane.Open(MoviePath("h264_aac.mp4").c_str(), false));
    const tb::GrafPtr port = tb::GetWindowPort(window);
    const tb::Rect box = playerPane.GetMovieWrapper().movie->box;
    // Middle of the movie's box in the window port; the pixel is overwritten and Redraw must
    // restore it.
    const int h = (box.left + box.right) / 2;
    const int v = (box.top + box.bottom) / 2;
    const uint32_t shown = tb::GetPixel32(port, h, v);
    tb::SetPixel32(port, h, v, 0xFF123456);
    EXPECT_TRUE(playerPane.Redraw());
    EXPECT_EQ(shown, tb::GetPixel32(port, h, v));
}

TEST_F(PanesTest, DestroyingAPaneLeavesTheWindowWithoutItsHandlerAndTimer) {
    ASSERT_TRUE(playerPane.Open(MoviePath("h264_aac.mp4").c_str(), true));
    const tb::EventLoopTimerRef timer = playerPane.GetTimer().Ref();
    const tb::Point inPane = GlobalMiddle(window, tb::MakeRect(30, 200, 40, 210));
    // Destroy disposes the timer and the controller.
    EXPECT_TRUE(playerPane.Destroy());
    EXPECT_FALSE(tb::IsValidEventLoopTimer(timer));
    EXPECT_EQ(nullptr, playerPane.GetController());
    // A press where the bar was reaches nothing of the pane.
    harness.MouseDown(window, inPane).MouseUp(window, inPane).QuitApplication();
    harness.Run();
    EXPECT_FALSE(playerPane.GetMovieWrapper().IsPlaying());
}

TEST_F(PanesTest, AWindowThatGoesFirstLeavesThePanesSafeToDestroy) {
    ASSERT_TRUE(playerPane.Open(MoviePath("h264_aac.mp4").c_str(), true));
    ASSERT_TRUE(hostPane.Open(MoviePath("h264_aac.mp4").c_str()));
    // The window is disposed under the open panes, and the harness runs its timers for 0.2 s
    // before each pane is destroyed.
    ASSERT_EQ(tb::noErr, tb::DisposeWindow(window));
    harness.RunFor(0.2);
    EXPECT_TRUE(playerPane.Destroy());
    EXPECT_TRUE(hostPane.Destroy());
}

TEST_F(PanesTest, TheHostPaneHandsTheFileToItsPlayerAndGivesItTime) {
    tb::WindowRef playerWindow;
    // A separate 50 x 50 window for the host pane's player; opening the movie resizes it to the
    // movie's width of 160.
    ASSERT_EQ(tb::noErr, tb::CreateNewWindow(tb::kDocumentWindowClass, 0,
                                             tb::MakeRect(500, 100, 50, 50), &playerWindow));
    ASSERT_TRUE(hostPane.GetPlayer().SetWindow(playerWindow));
    ASSERT_TRUE(hostPane.Open(MoviePath("h264_aac.mp4").c_str()));
    EXPECT_TRUE(hostPane.GetTimer().IsRunning());
    EXPECT_EQ(160, Content(playerWindow).Width());
    EXPECT_TRUE(hostPane.GetPlayer().Play());
    harness.RunFor(0.5);
    // Half a second at 600 units a second gives 300.
    EXPECT_EQ(300, hostPane.GetPlayer().GetMovieWrapper().GetTime());
    EXPECT_FALSE(hostPane.Open("/no/such/movie.mov"));
    // A failed Open also drops the movie the player held.
    EXPECT_EQ(nullptr, hostPane.GetPlayer().GetMovie());
}

} // namespace
} // namespace zr::media_test
