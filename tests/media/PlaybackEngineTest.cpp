// The playing engine: frames decoded ahead on the decoder thread, seeks, stops, damaged files,
// the sound device's clock and volume. The silent clock is the test's; the sound device is a
// fake the test reads and moves.

#include "MovieFiles.h"

#include "platform/media/Movies.h"
#include "tests/support/MediaTools.h"
#include "tests/support/MovieCorpus.h"

#include "tests/support/ThreadCount.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

namespace zr::media_test {
namespace {

namespace media = zr::media;

int64_t now = 0;

// What the fake device was given and what the test makes it answer.
struct FakeDevice {
    media::AudioSource* source = nullptr;
    media::AudioFormat format;
    int64_t played = 0;
    bool failed = false;
    int opened = 0;

    // Whole sample frames from the source, waiting until `count` samples came.
    std::vector<int16_t> Read(size_t count) {
        std::vector<int16_t> got;
        std::vector<int16_t> buffer(count);
        zr::test::waitFor([&] {
            const size_t n = source ? source->ReadAudio({buffer.data(), count - got.size()}) : 0;
            got.insert(got.end(), buffer.begin(), buffer.begin() + std::ptrdiff_t(n));
            return got.size() == count;
        });
        return got;
    }
};

class FakeOutput : public media::AudioOutput {
public:
    explicit FakeOutput(FakeDevice& device) : device_(device) {}
    ~FakeOutput() override { device_.source = nullptr; }
    media::AudioFormat Format() const override { return device_.format; }
    int64_t PlayedMicros() const override { return device_.played; }
    bool Failed() const override { return device_.failed; }

private:
    FakeDevice& device_;
};

class PlaybackEngineTest : public ::testing::Test {
protected:
    PlaybackEngineTest() {
        now = 5000000;
        media::SetMovieClockSourceForTesting([] { return now; });
    }
    ~PlaybackEngineTest() override {
        media::SetMovieClockSourceForTesting(nullptr);
        media::SetAudioOutputMaker(nullptr);
    }

    // A device that opens in the format asked for; a new one starts its time at 0.
    void InstallDevice() {
        media::SetAudioOutputMaker(
            [this](const media::AudioFormat& wanted, media::AudioSource& source) {
                device.source = &source;
                device.format = wanted;
                device.played = 0;
                ++device.opened;
                return std::make_unique<FakeOutput>(device);
            });
    }

    std::unique_ptr<media::Movie> Open(const std::string& name) {
        auto movie = media::NewMovieFromFile(MoviePath(name));
        EXPECT_TRUE(movie) << name;
        return movie;
    }

    FakeDevice device;
};

int64_t ShownMicros(const media::Movie& movie) {
    const media::PlaybackFrame* frame = movie.playback ? movie.playback->CurrentFrame() : nullptr;
    return frame ? frame->micros : -1;
}

// Waits until the frame taken is the one showing at `micros` for frames `frameMicros` long.
bool WaitForFrameAt(media::Movie& movie, int64_t micros, int64_t frameMicros) {
    return zr::test::waitFor([&] {
        media::MoviesTask(movie);
        if (!movie.playback || !movie.playback->CurrentFrame()) {
            return false;
        }
        const int64_t shown = ShownMicros(movie);
        return shown <= micros && shown + frameMicros > micros;
    });
}

// The largest difference between the port's A,R,G,B pixels and RGB rows of the same size.
int LargestDifference(tb::GWorldPtr port, const std::string& rgb) {
    const uint8_t* base = tb::GetPixBaseAddr(port);
    const long rowBytes = tb::GetPixRowBytes(port);
    const tb::Rect bounds = tb::GetPortBounds(port);
    const int width = bounds.Width();
    int largest = 0;
    for (size_t i = 0; i < rgb.size(); ++i) {
        const size_t pixel = i / 3;
        const uint8_t* at =
            base + long(pixel / size_t(width)) * rowBytes + long(pixel % size_t(width)) * 4;
        largest = std::max(largest, std::abs(int(uint8_t(rgb[i])) - int(at[1 + i % 3])));
    }
    return largest;
}

std::string FfmpegFrame(const std::string& path, int index) {
    return test::ffmpegOutput({"-i", path, "-vf", "select=eq(n\\," + std::to_string(index) + ")",
                               "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
}

TEST_F(PlaybackEngineTest, TheDecoderStopsAFewFramesAheadAndRefillsAsTheClockMoves) {
    auto movie = Open("h264_aac.mp4");
    ASSERT_TRUE(movie);
    media::StartMovie(*movie);
    ASSERT_TRUE(movie->playback);
    ASSERT_TRUE(zr::test::waitFor(
        [&] { return movie->playback->WaitingFrames() == media::MoviePlayback::kQueueFrames; }));
    // Held there while the clock stands: the queue never grows past its bound.
    for (int i = 0; i < 50; ++i) {
        EXPECT_LE(movie->playback->WaitingFrames(), media::MoviePlayback::kQueueFrames);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    media::MoviesTask(*movie);
    EXPECT_EQ(0, ShownMicros(*movie));
    // Half a second on: the frames already past are skipped, the one due shows and the queue
    // fills again behind it.
    now += 500000;
    ASSERT_TRUE(WaitForFrameAt(*movie, 500000, 40000));
    ASSERT_TRUE(zr::test::waitFor(
        [&] { return movie->playback->WaitingFrames() == media::MoviePlayback::kQueueFrames; }));
    EXPECT_TRUE(movie->playing);
    EXPECT_EQ(300, movie->time);
}

TEST_F(PlaybackEngineTest, SeekingWhilePlayingDrawsTheFrameAtTheNewTime) {
    const std::string path = MoviePath("h264_aac.mp4");
    auto movie = Open("h264_aac.mp4");
    ASSERT_TRUE(movie);
    tb::GWorldPtr port;
    ASSERT_EQ(tb::noErr, tb::NewGWorld(&port, 32, movie->box));
    media::StartMovie(*movie);
    now += 200000;
    ASSERT_TRUE(WaitForFrameAt(*movie, 200000, 40000));
    // Backwards and forwards while the decoder is ahead of the clock: what it had decoded is
    // dropped, and the frame drawn is the frame at the time sought.
    for (const int32_t time : {1020, 120, 900}) {
        media::SetMovieTime(*movie, time);
        ASSERT_TRUE(movie->playing);
        const int64_t micros = int64_t(time) * 1000000 / 600;
        ASSERT_TRUE(WaitForFrameAt(*movie, micros, 40000)) << time;
        media::DrawMovieFrame(*movie, port);
        EXPECT_LE(LargestDifference(port, FfmpegFrame(path, int(micros / 40000))), 3) << time;
    }
    tb::DisposeGWorld(port);
}

// A phone movie turned by its display matrix plays upright in a box of its shown size.
TEST_F(PlaybackEngineTest, ATurnedMovieDrawsUprightWhilePlaying) {
    const std::string path = test::corpusMoviePath("rotated.mp4").string();
    auto movie = media::NewMovieFromFile(path);
    ASSERT_TRUE(movie);
    EXPECT_EQ(90, movie->box.Width());
    EXPECT_EQ(160, movie->box.Height());
    tb::GWorldPtr port;
    ASSERT_EQ(tb::noErr, tb::NewGWorld(&port, 32, movie->box));
    media::StartMovie(*movie);
    ASSERT_TRUE(WaitForFrameAt(*movie, 0, 100000));
    media::DrawMovieFrame(*movie, port);
    EXPECT_LE(LargestDifference(port, FfmpegFrame(path, 0)), 3);
    tb::DisposeGWorld(port);
}

// Two seconds at 25 frames a second in a program stream, made alike on every machine. Its
// demuxer seeks to the packet of a time stamp, not to a key frame.
std::string ProgramStream() {
    const std::string path = ScratchPath("program.mpg");
    EXPECT_TRUE(test::runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=96x64:rate=25:duration=2",
                                 "-threads", "1", "-c:v", "mpeg1video", "-f", "mpeg", path}));
    return path;
}

TEST_F(PlaybackEngineTest, PlayingFromInsideAGroupOfPicturesShowsTheFrameAtThatTime) {
    const std::string path = ProgramStream();
    auto movie = media::NewMovieFromFile(path);
    ASSERT_TRUE(movie);
    tb::GWorldPtr port;
    ASSERT_EQ(tb::noErr, tb::NewGWorld(&port, 32, movie->box));
    // Started at each time, then sought to each while playing.
    for (const bool whilePlaying : {false, true}) {
        for (const int32_t time : {264, 150, 500, 1000, 0, 696}) {
            if (!whilePlaying) {
                media::StopMovie(*movie);
            }
            media::SetMovieTime(*movie, time);
            if (!movie->playing) {
                media::StartMovie(*movie);
            }
            const int64_t micros = int64_t(time) * 1000000 / 600;
            ASSERT_TRUE(WaitForFrameAt(*movie, micros, 40000))
                << whilePlaying << " " << time << " shows " << ShownMicros(*movie);
            media::DrawMovieFrame(*movie, port);
            EXPECT_LE(LargestDifference(port, FfmpegFrame(path, int(micros / 40000))), 3)
                << whilePlaying << " " << time;
        }
    }
    // Stopped, the frame drawn at each time is read on its own.
    media::StopMovie(*movie);
    for (const int32_t time : {264, 150, 500, 1000, 0, 696}) {
        media::SetMovieTime(*movie, time);
        media::DrawMovieFrame(*movie, port);
        const int64_t micros = int64_t(time) * 1000000 / 600;
        EXPECT_LE(LargestDifference(port, FfmpegFrame(path, int(micros / 40000))), 3) << time;
    }
    tb::DisposeGWorld(port);
}

TEST_F(PlaybackEngineTest, StoppingOrDisposingWhileDecodingEndsTheThreadAndKeepsTheTime) {
    const std::size_t threads = test::threadCount();
    for (int round = 0; round < 3; ++round) {
        auto movie = Open("h264_aac.mp4");
        ASSERT_TRUE(movie);
        media::SetMovieTime(*movie, 600);
        media::StartMovie(*movie);
        if (round == 1) {
            ASSERT_TRUE(WaitForFrameAt(*movie, 1000000, 40000));
        }
        now += 100000;
        if (round == 2) {
            movie.reset(); // disposed while it plays
            EXPECT_TRUE(test::threadsBackTo(threads));
            continue;
        }
        media::StopMovie(*movie);
        EXPECT_TRUE(test::threadsBackTo(threads));
        EXPECT_FALSE(movie->playing);
        EXPECT_FALSE(movie->playback);
        EXPECT_EQ(media::MovieStop::None, movie->playStop);
        EXPECT_EQ(660, movie->time);
        // Stopped, the frame drawn is the one at the time it stopped.
        EXPECT_TRUE(media::EnsureMovieFrame(*movie));
    }
}

TEST_F(PlaybackEngineTest, ADamagedFrameIsSkippedAndTheMoviePlaysOnToItsEnd) {
    auto movie = media::NewMovieFromFile(DamagedMovie("damaged.avi", 3, 1));
    ASSERT_TRUE(movie);
    media::StartMovie(*movie);
    // The frame before the damage shows on in its place; the frames after it come.
    for (int frame = 0; frame < 30; ++frame) {
        now = 5000000 + frame * 100000;
        const int shown = frame == 15 ? 14 : frame;
        ASSERT_TRUE(WaitForFrameAt(*movie, shown * 100000, frame == 15 ? 200000 : 100000)) << frame;
        ASSERT_TRUE(movie->playing);
    }
    // Playing ends once the workers have read the file to its end, which they do in real time.
    now = 5000000 + 3000000;
    EXPECT_TRUE(zr::test::waitFor([&] {
        media::MoviesTask(*movie);
        return !movie->playing;
    }));
    EXPECT_EQ(movie->duration, movie->time);
    EXPECT_EQ(media::MovieStop::None, movie->playStop);
}

TEST_F(PlaybackEngineTest, DamageThatGoesOnStopsPlayingThereWithItsReason) {
    auto movie = media::NewMovieFromFile(DamagedMovie("ruined.avi", 40, 400));
    ASSERT_TRUE(movie);
    media::StartMovie(*movie);
    // The clock runs on frame by frame; the frames before the damage all show.
    for (int frame = 0; frame < 15; ++frame) {
        now = 5000000 + frame * 100000;
        ASSERT_TRUE(WaitForFrameAt(*movie, frame * 100000, 100000)) << frame;
        ASSERT_TRUE(movie->playing);
    }
    // The last good frame shows its time out.
    now = 5000000 + 1450000;
    media::MoviesTask(*movie);
    EXPECT_TRUE(movie->playing);
    EXPECT_EQ(media::MovieStop::None, movie->playStop);
    now = 5000000 + 2000000;
    ASSERT_TRUE(zr::test::waitFor([&] {
        media::MoviesTask(*movie);
        return !movie->playing;
    }));
    EXPECT_EQ(media::MovieStop::PictureDamaged, movie->playStop);
    EXPECT_FALSE(movie->playback);
    EXPECT_EQ(1200, movie->time); // where the clock was when the damage was met
    // Playing again clears the reason.
    media::SetMovieTime(*movie, 0);
    media::StartMovie(*movie);
    EXPECT_EQ(media::MovieStop::None, movie->playStop);
}

TEST_F(PlaybackEngineTest, TheSoundDeviceIsTheClockWhileItPlays) {
    InstallDevice();
    auto movie = Open("h264_aac.mp4");
    ASSERT_TRUE(movie);
    media::StartMovie(*movie);
    ASSERT_EQ(1, device.opened);
    EXPECT_EQ(44100, device.format.rate);
    EXPECT_EQ(1, device.format.channels);
    // The silent clock runs away; the device has played nothing yet.
    now += 3000000;
    media::MoviesTask(*movie);
    EXPECT_EQ(0, movie->time);
    device.played = 500000;
    media::MoviesTask(*movie);
    EXPECT_EQ(300, movie->time);
    device.played = 1000000;
    ASSERT_TRUE(WaitForFrameAt(*movie, 1000000, 40000));
    EXPECT_EQ(600, movie->time);
    // A seek opens the device afresh, its time counted from the time sought.
    media::SetMovieTime(*movie, 900);
    EXPECT_EQ(2, device.opened);
    device.played = 100000;
    media::MoviesTask(*movie);
    EXPECT_EQ(960, movie->time);
    // A failed device hands over to the silent clock where it stood.
    device.failed = true;
    media::MoviesTask(*movie);
    EXPECT_EQ(960, movie->time);
    now += 200000;
    media::MoviesTask(*movie);
    EXPECT_EQ(1080, movie->time);
    EXPECT_TRUE(movie->playing);
}

TEST_F(PlaybackEngineTest, PlayingOnFromATimeBetweenMicrosecondsDoesNotStepBack) {
    InstallDevice();
    auto movie = Open("h264_aac.mp4");
    ASSERT_TRUE(movie);
    // Times of 600 a second that are no whole number of microseconds.
    for (const int32_t time : {1, 10, 599, 601}) {
        media::SetMovieTime(*movie, time);
        media::StartMovie(*movie);
        device.played = 0;
        media::MoviesTask(*movie);
        EXPECT_EQ(time, movie->time);
        media::StopMovie(*movie);
        EXPECT_EQ(time, movie->time);
    }
}

TEST_F(PlaybackEngineTest, AfterTheLastSamplesTheDevicesTimeRunsUntilItPlayedThem) {
    const std::string path = ScratchPath("one_second.wav");
    ASSERT_TRUE(test::runFfmpeg(
        {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=1", path}));
    InstallDevice();
    auto movie = Open(path);
    ASSERT_TRUE(movie);
    media::StartMovie(*movie);
    ASSERT_EQ(1, device.opened);
    // The device takes the whole sound at once, as one with a deep buffer may.
    std::vector<int16_t> buffer(4096);
    size_t taken = 0;
    ASSERT_TRUE(zr::test::waitFor([&] {
        taken += device.source->ReadAudio({buffer.data(), buffer.size()});
        return movie->playback->Drained();
    }));
    EXPECT_EQ(44100u, taken);
    // It still plays what it holds: its time, not the silent clock's.
    device.played = 700000;
    media::MoviesTask(*movie);
    EXPECT_EQ(420, movie->time);
    now += 100000;
    device.played = 900000;
    media::MoviesTask(*movie);
    EXPECT_EQ(540, movie->time);
    // Played out, the silent clock goes on from where the device's time last stood.
    device.played = 1000000;
    media::MoviesTask(*movie);
    EXPECT_EQ(540, movie->time);
    now += 100000;
    media::MoviesTask(*movie);
    EXPECT_FALSE(movie->playing);
    EXPECT_EQ(600, movie->time);
}

TEST_F(PlaybackEngineTest, TheSoundDeviceStartsAtTheTimeSet) {
    InstallDevice();
    auto movie = Open("h264_aac.mp4");
    ASSERT_TRUE(movie);
    // Times that are no whole number of microseconds among them.
    for (const int32_t time : {313, 314, 900, 1}) {
        media::StopMovie(*movie);
        media::SetMovieTime(*movie, time);
        media::StartMovie(*movie);
        media::MoviesTask(*movie);
        EXPECT_EQ(time, movie->time);
        device.played = 50000;
        media::MoviesTask(*movie);
        EXPECT_EQ(time + 30, movie->time);
    }
}

TEST_F(PlaybackEngineTest, WithoutADeviceOrSoundTheSilentClockPlays) {
    // No device at all, and a device for a movie without sound.
    for (const bool withDevice : {false, true}) {
        if (withDevice) {
            InstallDevice();
        }
        auto movie = Open(withDevice ? "video_only.mkv" : "h264_aac.mp4");
        ASSERT_TRUE(movie);
        media::StartMovie(*movie);
        now += 500000;
        media::MoviesTask(*movie);
        EXPECT_EQ(300, movie->time) << withDevice;
        EXPECT_EQ(0, device.opened);
    }
}

TEST_F(PlaybackEngineTest, TheVolumeScalesTheSamplesTheDeviceTakes) {
    InstallDevice();
    auto movie = Open("tone.wav");
    ASSERT_TRUE(movie);
    EXPECT_EQ(0x100, media::GetMovieVolume(*movie));
    media::StartMovie(*movie);
    ASSERT_EQ((media::AudioFormat{8000, 1}.rate), device.format.rate);
    const std::vector<int16_t> full = device.Read(800);
    ASSERT_EQ(800u, full.size());
    int16_t loudest = 0;
    for (int16_t sample : full) {
        loudest = std::max<int16_t>(loudest, int16_t(std::abs(sample)));
    }
    ASSERT_GT(loudest, 1000);

    // The same stretch again at half the volume.
    media::StopMovie(*movie);
    media::SetMovieTime(*movie, 0);
    media::SetMovieVolume(*movie, 0x80);
    EXPECT_EQ(0x80, media::GetMovieVolume(*movie));
    media::StartMovie(*movie);
    const std::vector<int16_t> half = device.Read(800);
    ASSERT_EQ(800u, half.size());
    for (size_t i = 0; i < full.size(); ++i) {
        ASSERT_EQ(int16_t(full[i] * 0x80 / 0x100), half[i]) << i;
    }
    // Muted while playing: what the device takes from then on is silence.
    media::SetMovieVolume(*movie, 0);
    for (int16_t sample : device.Read(800)) {
        ASSERT_EQ(0, sample);
    }
}

// A device that takes samples on a thread of its own, as real ones do, until it is closed; its
// time is what it took.
class PullingOutput : public media::AudioOutput {
public:
    PullingOutput(const media::AudioFormat& format, media::AudioSource& source,
                  std::atomic<size_t>& total)
        : format_(format), puller_([this, &source, &total](const std::stop_token& stop) {
              std::vector<int16_t> buffer(size_t(format_.channels) * 64);
              while (!stop.stop_requested()) {
                  const size_t n = source.ReadAudio(buffer);
                  taken_ += n;
                  total += n;
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          }) {}
    media::AudioFormat Format() const override { return format_; }
    int64_t PlayedMicros() const override {
        return int64_t(taken_ / size_t(format_.channels)) * 1000000 / format_.rate;
    }
    bool Failed() const override { return false; }

private:
    const media::AudioFormat format_;
    std::atomic<size_t> taken_{0};
    std::jthread puller_; // last: stopped and joined before the rest goes
};

TEST_F(PlaybackEngineTest, ADeviceTakingSamplesOnItsOwnThreadPlaysOnThroughSeeksAndVolume) {
    std::atomic<size_t> taken{0};
    media::SetAudioOutputMaker(
        [&taken](const media::AudioFormat& wanted, media::AudioSource& source) {
            return std::make_unique<PullingOutput>(wanted, source, taken);
        });
    auto movie = Open("h264_aac.mp4");
    ASSERT_TRUE(movie);
    media::StartMovie(*movie);
    // Each seek opens a new device while the workers decode; sound comes again after each.
    for (const int32_t time : {300, 0, 900, 600}) {
        const size_t before = taken;
        ASSERT_TRUE(zr::test::waitFor([&] {
            media::MoviesTask(*movie);
            return taken > before;
        })) << time;
        media::SetMovieVolume(*movie, int16_t(0x100 - time / 8));
        media::SetMovieTime(*movie, time);
    }
    EXPECT_TRUE(movie->playing);
    media::StopMovie(*movie);
}

TEST_F(PlaybackEngineTest, EveryKindOfTestMovieGivesItsPictureAndSoundWhilePlaying) {
    InstallDevice();
    for (const MovieFile& file : MovieFiles()) {
        auto movie = Open(file.name);
        ASSERT_TRUE(movie);
        const media::MovieTrack* video = movie->av->VideoTrack();
        // From the start and again from the middle, read afresh after the seek.
        for (const int32_t time : {0, movie->duration / 2}) {
            media::SetMovieTime(*movie, time);
            media::StartMovie(*movie);
            const int64_t micros = int64_t(time) * 1000000 / 600;
            if (video) {
                device.played = 0;
                EXPECT_TRUE(WaitForFrameAt(*movie, micros, int64_t(1000000 / video->frameRate)))
                    << file.name << " " << time << " shows " << ShownMicros(*movie);
            }
            if (movie->av->SoundTrack()) {
                EXPECT_EQ(64u, device.Read(64).size()) << file.name << " " << time;
            }
            media::StopMovie(*movie);
            EXPECT_EQ(media::MovieStop::None, movie->playStop) << file.name;
        }
    }
}

TEST(AudioVolumeTest, GainIsEightDotEightFixedAndClipped) {
    struct Case {
        int16_t volume;
        std::vector<int16_t> in;
        std::vector<int16_t> out;
    };
    const std::vector<Case> cases = {
        {0x100, {1000, -32768, 32767}, {1000, -32768, 32767}},
        {0x80, {1000, -1001, 32767}, {500, -500, 16383}},
        {0x200, {1000, 20000, -20000}, {2000, 32767, -32768}},
        {0, {1000, -1000}, {0, 0}},
        {-0x100, {1000, -1000}, {0, 0}}, // a negative volume is muted
    };
    for (const auto& c : cases) {
        std::vector<int16_t> samples = c.in;
        media::ApplyVolume(samples, c.volume);
        EXPECT_EQ(c.out, samples) << c.volume;
    }
}

} // namespace
} // namespace zr::media_test
