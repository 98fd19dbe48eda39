// Movies of each common container playing on a sound device that takes samples on its own thread,
// as a real one does, sought 10 s forward and back while they play (as the controller's slider or
// a script setting the time does): the sound goes on after each seek, and playing ends at the
// movie's end with no stop of its own. What a reading noted before a seek is no part of what it
// reads after it: a jump is no run of frames passed over.

#include "MovieFiles.h"

#include "platform/media/AudioOutput.h"
#include "platform/media/Movies.h"
#include "tests/support/CaseName.h"
#include "tests/support/MediaTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace zr::media_test {
namespace {

namespace media = zr::media;

// A device that takes what its source gives on a thread of its own, 20 ms of sound every
// millisecond at most, and has played all it took. Its clock is asked without waiting on a read.
class ThreadedDevice {
public:
    ThreadedDevice() : thread_([this] { Run(); }) {}
    ~ThreadedDevice() {
        running_ = false;
        thread_.join();
    }

    // Made and closed on the main thread, as the program's device is.
    void Open(const media::AudioFormat& format, media::AudioSource* source) {
        const std::lock_guard lock(mutex_);
        format_ = format;
        source_ = source;
        frames_ = 0;
        heard_ = 0;
        rate_ = std::max(format.rate, 1);
    }
    // Once closed, the source is read no more.
    void Close() {
        const std::lock_guard lock(mutex_);
        source_ = nullptr;
    }
    media::AudioFormat Format() const { return format_; }
    int64_t PlayedMicros() const { return frames_ * 1000000 / rate_; }
    // Sample frames taken, and of them those that were not silent.
    int64_t Frames() const { return frames_; }
    int64_t Heard() const { return heard_; }

private:
    void Run() {
        std::vector<int16_t> buffer;
        while (running_) {
            {
                const std::lock_guard lock(mutex_);
                const int channels = std::max(format_.channels, 1);
                buffer.resize(size_t(std::max(format_.rate, 50) / 50 * channels));
                const size_t got = source_ ? source_->ReadAudio(buffer) : 0;
                int64_t heard = 0;
                for (size_t at = 0; at + size_t(channels) <= got; at += size_t(channels)) {
                    heard += std::any_of(buffer.begin() + std::ptrdiff_t(at),
                                         buffer.begin() + std::ptrdiff_t(at) + channels,
                                         [](int16_t sample) { return sample != 0; });
                }
                heard_ += heard;
                frames_ += int64_t(got) / channels;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::mutex mutex_; // over the source, held while it is read
    media::AudioFormat format_;
    media::AudioSource* source_ = nullptr;
    std::atomic<int64_t> frames_{0};
    std::atomic<int64_t> heard_{0};
    std::atomic<int64_t> rate_{1};
    std::atomic<bool> running_{true};
    std::thread thread_;
};

class ThreadedOutput : public media::AudioOutput {
public:
    explicit ThreadedOutput(ThreadedDevice& device) : device_(device) {}
    ~ThreadedOutput() override { device_.Close(); }
    media::AudioFormat Format() const override { return device_.Format(); }
    int64_t PlayedMicros() const override { return device_.PlayedMicros(); }
    bool Failed() const override { return false; }

private:
    ThreadedDevice& device_;
};

struct Container {
    const char* name;
    std::vector<std::string> codecs;
};

void PrintTo(const Container& c, std::ostream* out) {
    *out << c.name;
}

// Thirty seconds of small pictures at 10 a second and a tone.
const Container kContainers[] = {
    {"seek.mp4", {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac"}},
    {"seek.mkv", {"-c:v", "mpeg4", "-c:a", "libvorbis"}},
    {"seek.avi", {"-c:v", "mpeg4", "-c:a", "libmp3lame"}},
    {"seek.webm", {"-c:v", "libvpx", "-deadline", "realtime", "-c:a", "libopus"}},
    {"seek.ogg", {"-c:v", "libtheora", "-c:a", "libvorbis"}},
};

std::string Made(const Container& c) {
    std::vector<std::string> arguments = {
        "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=30",
        "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=30"};
    arguments.insert(arguments.end(), c.codecs.begin(), c.codecs.end());
    return MadeOnceFile(c.name, arguments, "SeekWhilePlayingTest.cpp",
                        [&arguments](const std::string& path) {
                            std::vector<std::string> all = arguments;
                            all.push_back(path);
                            return test::runFfmpeg(all);
                        });
}

class SeekWhilePlaying : public ::testing::TestWithParam<Container> {
protected:
    SeekWhilePlaying() {
        media::SetAudioOutputMaker(
            [this](const media::AudioFormat& wanted, media::AudioSource& source) {
                device.Open(wanted, &source);
                return std::make_unique<ThreadedOutput>(device);
            });
    }
    ~SeekWhilePlaying() override { media::SetAudioOutputMaker(nullptr); }

    // Gives the movie time until `done` holds or it stops playing; false when it neither did in
    // a minute in which the device took no sound (the workers decode slower on a loaded machine).
    static bool Until(media::Movie& movie, ThreadedDevice& device,
                      const std::function<bool()>& done) {
        constexpr auto kStuck = std::chrono::minutes(1);
        auto stuck = std::chrono::steady_clock::now() + kStuck;
        int64_t frames = device.Frames();
        while (movie.playing && !done()) {
            media::MoviesTask(movie);
            if (device.Frames() != frames) {
                frames = device.Frames();
                stuck = std::chrono::steady_clock::now() + kStuck;
            }
            if (std::chrono::steady_clock::now() > stuck) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    ThreadedDevice device;
};

TEST_P(SeekWhilePlaying, SoundGoesOnAfterEachSeekToTheEnd) {
    const std::string path = Made(GetParam());
    ASSERT_FALSE(path.empty());
    auto movie = media::NewMovieFromFile(path);
    ASSERT_TRUE(movie && movie->av) << "does not open";
    ASSERT_GE(movie->duration, 29 * movie->timeScale);
    media::StartMovie(*movie);
    ASSERT_TRUE(movie->playing);
    const int32_t second = movie->timeScale;
    ASSERT_TRUE(Until(*movie, device, [&] { return movie->time >= second; }));
    // 10 s forward, back, and forward again, each once a second of sound was heard since.
    for (const int32_t by : {10, -10, 10}) {
        SCOPED_TRACE("sought by " + std::to_string(by) + " s");
        ASSERT_TRUE(movie->playing) << "stopped, " << int(movie->playStop);
        media::SetMovieTime(*movie, std::max(movie->time + by * second, 0));
        const int64_t heard = device.Heard();
        const int64_t rate = device.Format().rate;
        ASSERT_TRUE(Until(*movie, device, [&] { return device.Heard() >= heard + rate; }));
        EXPECT_EQ(media::MovieStop::None, movie->playStop);
        EXPECT_TRUE(movie->playing) << "sound stopped after the seek";
    }
    ASSERT_TRUE(Until(*movie, device, [] { return false; }));
    EXPECT_FALSE(movie->playing);
    EXPECT_EQ(media::MovieStop::None, movie->playStop);
    EXPECT_EQ(movie->duration, movie->time);
}

INSTANTIATE_TEST_SUITE_P(Containers, SeekWhilePlaying, ::testing::ValuesIn(kContainers),
                         test::CaseNamer{});

} // namespace
} // namespace zr::media_test
