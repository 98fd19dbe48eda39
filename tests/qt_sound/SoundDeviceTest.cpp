// The sound output on a real device: a private sound server with a null output stands in for the
// sound card. With the silent clock held still, a movie's time can only move by the device's.

#include "tests/qt/QtTestWaits.h"

#include "platform/media/AudioOutput.h"
#include "platform/media/Movies.h"
#include "platform/qt/QtBackend.h"
#include "platform/toolbox/Backend.h"
#include "tests/support/MediaTools.h"
#include "tests/support/MovieCorpus.h"
#include "tests/support/SoundServer.h"
#include "tests/support/TestEnvironment.h"

#include <QAudioDevice>
#include <QMediaDevices>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

namespace zr::qt {
namespace {

int g_argc = 1;
char g_name[] = "zr_qt_sound_tests";
char* g_argv[] = {g_name, nullptr};

// Generous: only guards against a hang.
constexpr int kLimitMs = 60000;
constexpr int kRate = 44100;
constexpr int kChannels = 2;

// The silent clock, held still unless a test moves it.
int64_t now = 1000000;

// Gives a tone, but no more sample frames than it is allowed; counts the device's reads.
class MeteredSource : public media::AudioSource {
public:
    size_t ReadAudio(std::span<int16_t> out) override {
        ++reads_;
        const size_t frames = std::min(out.size() / kChannels, allowed_.load() - given_.load());
        for (size_t i = 0; i < frames * kChannels; ++i) {
            out[i] = int16_t((given_ * kChannels + i) % 64 * 200 - 6400);
        }
        given_ += frames;
        return frames * kChannels;
    }
    void Allow(size_t frames) { allowed_ += frames; }
    size_t Given() const { return given_; }
    int Reads() const { return reads_; }
    // The time of the frames given so far.
    int64_t GivenMicros() const { return int64_t(given_.load()) * 1000000 / kRate; }

private:
    std::atomic<size_t> allowed_{0};
    std::atomic<size_t> given_{0};
    std::atomic<int> reads_{0};
};

class SoundDeviceTest : public ::testing::Test {
protected:
    // One server for the program: the sound library connects once, when it first starts.
    static void SetUpTestSuite() {
        folder = new test::TempDir("sound");
        server = new test::SoundServer(folder->path());
        setenv("PULSE_SERVER", server->serverAddress().c_str(), 1);
    }
    static void TearDownTestSuite() {
        delete server;
        delete folder;
        server = nullptr;
        folder = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(server->ready()) << "the sound server did not start";
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        tb::ResetToolbox();
        ASSERT_TRUE(StartQtBackend(g_argc, g_argv));
        ASSERT_FALSE(QMediaDevices::defaultAudioOutput().isNull());
        now = 1000000;
        media::SetMovieClockSourceForTesting([] { return now; });
    }
    void TearDown() override {
        media::SetMovieClockSourceForTesting(nullptr);
        StopQtBackend();
    }

    static bool StreamsBecome(int count) {
        return WaitUntil([&] { return server->streams() == count; }, kLimitMs);
    }

    // A movie of 2 s with a picture at 10 frames a second and a tone, in the test's folder.
    std::unique_ptr<media::Movie> ToneMovie() {
        const std::string path = (movies.path() / "tone.avi").string();
        EXPECT_TRUE(
            test::runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=2", "-f",
                             "lavfi", "-i", "sine=frequency=440:sample_rate=22050:duration=2",
                             "-c:v", "mjpeg", "-c:a", "pcm_s16le", path}));
        return media::NewMovieFromFile(path);
    }

    // Brings the movie up to the clocks until the condition holds; its time must never go back.
    static bool PlayUntil(media::Movie& movie, const std::function<bool()>& condition) {
        int32_t last = movie.time;
        bool forward = true;
        const bool held = WaitUntil(
            [&] {
                media::MoviesTask(movie);
                forward = forward && movie.time >= last;
                last = movie.time;
                return condition();
            },
            kLimitMs);
        EXPECT_TRUE(forward) << "the movie's time went back";
        return held;
    }

    static test::TempDir* folder;
    static test::SoundServer* server;
    test::TempDir movies{"sound-movies"};
};

test::TempDir* SoundDeviceTest::folder = nullptr;
test::SoundServer* SoundDeviceTest::server = nullptr;

TEST_F(SoundDeviceTest, TheDeviceOpensAndItsTimeIsTheTimeOfTheSamplesItTook) {
    MeteredSource source;
    source.Allow(kRate / 4);
    auto output = media::OpenAudioOutput({kRate, kChannels}, source);
    ASSERT_TRUE(output);
    EXPECT_EQ(kRate, output->Format().rate);
    EXPECT_EQ(kChannels, output->Format().channels);
    EXPECT_TRUE(StreamsBecome(1));
    // Never ahead of what it took; all of it once it took everything.
    bool neverAhead = true;
    EXPECT_TRUE(WaitUntil(
        [&] {
            const int64_t played = output->PlayedMicros();
            neverAhead = neverAhead && played <= source.GivenMicros();
            return source.Given() == kRate / 4 && played == source.GivenMicros();
        },
        kLimitMs));
    EXPECT_TRUE(neverAhead);
    // Starved, it asks on but its time stands.
    const int reads = source.Reads();
    EXPECT_TRUE(WaitUntil([&] { return source.Reads() > reads + 2; }, kLimitMs));
    EXPECT_EQ(source.GivenMicros(), output->PlayedMicros());
    EXPECT_FALSE(output->Failed());
    // Closed, it leaves the server and reads no more.
    output.reset();
    EXPECT_TRUE(StreamsBecome(0));
    EXPECT_EQ(kRate / 4, source.Given());
}

TEST_F(SoundDeviceTest, AfterReadsThatFoundNothingTheDevicePlaysOnOnceSamplesCome) {
    MeteredSource source;
    auto output = media::OpenAudioOutput({kRate, kChannels}, source);
    ASSERT_TRUE(output);
    // Nothing ready at first, as when a movie starts before its sound is decoded.
    ASSERT_TRUE(WaitUntil([&] { return source.Reads() > 2; }, kLimitMs));
    EXPECT_EQ(0, output->PlayedMicros());
    for (const size_t frames : {size_t(kRate / 10), size_t(kRate / 5)}) {
        const size_t before = source.Given();
        source.Allow(frames);
        EXPECT_TRUE(WaitUntil(
            [&] {
                return source.Given() == before + frames &&
                       output->PlayedMicros() == source.GivenMicros();
            },
            kLimitMs))
            << "after " << before << " frames";
    }
    EXPECT_FALSE(output->Failed());
}

TEST_F(SoundDeviceTest, AMovieWithSoundPlaysByTheDevicesTimeToItsEnd) {
    auto movie = ToneMovie();
    ASSERT_TRUE(movie);
    media::StartMovie(*movie);
    EXPECT_TRUE(StreamsBecome(1)) << "the movie's sound did not open the device";
    ASSERT_TRUE(PlayUntil(*movie, [&] { return movie->time > 0; }));

    // Paused, the device closes and the time stands.
    media::StopMovie(*movie);
    const int32_t paused = movie->time;
    EXPECT_TRUE(StreamsBecome(0));
    media::MoviesTask(*movie);
    EXPECT_EQ(paused, movie->time);

    // Played on, it goes on from there.
    media::StartMovie(*movie);
    EXPECT_TRUE(StreamsBecome(1));
    ASSERT_TRUE(PlayUntil(*movie, [&] { return movie->time > paused; }));

    // A seek opens the device afresh, its time counted from there.
    media::SetMovieTime(*movie, 900);
    EXPECT_EQ(900, movie->time);
    EXPECT_TRUE(StreamsBecome(1));
    ASSERT_TRUE(PlayUntil(*movie, [&] { return movie->time > 900; }));

    // The device's time carries it to the end of the sound, a little short of the movie's
    // end at most; from there the silent clock goes on.
    ASSERT_TRUE(PlayUntil(*movie, [&] { return movie->time >= 1100; }));
    ASSERT_TRUE(PlayUntil(*movie, [&] {
        now += 10000;
        return !movie->playing;
    }));
    EXPECT_EQ(movie->duration, movie->time);
    EXPECT_EQ(media::MovieStop::None, movie->playStop);
    EXPECT_TRUE(StreamsBecome(0));
}

// Sound that ends before the picture (a sample frame past a whole microsecond by more than a
// half), sound with samples skipped at its start, and sound with a damaged frame: each plays to
// the end, by the device's time and then the silent clock.
TEST_F(SoundDeviceTest, MoviesShapedLikeTheFilesPeopleHavePlayToTheirEnd) {
    const std::string tone = "sine=frequency=440:sample_rate=48000:duration=2";
    const std::string picture = "testsrc=size=48x32:rate=10:duration=2";
    const std::string shortSound = (movies.path() / "short_sound.mkv").string();
    const std::string opus = (movies.path() / "opus.webm").string();
    const std::string mp3 = (movies.path() / "whole.mp3").string();
    const std::string damaged = (movies.path() / "bad_join.mp3").string();
    ASSERT_TRUE(test::runFfmpeg(
        {"-f", "lavfi", "-i", picture, "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=22050",
         "-af", "atrim=end_sample=22052", "-c:v", "mjpeg", "-c:a", "pcm_s16le", shortSound}));
    ASSERT_TRUE(test::runFfmpeg({"-f", "lavfi", "-i", picture, "-f", "lavfi", "-i", tone, "-c:v",
                                 "libvpx", "-c:a", "libopus", opus}));
    ASSERT_TRUE(test::runFfmpeg({"-f", "lavfi", "-i", tone, "-c:a", "libmp3lame", mp3}));
    {
        std::ifstream in(mp3, std::ios::binary);
        std::string bytes{std::istreambuf_iterator<char>(in), {}};
        ASSERT_GT(bytes.size(), 4000u);
        bytes.erase(bytes.size() / 2, 200);
        std::ofstream(damaged, std::ios::binary) << bytes;
    }
    for (const std::string& path : {shortSound, opus, damaged}) {
        auto movie = media::NewMovieFromFile(path);
        ASSERT_TRUE(movie) << path;
        media::StartMovie(*movie);
        EXPECT_TRUE(StreamsBecome(1)) << path;
        ASSERT_TRUE(PlayUntil(*movie, [&] { return movie->time > 0; })) << path;
        // The silent clock moves only once the device has played all it took.
        ASSERT_TRUE(PlayUntil(*movie,
                              [&] {
                                  now += 5000;
                                  return !movie->playing;
                              }))
            << path << " stood at " << movie->time;
        EXPECT_EQ(movie->duration, movie->time) << path;
        EXPECT_EQ(media::MovieStop::None, movie->playStop) << path;
        EXPECT_TRUE(StreamsBecome(0)) << path;
    }
}

// Each shows a picture while it plays, when it has one.
TEST_F(SoundDeviceTest, EveryCorpusMovieWithSoundPlaysToItsEnd) {
    int played = 0;
    for (const test::CorpusMovie& file : test::movieCorpus()) {
        auto movie =
            file.sound ? media::NewMovieFromFile(test::corpusMoviePath(file.name)) : nullptr;
        if (!movie || movie->duration <= 0) {
            continue;
        }
        media::StartMovie(*movie);
        ASSERT_TRUE(PlayUntil(*movie,
                              [&] {
                                  now += 5000;
                                  return !movie->playing;
                              }))
            << file.name << " stood at " << movie->time;
        EXPECT_EQ(movie->duration, movie->time) << file.name;
        EXPECT_EQ(media::MovieStop::None, movie->playStop) << file.name;
        // A picture shows, however slowly the first one decodes (large pictures in a movie
        // shorter than that, a single frame).
        if (file.width > 0) {
            EXPECT_GE(movie->framesTaken, 1u) << file.name;
        }
        ++played;
    }
    EXPECT_GT(played, 3);
}

// Last: the server is gone afterwards.
TEST_F(SoundDeviceTest, WhenTheDeviceGoesAwayTheMoviePlaysOnByTheSilentClock) {
    auto movie = ToneMovie();
    ASSERT_TRUE(movie);
    media::StartMovie(*movie);
    ASSERT_TRUE(PlayUntil(*movie, [&] { return movie->time > 0; }));
    server->stop();
    // The device's time stands from now on; the silent clock takes the movie to its end.
    ASSERT_TRUE(PlayUntil(*movie, [&] {
        now += 50000;
        return !movie->playing;
    }));
    EXPECT_EQ(movie->duration, movie->time);
    EXPECT_EQ(media::MovieStop::None, movie->playStop);
}

} // namespace
} // namespace zr::qt
