// The standard movie controller over a movie in a window made in code: its geometry, actions,
// presses (through a window handler as the player installs one), keys and what it draws. The
// movie clock follows the model's virtual clock.

#include "MovieFiles.h"

#include "media/ZR_Movie.h"
#include "platform/media/MovieControllers.h"
#include "platform/toolbox/Input.h"
#include "platform/toolbox/Windows.h"
#include "tests/support/MovieCorpus.h"
#include "tests/support/WaitFor.h"
#include "tests/support/toolbox/TestHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace zr::media_test {
namespace {

namespace tb = zr::tb;
namespace media = zr::media;

// Global adds this origin to points given relative to the window content.
constexpr int kLeft = 100; // the window's content origin
constexpr int kTop = 100;
// Port pixels of the bar's background and of its marks (thumb, triangle, pause bars), with 0xFF in
// the top byte.
constexpr uint32_t kBarPixel = 0xFFDDDDDD;
constexpr uint32_t kMarkPixel = 0xFF222222;

// Converts the harness's event time from seconds to microseconds. Installed as the movie clock, it
// makes harness.RunFor advance the movie.
int64_t VirtualMicros() {
    return int64_t(tb::GetCurrentEventTime() * 1000000.0);
}

class ControllerTest : public ::testing::Test {
protected:
    // Harness failures become test failures, and the movie clock follows the harness's time. The
    // window's content starts at (100, 100).
    void SetUp() override {
        harness.OnFailure([](const std::string& message) { ADD_FAILURE() << message; });
        media::SetMovieClockSourceForTesting(&VirtualMicros);
        ASSERT_EQ(tb::noErr, tb::CreateNewWindow(tb::kDocumentWindowClass, 0,
                                                 tb::MakeRect(kLeft, kTop, 300, 200), &window));
        port = tb::GetWindowPort(window);
    }
    // The controller is released before the clock source is cleared.
    void TearDown() override {
        holder.reset();
        media::SetMovieClockSourceForTesting(nullptr);
    }

    // The controller over the named movie at (10, 20), visible, keys on.
    media::MovieController Make(const char* name = "h264_aac.mp4") {
        // Goes through MovieFiles before it resolves the movie's path.
        MovieFiles();
        return MakeAt(MoviePath(name));
    }
    // With mcTopLeftMovie only the top-left of the given rectangle is used. The movie keeps its
    // own size, as the bar test shows with a 1 × 1 rectangle.
    media::MovieController MakeAt(const std::string& path) {
        EXPECT_TRUE(movie.OpenFile(path.c_str()));
        holder.reset(media::NewMovieController(*movie.movie, port, tb::MakeRect(10, 20, 50, 50),
                                               media::mcTopLeftMovie));
        EXPECT_TRUE(holder);
        (void)media::MCSetVisible(holder.get(), true);
        bool on = true;
        (void)media::MCDoAction(holder.get(), media::mcActionSetKeysEnabled, &on);
        return holder.get();
    }

    // Presses reach the controller as the player passes them on.
    void RouteMouseToController() {
        // The handler turns each mouse-down into an EventRecord and hands it to the controller. It
        // returns eventNotHandledErr, so the harness's own handling still runs.
        static constexpr tb::EventTypeSpec kDown[] = {{tb::kEventClassMouse, tb::kEventMouseDown}};
        (void)tb::InstallEventHandler(
            tb::GetWindowEventTarget(window),
            [this](tb::EventHandlerCallRef, tb::EventRef event) {
                tb::EventRecord record;
                (void)tb::ConvertEventRefToEventRecord(event, &record);
                (void)media::MCIsPlayerEvent(holder.get(), &record);
                return tb::eventNotHandledErr;
            },
            kDown, nullptr);
    }

    // Point stores v before h, and both get the window content's origin added.
    static tb::Point Global(int h, int v) {
        return tb::Point{int16_t(kTop + v), int16_t(kLeft + h)};
    }
    static tb::Point Middle(const tb::Rect& r) {
        return Global((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // Queues the press, the release and a quit, then runs the harness until it reaches the quit.
    void Click(tb::Point where) {
        harness.MouseDown(window, where).MouseUp(window, where).QuitApplication();
        harness.Run();
    }
    bool Key(tb::UInt32 keyCode, char character) {
        tb::EventRecord key;
        key.what = tb::keyDown;
        // The key code goes into bits 8–15 and the character into the low byte; space with key
        // code 49 gives 0x3120.
        key.message = keyCode << 8 | uint8_t(character);
        return media::MCIsPlayerEvent(holder.get(), &key);
    }
    // Passes an event record constructed with no kind set; the result is what the controller
    // reports for it.
    bool Idle() {
        const tb::EventRecord null;
        return media::MCIsPlayerEvent(holder.get(), &null);
    }
    // Movie time in units of the movie's time scale, which the frame steps below take as 600.
    int32_t Time() const { return movie.movie->time; }
    uint32_t Pixel(int h, int v) const { return tb::GetPixel32(port, h, v); }

    tb::TestHarness harness;
    tb::WindowRef window;
    tb::GrafPtr port;
    CZR_Movie movie;
    media::MovieControllerHolder holder;
};

// Rectangles list top, left, bottom, right. A 160 × 120 movie at (10, 20) ends at 140, and the bar
// below it is 16 high (140..156). The bar splits into a 16-wide play button, a 32-wide volume
// control at the right end, and the slider between them (26..138). Sound alone gives a bar 200
// wide.
TEST_F(ControllerTest, TheBarLiesBelowTheMovieAndSplitsIntoItsParts) {
    struct Case {
        const char* movie;
        bool visible;
        tb::Rect bounds, play, slider, volume;
    };
    const Case cases[] = {
        {"h264_aac.mp4",
         true,
         {20, 10, 156, 170},
         {140, 10, 156, 26},
         {140, 26, 156, 138},
         {140, 138, 156, 170}},
        {"h264_aac.mp4", false, {20, 10, 140, 170}, {}, {}, {}},
        // Sound alone: the bar only, at its own width.
        {"tone.wav",
         true,
         {20, 10, 36, 210},
         {20, 10, 36, 26},
         {20, 26, 36, 178},
         {20, 178, 36, 210}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.movie) + (c.visible ? " visible" : " hidden"));
        CZR_Movie other;
        MovieFiles();
        ASSERT_TRUE(other.OpenFile(MoviePath(c.movie).c_str()));
        media::MovieControllerHolder mc(media::NewMovieController(
            *other.movie, port, tb::MakeRect(10, 20, 1, 1), media::mcTopLeftMovie));
        ASSERT_TRUE(mc);
        EXPECT_EQ(tb::noErr, media::MCSetVisible(mc.get(), c.visible));
        tb::Rect bounds;
        ASSERT_EQ(tb::noErr, media::MCGetControllerBoundsRect(mc.get(), &bounds));
        // When the bar is hidden, the bounds are the movie box alone and each part rectangle is
        // empty.
        EXPECT_EQ(c.bounds, bounds);
        EXPECT_EQ(c.play, media::MCGetPartRect(mc.get(), media::ControllerPart::PlayButton));
        EXPECT_EQ(c.slider, media::MCGetPartRect(mc.get(), media::ControllerPart::Slider));
        EXPECT_EQ(c.volume, media::MCGetPartRect(mc.get(), media::ControllerPart::Volume));
    }
}

TEST_F(ControllerTest, NewBoundsResizeTheMovieAndANarrowBarDropsTheVolume) {
    media::MovieController mc = Make();
    // Of the 100 high, the bar keeps 16 and the movie gets 84. The bar is 40 wide, so after the
    // 16-wide play button only 24 remain, the volume control goes, and the slider takes those 24.
    ASSERT_EQ(tb::noErr, media::MCSetControllerBoundsRect(mc, tb::MakeRect(0, 0, 40, 100)));
    EXPECT_EQ(tb::MakeRect(0, 0, 40, 84), movie.movie->box);
    EXPECT_TRUE(media::MCGetPartRect(mc, media::ControllerPart::Volume).IsEmpty());
    EXPECT_EQ(tb::MakeRect(16, 84, 24, 16),
              media::MCGetPartRect(mc, media::ControllerPart::Slider));
    // Hidden, the bounds are the movie box itself.
    ASSERT_EQ(tb::noErr, media::MCSetVisible(mc, false));
    ASSERT_EQ(tb::noErr, media::MCSetControllerBoundsRect(mc, tb::MakeRect(5, 5, 60, 50)));
    EXPECT_EQ(tb::MakeRect(5, 5, 60, 50), movie.movie->box);
}

TEST_F(ControllerTest, ActionsKeepTheirValuesAndRefuseWhatTheyCannotTake) {
    media::MovieController mc = Make();
    // Starts at −1 so that the read is seen to write 0.
    int32_t flags = -1;
    EXPECT_EQ(tb::noErr, media::MCDoAction(mc, media::mcActionGetFlags, &flags));
    EXPECT_EQ(0, flags);
    flags = media::mcFlagsUseWindowPalette;
    EXPECT_EQ(tb::noErr, media::MCDoAction(mc, media::mcActionSetFlags, &flags));
    flags = 0;
    EXPECT_EQ(tb::noErr, media::MCDoAction(mc, media::mcActionGetFlags, &flags));
    EXPECT_EQ(media::mcFlagsUseWindowPalette, flags);

    struct VolumeCase {
        int16_t set, read;
    };
    // Volume is clamped to 0..0x100: 0x300 reads back as 0x100 and −5 as 0. The movie's own volume
    // matches.
    for (const VolumeCase& c : {VolumeCase{0x80, 0x80}, {0x300, 0x100}, {-5, 0}}) {
        int16_t volume = c.set;
        EXPECT_EQ(tb::noErr, media::MCDoAction(mc, media::mcActionSetVolume, &volume));
        EXPECT_EQ(tb::noErr, media::MCDoAction(mc, media::mcActionGetVolume, &volume));
        EXPECT_EQ(c.read, volume);
        EXPECT_EQ(c.read, media::GetMovieVolume(*movie.movie));
    }

    // A null parameter where a value is needed gives paramErr, an unknown action gives
    // badComponentSelector, and a null controller gives paramErr.
    EXPECT_EQ(tb::paramErr, media::MCDoAction(mc, media::mcActionGetFlags, nullptr));
    EXPECT_EQ(tb::paramErr, media::MCDoAction(mc, media::mcActionPlay, nullptr));
    EXPECT_EQ(media::badComponentSelector, media::MCDoAction(mc, 99, nullptr));
    EXPECT_EQ(tb::paramErr, media::MCDoAction(nullptr, media::mcActionIdle, nullptr));
    EXPECT_EQ(tb::noErr, media::MCEnableEditing(mc, true));
    EXPECT_TRUE(media::MCIsEditingEnabled(mc));
    // After the holder releases it, the old handle is refused with paramErr. A controller without
    // a port is never made.
    holder.reset();
    EXPECT_EQ(tb::paramErr, media::MCSetVisible(mc, true));
    EXPECT_EQ(nullptr, media::NewMovieController(*movie.movie, tb::GrafPtr(), {}, 0));
}

TEST_F(ControllerTest, PlayRunsByTheClockPauseHoldsAndPlayAtTheEndStartsAgain) {
    media::MovieController mc = Make();
    media::Fixed rate = media::GetMoviePreferredRate(*movie.movie);
    ASSERT_EQ(tb::noErr, media::MCDoAction(mc, media::mcActionPlay, &rate));
    harness.RunFor(0.5);
    Idle();
    // Half a second of model time at scale 600 is 300 units.
    EXPECT_EQ(300, Time());
    rate = 0;
    ASSERT_EQ(tb::noErr, media::MCDoAction(mc, media::mcActionPlay, &rate));
    harness.RunFor(0.5);
    Idle();
    // Play with rate 0 pauses, so a further half second leaves the time at 300.
    EXPECT_EQ(300, Time());
    EXPECT_FALSE(movie.movie->playing);

    int32_t end = movie.movie->duration;
    // From the end of the movie, play starts again at 0.
    ASSERT_EQ(tb::noErr, media::MCDoAction(mc, media::mcActionGoToTime, &end));
    rate = media::GetMoviePreferredRate(*movie.movie);
    ASSERT_EQ(tb::noErr, media::MCDoAction(mc, media::mcActionPlay, &rate));
    EXPECT_EQ(0, Time());
    EXPECT_TRUE(movie.movie->playing);
}

TEST_F(ControllerTest, PressesOnTheBarPlayPauseSeekAndSetTheVolume) {
    media::MovieController mc = Make();
    RouteMouseToController();
    const tb::Rect play = media::MCGetPartRect(mc, media::ControllerPart::PlayButton);
    const tb::Rect slider = media::MCGetPartRect(mc, media::ControllerPart::Slider);
    const tb::Rect volume = media::MCGetPartRect(mc, media::ControllerPart::Volume);

    // A press on the play button toggles between playing and paused.
    Click(Middle(play));
    EXPECT_TRUE(movie.movie->playing);
    Click(Middle(play));
    EXPECT_FALSE(movie.movie->playing);

    // A pixel of the slider is a little over eleven units of the 1200.
    Click(Middle(slider));
    EXPECT_NEAR(600, Time(), 12);
    const int v = (slider.top + slider.bottom) / 2;
    // A drag that runs past the slider's right end stops the time at the movie's duration.
    harness.MouseDown(window, Global(slider.left, v))
        .MouseMove(window, Global(slider.left + 30, v))
        .MouseMove(window, Global(slider.right + 40, v))
        .MouseUp(window, Global(slider.right + 40, v))
        .QuitApplication();
    harness.Run();
    EXPECT_EQ(movie.movie->duration, Time());

    // The volume control's left edge gives 0 and its last pixel gives the full 0x100.
    Click(Global(volume.left, (volume.top + volume.bottom) / 2));
    EXPECT_EQ(0, media::GetMovieVolume(*movie.movie));
    Click(Global(volume.right - 1, (volume.top + volume.bottom) / 2));
    EXPECT_EQ(0x100, media::GetMovieVolume(*movie.movie));

    // The movie itself and a hidden bar take no press.
    const int32_t before = Time();
    // A point inside the movie box, not on the bar.
    Click(Global(50, 50));
    ASSERT_EQ(tb::noErr, media::MCSetVisible(mc, false));
    Click(Middle(play));
    EXPECT_FALSE(movie.movie->playing);
    EXPECT_EQ(before, Time());
}

// Space toggles play. Right arrow steps 600 / 25 = 24 units, left arrow steps back and stops at 0,
// down arrow lowers the volume by 0x20, and up arrow raises it but not above 0x100.
TEST_F(ControllerTest, KeysPlayStepAndChangeTheVolumeOnlyWhenEnabled) {
    media::MovieController mc = Make();
    EXPECT_TRUE(Key(49, ' '));
    EXPECT_TRUE(movie.movie->playing);
    EXPECT_TRUE(Key(49, ' '));
    EXPECT_FALSE(movie.movie->playing);

    struct Step {
        tb::UInt32 keyCode;
        char character;
        int32_t time;
        int16_t volume;
    };
    // 25 frames a second: a frame is 24 units.
    const Step steps[] = {
        {tb::input::kVK_RightArrow, 0x1D, 24, 0x100}, {tb::input::kVK_RightArrow, 0x1D, 48, 0x100},
        {tb::input::kVK_LeftArrow, 0x1C, 24, 0x100},  {tb::input::kVK_LeftArrow, 0x1C, 0, 0x100},
        {tb::input::kVK_LeftArrow, 0x1C, 0, 0x100},   {tb::input::kVK_DownArrow, 0x1F, 0, 0xE0},
        {tb::input::kVK_UpArrow, 0x1E, 0, 0x100},     {tb::input::kVK_UpArrow, 0x1E, 0, 0x100},
    };
    for (const Step& s : steps) {
        EXPECT_TRUE(Key(s.keyCode, s.character));
        EXPECT_EQ(s.time, Time());
        EXPECT_EQ(s.volume, media::GetMovieVolume(*movie.movie));
    }
    // A right arrow while playing pauses on the next frame.
    media::Fixed rate = 0x10000;
    // 0x10000 is a rate of 1.0.
    ASSERT_EQ(tb::noErr, media::MCDoAction(mc, media::mcActionPlay, &rate));
    EXPECT_TRUE(Key(tb::input::kVK_RightArrow, 0x1D));
    EXPECT_FALSE(movie.movie->playing);
    EXPECT_EQ(24, Time());

    // A key the controller does not use is not taken.
    EXPECT_FALSE(Key(0, 'x'));
    bool off = false;
    ASSERT_EQ(tb::noErr, media::MCDoAction(mc, media::mcActionSetKeysEnabled, &off));
    // With keys turned off, even space is not taken.
    EXPECT_FALSE(Key(49, ' '));
    EXPECT_FALSE(movie.movie->playing);
}

// The arrow steps one frame of streams whose frames are counted, at the rate they are counted at:
// raw H.264, and IVF stamped 0 with no average rate, at 25 and at its header's 1000 frames a
// second (a unit of the movie's time, the nearest it comes to a millisecond).
TEST_F(ControllerTest, TheArrowStepsOneFrameOfCountedStreams) {
    const struct {
        const char* name;
        double rate;
        int32_t step; // in the movie's time scale of 600
    } cases[] = {{"raw.h264", 25, 24}, {"zero.ivf", 25, 24}, {"ms.ivf", 1000, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        holder.reset(); // the last movie's controller goes before its movie
        MakeAt(test::corpusMoviePath(c.name).string());
        // The frame rate is checked first, since the step size follows from it.
        EXPECT_DOUBLE_EQ(c.rate, media::GetMovieFrameRate(*movie.movie));
        ASSERT_TRUE(Key(tb::input::kVK_RightArrow, 0x1D));
        EXPECT_EQ(c.step, Time());
        ASSERT_TRUE(Key(tb::input::kVK_RightArrow, 0x1D));
        EXPECT_EQ(2 * c.step, Time());
        ASSERT_TRUE(Key(tb::input::kVK_LeftArrow, 0x1C));
        EXPECT_EQ(c.step, Time());
    }
}

TEST_F(ControllerTest, TheBarShowsTheStateAndIdleRedrawsOnlyWhatChanged) {
    media::MovieController mc = Make();
    ASSERT_EQ(tb::noErr, media::MCDraw(mc));
    const tb::Rect slider = media::MCGetPartRect(mc, media::ControllerPart::Slider);
    const tb::Rect play = media::MCGetPartRect(mc, media::ControllerPart::PlayButton);
    const int v = slider.top + 3;
    EXPECT_EQ(kBarPixel, Pixel(slider.left + 50, v));
    // At time 0 the slider's thumb sits at its left end.
    EXPECT_EQ(kMarkPixel, Pixel(slider.left + 3, v)); // the thumb at time 0
    // Paused: a triangle's point column; playing: the gap between the two bars is empty.
    EXPECT_EQ(kMarkPixel, Pixel(play.left + 5, (play.top + play.bottom) / 2));
    EXPECT_EQ(kBarPixel, Pixel(play.left + 8, play.top + 3));

    // The frame shows in the movie box.
    CZR_Image frame;
    // Getting the frame moves the movie box to (0, 0), so the box is put back at (10, 20) before
    // the port is read.
    ASSERT_TRUE(movie.GetFrameImage(0, &frame, nullptr, 24));
    ASSERT_TRUE(movie.movie->box == tb::MakeRect(0, 0, 160, 120)); // GetFrameImage moved it
    movie.movie->box = tb::MakeRect(10, 20, 160, 120);
    // The centre of the 160 × 120 box is at (10 + 80, 20 + 60). The red channel is compared with
    // frame pixel (80, 60), allowing a difference of 3.
    const uint32_t shown = Pixel(10 + 80, 20 + 60);
    const unsigned char* rgb = frame.pixels + (60 * 160 + 80) * 3;
    EXPECT_NEAR(rgb[0], int(shown >> 16 & 0xFF), 3);

    // Paused and unchanged, idle draws nothing over a scribbled pixel.
    tb::SetPixel32(port, 90, 80, 0xFF123456);
    // The scribble sits on that same centre pixel. When paused and unchanged, idle reports nothing
    // and leaves the pixel alone.
    EXPECT_FALSE(Idle());
    EXPECT_EQ(0xFF123456u, Pixel(90, 80));

    media::Fixed rate = 0x10000;
    ASSERT_EQ(tb::noErr, media::MCDoAction(mc, media::mcActionPlay, &rate));
    EXPECT_EQ(kMarkPixel, Pixel(play.left + 5, play.top + 4)); // the first pause bar
    EXPECT_EQ(kBarPixel, Pixel(play.left + 8, play.top + 4));
    // 2.5 s is beyond the movie's 1200 units (2 s).
    harness.RunFor(2.5);
    // Past the end at once: it ends once its first picture, still decoding, has been taken.
    ASSERT_TRUE(test::waitFor([&] {
        Idle();
        return !movie.movie->playing;
    }));
    // Playing has redrawn the frame over the scribble, and the thumb has reached the right end.
    EXPECT_NE(0xFF123456u, Pixel(90, 80));
    EXPECT_EQ(kMarkPixel, Pixel(slider.right - 4, v)); // the thumb at the end
    EXPECT_EQ(kBarPixel, Pixel(slider.left + 3, v));
    EXPECT_FALSE(movie.movie->playing);
}

TEST_F(ControllerTest, AFrameThatComesWhileTheTimeStandsStillIsDrawnAsItComes) {
    const media::MovieController mc = Make();
    const media::Movie& m = *movie.movie;
    const tb::Rect box = m.box;
    ASSERT_EQ(160, box.Width());
    media::Fixed rate = media::GetMoviePreferredRate(m);
    ASSERT_EQ(tb::noErr, media::MCDoAction(mc, media::mcActionPlay, &rate));
    // The model's clock stands still throughout: only frames arrive.
    auto idleUntilFrameAt = [&](int64_t micros) {
        // Polls idle once a millisecond, for up to 20 real seconds, until playback's current frame
        // is stamped with the given microseconds.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            Idle();
            const media::PlaybackFrame* frame = m.playback ? m.playback->CurrentFrame() : nullptr;
            if ((frame && frame->micros == micros) || std::chrono::steady_clock::now() > giveUp) {
                return frame && frame->micros == micros;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    // Only frame arrival moves playback here, because the harness never runs the clock in this
    // test.
    ASSERT_TRUE(idleUntilFrameAt(0));
    // Sent to 1 s while playing, the frame there comes after the seek.
    int32_t second = 600;
    // A seek to 600 units, that is 1 s, while playing.
    ASSERT_EQ(tb::noErr, media::MCDoAction(mc, media::mcActionGoToTime, &second));
    ASSERT_TRUE(idleUntilFrameAt(1000000));
    EXPECT_EQ(600, Time());
    // What the port shows is that frame, not the one before the seek.
    const long rowBytes = long(box.Width()) * 4;
    std::vector<uint8_t> expected(size_t(rowBytes) * size_t(box.Height()));
    // Renders the frame at 1 s as ARGB into a buffer of 4 bytes per pixel, to compare with the
    // port.
    ASSERT_TRUE(m.av->DrawArgbAt(1000000, expected.data(), rowBytes, box.Width(), box.Height()));
    int off = 0;
    for (int y = 0; y < box.Height(); ++y) {
        for (int x = 0; x < box.Width(); ++x) {
            const uint32_t shown = Pixel(box.left + x, box.top + y);
            const uint8_t* want = &expected[size_t(y) * size_t(rowBytes) + size_t(x) * 4];
            for (int c = 0; c < 3; ++c) {
                // Shifts of 16, 8 and 0 take red, green and blue from the port pixel. want[1 + c]
                // skips the leading byte of each ARGB pixel.
                const int channel = int(shown >> (16 - 8 * c)) & 0xFF;
                if (std::abs(channel - int(want[1 + c])) > 8) {
                    ++off;
                    break;
                }
            }
        }
    }
    // A pixel counts as off if any channel differs by more than 8. Fewer than 1% may be off, which
    // is 160 × 120 / 100 = 192 pixels.
    EXPECT_LT(off, box.Width() * box.Height() / 100);
}

TEST_F(ControllerTest, ASuspendedControllerNeitherDrawsNorTakesInput) {
    media::MovieController mc = Make();
    ASSERT_EQ(tb::noErr, media::MCDoAction(mc, media::mcActionSuspend, nullptr));
    // (20, 145) lies inside the bar, which spans 140..156 down and 10..170 across.
    tb::SetPixel32(port, 20, 145, 0xFF123456);
    EXPECT_EQ(tb::noErr, media::MCDraw(mc));
    EXPECT_FALSE(Key(49, ' '));
    EXPECT_EQ(0xFF123456u, Pixel(20, 145));
    EXPECT_FALSE(movie.movie->playing);
    ASSERT_EQ(tb::noErr, media::MCDoAction(mc, media::mcActionResume, nullptr));
    // Resuming redraws the bar over the scribble and lets keys through again.
    EXPECT_NE(0xFF123456u, Pixel(20, 145));
    EXPECT_TRUE(Key(49, ' '));
}

// With the window disposed, drawing still returns noErr and space still plays. The clock carries
// the time to 300 after half a second, while idle reports nothing.
TEST_F(ControllerTest, AWindowThatWentFirstLeavesTheControllerWorkingWithoutDrawing) {
    media::MovieController mc = Make();
    ASSERT_EQ(tb::noErr, tb::DisposeWindow(window));
    EXPECT_EQ(tb::noErr, media::MCDraw(mc));
    EXPECT_TRUE(Key(49, ' '));
    harness.RunFor(0.5);
    EXPECT_FALSE(Idle());
    EXPECT_EQ(300, Time());
}

TEST(EventRecordTest, CarbonEventsConvertToTheirClassicRecords) {
    tb::TestHarness harness;
    struct Case {
        tb::EventClass eventClass;
        tb::EventKind kind;
        bool converts;
        tb::UInt16 what;
    };
    // Mouse down and up, raw key down and repeat, window update and activation convert. Mouse
    // moved and window close do not convert, and what stays nullEvent.
    const Case cases[] = {
        {tb::kEventClassMouse, tb::kEventMouseDown, true, tb::mouseDown},
        {tb::kEventClassMouse, tb::kEventMouseUp, true, tb::mouseUp},
        {tb::kEventClassMouse, tb::kEventMouseMoved, false, tb::nullEvent},
        {tb::kEventClassKeyboard, tb::kEventRawKeyDown, true, tb::keyDown},
        {tb::kEventClassKeyboard, tb::kEventRawKeyRepeat, true, tb::autoKey},
        {tb::kEventClassWindow, tb::kEventWindowUpdate, true, tb::updateEvt},
        {tb::kEventClassWindow, tb::kEventWindowActivated, true, tb::activateEvt},
        {tb::kEventClassWindow, tb::kEventWindowClose, false, tb::nullEvent},
    };
    for (const Case& c : cases) {
        tb::Event event(c.eventClass, c.kind);
        event.SetTime(2.0);
        event.Set(tb::kEventParamMouseLocation, tb::Point{7, 9});
        event.Set(tb::kEventParamKeyCode, tb::UInt32(124));
        event.Set(tb::kEventParamKeyMacCharCodes, char(0x1D));
        event.Set(tb::kEventParamKeyModifiers, tb::EventModifiers(tb::shiftKey));
        tb::EventRecord record;
        // Time, location and modifiers are filled in for every case, converted or not.
        EXPECT_EQ(c.converts, tb::ConvertEventRefToEventRecord(&event, &record));
        EXPECT_EQ(c.what, record.what);
        // 2.0 s at 60 ticks a second is 120.
        EXPECT_EQ(120u, record.when);
        EXPECT_EQ((tb::Point{7, 9}), record.where);
        const bool key = c.eventClass == tb::kEventClassKeyboard;
        // Only keyboard events carry a message: key code 124 shifted left 8, OR the character
        // 0x1D, is 0x7C1D.
        EXPECT_EQ(key ? 0x7C1Du : 0u, record.message);
        const bool activated = c.what == tb::activateEvt;
        // Activation adds activeFlag to the shift modifier.
        EXPECT_EQ(activated ? tb::shiftKey | tb::activeFlag : tb::shiftKey, record.modifiers);
    }
    tb::EventRecord record;
    // A null event gives false and a null record.
    EXPECT_FALSE(tb::ConvertEventRefToEventRecord(nullptr, &record));
    EXPECT_EQ(tb::nullEvent, record.what);
}

} // namespace
} // namespace zr::media_test
