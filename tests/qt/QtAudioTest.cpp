// The movie engine's sound output on the Qt backend. With a sound device the sink pulls the
// engine's samples and its time runs; without one (offscreen, CI) nothing opens and a movie with
// sound plays by the silent clock, so its timing is the same either way.

#include "QtTestWaits.h"

#include "platform/media/Movies.h"
#include "platform/qt/QtBackend.h"
#include "platform/toolbox/Backend.h"
#include "tests/support/MediaTools.h"
#include "tests/support/TestEnvironment.h"

#include <QAudioDevice>
#include <QMediaDevices>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

namespace zr::qt {
namespace {

int g_argc = 1;
char g_name[] = "zr_qt_tests";
char* g_argv[] = {g_name, nullptr};

int64_t now = 0;

// A steady tone, counting what the sink took.
class ToneSource : public media::AudioSource {
public:
    size_t ReadAudio(std::span<int16_t> out) override {
        for (int16_t& sample : out) {
            sample = int16_t(8000 * std::sin(double(given_++) * 0.05));
        }
        return out.size();
    }
    size_t Given() const { return given_; }

private:
    std::atomic<size_t> given_{0};
};

class QtAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        tb::ResetToolbox();
        ASSERT_TRUE(StartQtBackend(g_argc, g_argv));
        hasDevice = !QMediaDevices::defaultAudioOutput().isNull();
    }
    void TearDown() override {
        media::SetMovieClockSourceForTesting(nullptr);
        StopQtBackend();
    }

    bool hasDevice = false;
};

TEST_F(QtAudioTest, TheDefaultDeviceTakesTheSamplesOrNothingOpens) {
    ToneSource source;
    auto output = media::OpenAudioOutput({44100, 2}, source);
    if (!hasDevice) {
        EXPECT_FALSE(output);
        return;
    }
    ASSERT_TRUE(output);
    EXPECT_GT(output->Format().rate, 0);
    EXPECT_GE(output->Format().channels, 1);
    EXPECT_LE(output->Format().channels, 2);
    EXPECT_TRUE(WaitUntil([&] { return source.Given() > 0 && output->PlayedMicros() > 0; }, 10000));
    EXPECT_FALSE(output->Failed());
    // Once closed it takes nothing more.
    output.reset();
    const size_t given = source.Given();
    QTest::qWait(50);
    EXPECT_EQ(given, source.Given());
}

TEST_F(QtAudioTest, StoppingTheBackendTakesItsDeviceAway) {
    StopQtBackend();
    ToneSource source;
    EXPECT_FALSE(media::OpenAudioOutput({44100, 2}, source));
}

TEST_F(QtAudioTest, WithoutADeviceAMovieWithSoundPlaysByTheSilentClock) {
    if (hasDevice) {
        GTEST_SKIP() << "this machine has a sound device";
    }
    test::TempDir folder("qt-audio");
    const std::string path = (folder.path() / "tone.wav").string();
    ASSERT_TRUE(test::runFfmpeg(
        {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=22050:duration=2", path}));
    auto movie = media::NewMovieFromFile(path);
    ASSERT_TRUE(movie);
    now = 1000000;
    media::SetMovieClockSourceForTesting([] { return now; });
    media::StartMovie(*movie);
    now += 500000;
    media::MoviesTask(*movie);
    EXPECT_EQ(300, movie->time);
    now += 1500000;
    media::MoviesTask(*movie);
    EXPECT_EQ(1200, movie->time);
    EXPECT_FALSE(movie->playing);
    EXPECT_EQ(media::MovieStop::None, movie->playStop);
}

} // namespace
} // namespace zr::qt
