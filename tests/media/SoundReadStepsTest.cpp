// A sound file read whole by one sound read gives the same samples as read in steps of any size,
// at its own rate and resampled: long enough that the whole read fills megabytes (huge pages).

#include "platform/media/Movies.h"
#include "tests/support/MediaTools.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace zr::media_test {
namespace {

namespace fs = std::filesystem;
namespace media = zr::media;

constexpr int kSeconds = 30;
constexpr int kOwnRate = 44100;

struct Format {
    const char* name;
    std::vector<std::string> codec; // ffmpeg's output arguments
};

void PrintTo(const Format& format, std::ostream* out) {
    *out << format.name;
}

// A tone on the left, noise on the right, so that a slice lost, doubled or swapped shows.
std::string Make(const fs::path& folder, const Format& format) {
    const fs::path path = folder / format.name;
    const std::string seconds = std::to_string(kSeconds);
    std::vector<std::string> arguments = {"-f",
                                          "lavfi",
                                          "-i",
                                          "sine=frequency=440:sample_rate=44100:duration=" +
                                              seconds,
                                          "-f",
                                          "lavfi",
                                          "-i",
                                          "anoisesrc=c=pink:r=44100:a=0.2:d=" + seconds,
                                          "-filter_complex",
                                          "[0][1]amerge=inputs=2"};
    arguments.insert(arguments.end(), format.codec.begin(), format.codec.end());
    arguments.push_back(path.string());
    return test::runFfmpeg(arguments) ? path.string() : std::string();
}

// The sound from its start in calls of `step` sample frames, until one gives less.
std::vector<int16_t> ReadInSteps(media::AvMovie& av, int rate, int64_t step) {
    std::vector<int16_t> all;
    std::vector<int16_t> part;
    for (int64_t at = 0;; at += step) {
        EXPECT_TRUE(av.ReadSound(at, step, rate, 2, &part)) << "from " << at;
        all.insert(all.end(), part.begin(), part.end());
        if (int64_t(part.size()) < step * 2) {
            return all;
        }
    }
}

class SoundReadStepsTest : public ::testing::TestWithParam<Format> {};

TEST_P(SoundReadStepsTest, OneReadOfTheWholeGivesWhatStepsGive) {
    test::TempDir folder("sound-steps");
    const std::string path = Make(folder.path(), GetParam());
    ASSERT_FALSE(path.empty());
    auto movie = media::NewMovieFromFile(path);
    ASSERT_TRUE(movie && movie->av);
    for (const int rate : {kOwnRate, 48000}) {
        SCOPED_TRACE(rate);
        // Asked for more than there is, as a caller reading to the end does.
        std::vector<int16_t> whole = {1, 2, 3}; // a reused buffer is replaced
        ASSERT_TRUE(movie->av->ReadSound(0, int64_t(rate) * (kSeconds + 5), rate, 2, &whole));
        const int64_t frames = int64_t(whole.size()) / 2;
        EXPECT_NEAR(double(frames), double(rate) * kSeconds, rate * 0.01);
        // Steps of the converter's slice give and take, one past it, and a caller's large ones.
        for (const int64_t step : {4097, 65536}) {
            EXPECT_TRUE(whole == ReadInSteps(*movie->av, rate, step)) << "steps of " << step;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, SoundReadStepsTest,
                         ::testing::Values(Format{"pcm.wav", {"-c:a", "pcm_s16le"}},
                                           Format{"lossless.flac", {"-c:a", "flac"}},
                                           Format{"layer3.mp3",
                                                  {"-c:a", "libmp3lame", "-b:a", "128k"}},
                                           Format{"vorbis.ogg", {"-c:a", "libvorbis"}}),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             return name.substr(0, name.find('.'));
                         });

} // namespace
} // namespace zr::media_test
