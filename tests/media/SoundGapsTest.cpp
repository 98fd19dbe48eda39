// Sound kept at its time stamps by every reader (the sound read, the player, the export). Movies
// whose sound frames were overwritten with zeros in place (AC-3 in Matroska, MP2 in AVI), which
// the demuxer passes over: the sound after them stays at its time against the pictures, the run
// heard as silence and skipped as damage. Intact movies whose time stamps leave a gap (transport
// streams joined end to end, a recording that paused) stay whole, the gap silence of its length.

#include "MovieFiles.h"
#include "TakingDevice.h"

#include "platform/media/MovieExport.h"
#include "platform/media/Movies.h"
#include "tests/support/Joined.h"
#include "tests/support/MadeOnce.h"
#include "tests/support/MediaTools.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace zr::media_test {
namespace {

namespace fs = std::filesystem;
namespace media = zr::media;

// A sample this quiet or quieter is silence; the tone is far louder.
constexpr int kQuiet = 64;
// How far a length may stray from what it should be: a few sound frames.
constexpr double kSlackSeconds = 0.1;

std::vector<std::string> Pictures(int seconds) {
    return {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=" + std::to_string(seconds)};
}

std::vector<std::string> Tone(int rate, int seconds) {
    return {"-f", "lavfi", "-i",
            "sine=frequency=440:sample_rate=" + std::to_string(rate) +
                ":duration=" + std::to_string(seconds)};
}

constexpr auto& Join = zr::test::Joined<std::string>;

struct GapCase {
    const char* name; // the file's name
    // ffmpeg's arguments before the output path; a second set makes a file joined on.
    std::vector<std::string> first;
    std::vector<std::string> second;
    size_t firstZeroed; // the first sound packet overwritten with zeros
    size_t zeroed;      // how many in a row (0: the file is intact)
    double whole;       // how long its sound lasts, gap and all, in seconds
    double gap;         // the silence in it, in seconds (at least, for damage)
};

void PrintTo(const GapCase& c, std::ostream* out) {
    *out << c.name;
}

// Transport streams offset this far run on from one another with a gap of 1.5 s.
const char* const kOffset = "3.5";
// A recording's time stamps jump by 1.5 s after 2 s.
const char* const kPause = "if(gte(T\\,2)\\,PTS+1.5/TB\\,PTS)";

std::vector<GapCase> Cases() {
    const auto ts = Join({Pictures(2), Tone(48000, 2), {"-c:v", "mpeg2video", "-c:a", "mp2"}});
    return {
        {"damaged-ac3.mkv",
         Join({Pictures(4), Tone(48000, 4), {"-c:v", "mjpeg", "-c:a", "ac3", "-b:a", "96k"}}),
         {},
         40,
         30,
         4.0,
         0.9},
        {"damaged-mp2.avi",
         Join({Pictures(4), Tone(44100, 4), {"-c:v", "mjpeg", "-c:a", "mp2"}}),
         {},
         40,
         30,
         4.0,
         0.7},
        {"joined.ts", ts, Join({ts, {"-output_ts_offset", kOffset}}), 0, 0, 5.5, 1.5},
        {"paused.mkv",
         Join({Pictures(4),
               Tone(48000, 4),
               {"-vf", std::string("setpts=") + kPause, "-af", std::string("asetpts=") + kPause,
                "-c:v", "mjpeg", "-c:a", "ac3"}}),
         {},
         0,
         0,
         5.5,
         1.5},
    };
}

// Overwrites `count` of the file's sound packets from `first` on with zeros, in place.
bool Zero(const fs::path& path, size_t first, size_t count) {
    const auto where = PacketPlaces(path.string(), "a");
    if (where.size() < first + count) {
        return false;
    }
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    for (size_t i = first; i < first + count; ++i) {
        file.seekp(where[i].first);
        const std::string zeros(size_t(where[i].second), '\0');
        file.write(zeros.data(), std::streamsize(zeros.size()));
    }
    return bool(file);
}

bool Make(const fs::path& folder, const GapCase& c) {
    const fs::path path = folder / c.name;
    if (!test::runFfmpeg(Join({c.first, {path.string()}}))) {
        return false;
    }
    if (!c.second.empty()) {
        const fs::path second = folder / (std::string("second-") + c.name);
        if (!test::runFfmpeg(Join({c.second, {second.string()}})) ||
            !test::writeFile(path, test::readFile(path) + test::readFile(second))) {
            return false;
        }
    }
    return c.zeroed == 0 || Zero(path, c.firstZeroed, c.zeroed);
}

// A hash of how the files are made.
std::string Key() {
    uint64_t hash = 14695981039346656037ull; // FNV-1a
    const auto add = [&](const std::string& text) {
        for (const char ch : text + '\0') {
            hash = (hash ^ uint8_t(ch)) * 1099511628211ull;
        }
    };
    for (const GapCase& c : Cases()) {
        add(c.name);
        for (const auto* arguments : {&c.first, &c.second}) {
            for (const std::string& argument : *arguments) {
                add(argument);
            }
        }
        add(std::to_string(c.firstZeroed) + "/" + std::to_string(c.zeroed));
    }
    return std::to_string(hash);
}

// The files take a process start of ffmpeg or two each: made once per build folder.
fs::path Made(const char* name) {
    static const test::MadeFiles made = test::madeEach(
        "sound-gaps", Key(), Cases(), [](const GapCase& c) { return std::string(c.name); }, Make);
    return made.folder / name;
}

// The longest run of silent sample frames of `channels` interleaved samples.
int64_t LongestSilence(const std::vector<int16_t>& samples, int channels) {
    int64_t longest = 0;
    int64_t run = 0;
    for (size_t i = 0; i + size_t(channels) <= samples.size(); i += size_t(channels)) {
        bool quiet = true;
        for (int k = 0; k < channels; ++k) {
            quiet = quiet && std::abs(samples[i + size_t(k)]) <= kQuiet;
        }
        run = quiet ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

// Whether the last tenth of a second is sound, not silence.
bool EndsInSound(const std::vector<int16_t>& samples, int rate, int channels) {
    const size_t tail = size_t(rate / 10) * size_t(channels);
    if (samples.size() < tail) {
        return false;
    }
    return std::any_of(samples.end() - std::ptrdiff_t(tail), samples.end(),
                       [](int16_t s) { return std::abs(s) > 1000; });
}

class SoundGaps : public TakingDeviceTest, public ::testing::WithParamInterface<GapCase> {
protected:
    // Checks sound of `channels` at `rate`: whole, the gap silent, the sound after it in place.
    static void ExpectPlaced(const GapCase& c, const std::vector<int16_t>& samples, int rate,
                             int channels) {
        const double seconds = double(samples.size()) / channels / rate;
        EXPECT_NEAR(c.whole, seconds, kSlackSeconds);
        const double silent = double(LongestSilence(samples, channels)) / rate;
        EXPECT_GE(silent, c.gap - kSlackSeconds);
        if (c.zeroed == 0) {
            EXPECT_NEAR(c.gap, silent, kSlackSeconds);
        }
        EXPECT_TRUE(EndsInSound(samples, rate, channels));
    }
};

TEST_P(SoundGaps, EveryReaderKeepsTheSoundAtItsTimeStamps) {
    const GapCase& c = GetParam();
    const fs::path path = Made(c.name);
    auto movie = media::NewMovieFromFile(path.string());
    ASSERT_TRUE(movie && movie->av);
    constexpr int kRate = 48000;

    // The sound read: whole, and up to any point as long as the time it reaches.
    std::vector<int16_t> read;
    ASSERT_TRUE(movie->av->ReadSound(0, kRate * 10, kRate, 1, &read));
    {
        SCOPED_TRACE("read");
        ExpectPlaced(c, read, kRate, 1);
    }
    std::vector<int16_t> part;
    ASSERT_TRUE(movie->av->ReadSound(0, kRate * 3, kRate, 1, &part));
    EXPECT_EQ(size_t(kRate * 3), part.size());
    EXPECT_TRUE(std::equal(part.begin(), part.end(), read.begin()));

    // The player hands the device the same length, and ends without a stop.
    ASSERT_TRUE(PlayToEnd(*movie)) << "stood at " << movie->time;
    EXPECT_EQ(media::MovieStop::None, movie->playStop);
    {
        SCOPED_TRACE("played");
        ExpectPlaced(c, device.taken, device.format.rate, device.format.channels);
    }

    // The export writes it so.
    test::TempDir folder("sound-gaps");
    const fs::path out = folder.path() / "out.mov";
    media::MovieExportOptions options;
    options.video = false;
    options.soundRate = kRate;
    options.soundChannels = 1;
    ASSERT_EQ(media::ExportStatus::Done,
              media::ExportMovie(path.string(), out.string(), options, false, nullptr));
    const std::string bytes = test::ffmpegOutput({"-i", out.string(), "-f", "s16le", "-"});
    std::vector<int16_t> exported(bytes.size() / 2);
    std::memcpy(exported.data(), bytes.data(), exported.size() * 2);
    SCOPED_TRACE("exported");
    ExpectPlaced(c, exported, kRate, 1);
}

INSTANTIATE_TEST_SUITE_P(Files, SoundGaps, ::testing::ValuesIn(Cases()), [](const auto& info) {
    std::string name = info.param.name;
    std::replace_if(
        name.begin(), name.end(), [](char ch) { return !std::isalnum(ch); }, '_');
    return name;
});

} // namespace
} // namespace zr::media_test
