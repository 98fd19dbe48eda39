// Where a movie's sound meets damage that goes on, the pictures from where the sound came to are
// cut off as it plays: how many show hangs on the bytes alone, not on whether the sound device took
// its samples at once or held them back while the picture's worker decoded far ahead.

#include "MovieFiles.h"

#include "platform/media/AudioOutput.h"
#include "platform/media/AvMovie.h"
#include "platform/media/MoviePlayback.h"
#include "tests/support/MediaTools.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

namespace zr::media_test {
namespace {

// Pictures five a second; the sound's packets are zeros from this time on, past the reading
// rule's budget of damaged packets in a row to the movie's end, far from a picture's time.
constexpr double kDamageFrom = 1.1;
constexpr int kSeconds = 6;
// The pictures before the damage: at 0, 0.2 ... 1.0 s.
constexpr int kPicturesBefore = 6;
// Those before the sound a player decodes ahead of a device that takes none (a high water of
// half a second): at 0, 0.2 and 0.4 s.
constexpr int kPicturesAhead = 3;
static_assert(media::MoviePlayback::kSoundAheadMicros == 500000);

// An MP4 movie of MPEG-4 pictures and FLAC sound in frames of 12 ms (no parser joins them) whose
// sound packets from kDamageFrom on are zeros.
std::string SoundDamagedMovie() {
    const std::string path = ScratchPath("sound-damaged.mp4");
    const std::string seconds = std::to_string(kSeconds);
    EXPECT_TRUE(test::runFfmpeg(
        {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=5:duration=" + seconds, "-f", "lavfi", "-i",
         "sine=frequency=440:duration=" + seconds, "-c:v", "mpeg4", "-c:a", "flac", "-frame_size",
         "576", "-ar", "48000", "-strict", "-2", path}));
    std::istringstream packets(
        test::ffprobeOutput({"-select_streams", "a", "-show_entries", "packet=pts_time,pos,size",
                             "-of", "csv=p=0", path}));
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    int zeroed = 0;
    for (std::string line; std::getline(packets, line);) {
        double at = 0;
        long size = 0, pos = 0;
        if (std::sscanf(line.c_str(), "%lf,%ld,%ld", &at, &size, &pos) == 3 && at >= kDamageFrom) {
            file.seekp(pos);
            const std::string zeros(size_t(size), '\0');
            file.write(zeros.data(), std::streamsize(zeros.size()));
            ++zeroed;
        }
    }
    EXPECT_GT(zeroed, 256) << "the damage goes on past the budget of packets in a row";
    return path;
}

// A sound device that takes every sample as soon as it is there, on its own thread, from when it
// is let go; until then it takes none, as a device that has not started.
class HeldBackOutput : public media::AudioOutput {
public:
    HeldBackOutput(const media::AudioFormat& format, media::AudioSource& source,
                   const std::atomic<bool>& go, std::atomic<int64_t>* taken)
        : format_(format), source_(source), go_(go), taken_(taken), thread_([this] { Take(); }) {}
    ~HeldBackOutput() override {
        stop_ = true;
        thread_.join();
    }
    media::AudioFormat Format() const override { return format_; }
    int64_t PlayedMicros() const override {
        return taken_->load() * 1000000 / std::max(format_.rate, 1);
    }
    bool Failed() const override { return false; }

private:
    void Take() {
        std::vector<int16_t> buffer(size_t(4096) * size_t(std::max(format_.channels, 1)));
        while (!stop_) {
            const size_t got = go_ ? source_.ReadAudio(buffer) : 0;
            if (got == 0) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            *taken_ += int64_t(got) / std::max(format_.channels, 1);
        }
    }

    const media::AudioFormat format_;
    media::AudioSource& source_;
    const std::atomic<bool>& go_;
    std::atomic<int64_t>* taken_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

struct Played {
    int pictures = 0;
    int64_t sampleFrames = 0;
    media::MovieStop failure = media::MovieStop::None;
};

class SoundDamageEnd : public ::testing::Test {
protected:
    void SetUp() override {
        movie_ = media::AvMovie::OpenFile(SoundDamagedMovie());
        ASSERT_TRUE(movie_ && movie_->VideoTrack() && movie_->SoundTrack());
    }
    void TearDown() override { media::SetAudioOutputMaker(nullptr); }

    // Plays the movie to its end, taking each picture as soon as it is handed. `holdBack`: the
    // device takes no sound until the picture's worker has filled its queue.
    Played Play(bool holdBack) {
        std::atomic<bool> go{!holdBack};
        std::atomic<int64_t> taken{0};
        media::SetAudioOutputMaker([&](const media::AudioFormat& f, media::AudioSource& source) {
            return std::make_unique<HeldBackOutput>(f, source, go, &taken);
        });
        auto playback = media::MoviePlayback::Start(*movie_, 0, 0x100);
        Played played;
        if (!playback) {
            ADD_FAILURE() << "not started";
            return played;
        }
        const auto takeWhatIsHanded = [&] {
            int64_t next = 0;
            while (playback->NextFrameMicros(&next) && playback->TakeFrameDue(next)) {
                ++played.pictures;
            }
        };
        if (holdBack) {
            // The sound stops at what it decodes ahead of the device; the picture's worker decodes
            // on, and the pictures past the sound wait, however long the device holds back.
            EXPECT_TRUE(test::waitFor([&] {
                takeWhatIsHanded();
                return played.pictures >= kPicturesAhead;
            }));
            for (int i = 0; i < 200; ++i) {
                takeWhatIsHanded();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            EXPECT_EQ(played.pictures, kPicturesAhead) << "handed past the sound decoded";
            go = true;
        }
        EXPECT_TRUE(test::waitFor([&] {
            takeWhatIsHanded();
            return playback->Drained();
        }));
        // The whole movie is due: a failure shows once all before it was taken.
        (void)playback->TakeFrameDue(INT64_MAX);
        played.failure = playback->Failure();
        playback.reset();
        played.sampleFrames = taken;
        return played;
    }

    std::unique_ptr<media::AvMovie> movie_;
};

TEST_F(SoundDamageEnd, ThePicturesBeforeTheDamageShowWhetherTheSoundCameFastOrLate) {
    const Played fast = Play(false);
    const Played late = Play(true);
    EXPECT_EQ(fast.failure, media::MovieStop::SoundDamaged);
    EXPECT_EQ(late.failure, media::MovieStop::SoundDamaged);
    EXPECT_EQ(fast.pictures, kPicturesBefore);
    EXPECT_EQ(late.pictures, kPicturesBefore);
    // The sound up to the damage, all of it, either way.
    EXPECT_EQ(fast.sampleFrames, late.sampleFrames);
    EXPECT_NEAR(double(fast.sampleFrames), kDamageFrom * 48000, 2 * 576);
}

} // namespace
} // namespace zr::media_test
