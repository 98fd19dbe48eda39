// Sound as the decoder gives it, by every reader (the sound read, the player, the export). Intact
// files whose stamps jitter (Opus in WebM stamped in milliseconds, moved a few each way), whose
// codec changes block size (Vorbis with clicks, in Ogg and WebM) or that start after garbage (an
// MP3) give ffmpeg's samples and no silence of their own. Where the stamps hold a gap (transport
// streams joined end to end, a recording that paused, sound stamped 2 s on under pictures that go
// on, sound in frames a third of the millisecond its stamps count in) it is silence of its
// length, where the pictures have it. Movies whose sound frames were overwritten with zeros in
// place (AC-3 in Matroska, MP2 in AVI), which the demuxer passes over: the sound after them stays
// at its time against the pictures, the run heard as silence and skipped as damage.

#include "MovieFiles.h"
#include "TakingDevice.h"

#include "platform/media/MovieExport.h"
#include "platform/media/Movies.h"
#include "tests/support/Joined.h"
#include "tests/support/MadeOnce.h"
#include "tests/support/MediaTools.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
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
// How far a count of samples may stray from ffmpeg's decode (and the gap): the resampling to the
// reader's rate rounds at each end.
constexpr double kCountSlackSeconds = 0.002;
// A run of silence this long or longer is one: a tone's samples pass through zero far faster.
constexpr double kSilentRunSeconds = 0.005;

std::vector<std::string> Pictures(int seconds) {
    return {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=" + std::to_string(seconds)};
}

std::vector<std::string> Tone(int rate, int seconds) {
    return {"-f", "lavfi", "-i",
            "sine=frequency=440:sample_rate=" + std::to_string(rate) +
                ":duration=" + std::to_string(seconds)};
}

constexpr auto& Join = zr::test::Joined<std::string>;

// What is done to the file ffmpeg made.
enum class Edit {
    None,
    Zero,    // sound packets overwritten with zeros in place
    Jitter,  // its Matroska sound blocks' stamps moved a few milliseconds each way
    Garbage, // bytes that are no sound put before it
};

struct GapCase {
    const char* name; // the file's name
    // ffmpeg's arguments before the output path; a second set makes a file joined on.
    std::vector<std::string> first;
    std::vector<std::string> second;
    Edit edit;
    size_t firstZeroed; // the first sound packet overwritten with zeros (Edit::Zero)
    size_t zeroed;      // how many in a row
    double whole;       // how long its sound lasts, gap and all, in seconds
    double gap;         // the silence in it, in seconds (at least, for damage)
    double gapAt;       // where the gap starts in an intact file, in seconds
};

void PrintTo(const GapCase& c, std::ostream* out) {
    *out << c.name;
}

// Transport streams offset this far run on from one another: the first's sound ends 3.51 s into
// the stamps, the second's starts at 4.89 s, a gap of 1.38 s.
const char* const kOffset = "3.5";
// A recording's time stamps jump by 1.5 s after 2 s.
const char* const kPause = "if(gte(T\\,2)\\,PTS+1.5/TB\\,PTS)";
// Sound stamped 2 s on after 2 s.
const char* const kSoundGap = "if(gte(T\\,2)\\,PTS+2/TB\\,PTS)";

// How a recording's clock moves the stamps of sound blocks, in milliseconds (Edit::Jitter): a step
// of 20 ms frames becomes anything from 3 to 38 ms.
constexpr int kMoves[] = {9, -4, 14, -3, 3, -8, 6, 12, -5, 0};

// A tone with a click every quarter of a second: Vorbis codes the clicks in short blocks.
std::vector<std::string> Clicks(int seconds) {
    return {"-f", "lavfi", "-i",
            "aevalsrc=0.25*sin(2*PI*440*t)+if(lt(mod(t\\,0.25)\\,0.004)\\,0.7*sin(2*PI*3000*t)\\,0)"
            ":s=44100:d=" +
                std::to_string(seconds)};
}

std::vector<GapCase> Cases() {
    const auto ts = Join({Pictures(2), Tone(48000, 2), {"-c:v", "mpeg2video", "-c:a", "mp2"}});
    const auto vp8 = std::vector<std::string>{"-c:v", "libvpx", "-c:a", "libopus"};
    return {
        {"damaged-ac3.mkv",
         Join({Pictures(4), Tone(48000, 4), {"-c:v", "mjpeg", "-c:a", "ac3", "-b:a", "96k"}}),
         {},
         Edit::Zero,
         40,
         30,
         4.0,
         0.9,
         0},
        {"damaged-mp2.avi",
         Join({Pictures(4), Tone(44100, 4), {"-c:v", "mjpeg", "-c:a", "mp2"}}),
         {},
         Edit::Zero,
         40,
         30,
         4.0,
         0.7,
         0},
        {"joined.ts", ts, Join({ts, {"-output_ts_offset", kOffset}}), Edit::None, 0, 0, 5.4, 1.4,
         2.1},
        {"paused.mkv",
         Join({Pictures(4),
               Tone(48000, 4),
               {"-vf", std::string("setpts=") + kPause, "-af", std::string("asetpts=") + kPause,
                "-c:v", "mjpeg", "-c:a", "ac3"}}),
         {},
         Edit::None,
         0,
         0,
         5.5,
         1.5,
         2.0},
        {"sound-gap.webm",
         Join({Pictures(6), Tone(48000, 4), {"-af", std::string("asetpts=") + kSoundGap}, vp8}),
         {},
         Edit::None,
         0,
         0,
         6.0,
         2.0,
         2.0},
        {"tiny-frames.mkv",
         {"-f", "lavfi", "-i",
          "sine=frequency=440:sample_rate=48000:duration=4:samples_per_frame=16", "-af",
          std::string("asetpts=") + kSoundGap, "-c:a", "pcm_s16le"},
         {},
         Edit::None,
         0,
         0,
         6.0,
         2.0,
         2.0},
        {"blocks.ogg", Join({Clicks(4), {"-c:a", "libvorbis"}}), {}, Edit::None, 0, 0, 4.0, 0, 0},
        {"blocks.webm", Join({Clicks(4), {"-c:a", "libvorbis"}}), {}, Edit::None, 0, 0, 4.0, 0, 0},
        {"jitter.webm",
         Join({Pictures(4), Tone(48000, 4), vp8}),
         {},
         Edit::Jitter,
         0,
         0,
         4.0,
         0,
         0},
        {"garbage.mp3",
         Join({Tone(44100, 4), {"-c:a", "libmp3lame"}}),
         {},
         Edit::Garbage,
         0,
         0,
         4.0,
         0,
         0},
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

// Moves the stamps of the Matroska file's sound blocks after the first by kMoves.
bool Jitter(const fs::path& path) {
    std::string bytes = test::readFile(path);
    const auto where = PacketPlaces(path.string(), "a");
    for (size_t i = 1; i < where.size(); ++i) {
        // A packet's place is that of its block's track number, one byte here; its stamp follows.
        const auto at = size_t(where[i].first);
        if (at + 3 > bytes.size() || (uint8_t(bytes[at]) & 0xF0) != 0x80) {
            return false;
        }
        const auto was = int16_t(uint8_t(bytes[at + 1]) << 8 | uint8_t(bytes[at + 2]));
        const auto moved = uint16_t(was + kMoves[i % std::size(kMoves)]);
        bytes[at + 1] = char(moved >> 8);
        bytes[at + 2] = char(moved & 0xff);
    }
    return test::writeFile(path, bytes);
}

// Puts 3,000 bytes of no sound before the file.
bool PutGarbageBefore(const fs::path& path) {
    std::string garbage(3000, '\0');
    uint32_t state = 12345;
    for (char& ch : garbage) {
        state = state * 1103515245u + 12345u;
        ch = char(state >> 16);
    }
    return test::writeFile(path, garbage + test::readFile(path));
}

bool Edited(const fs::path& path, const GapCase& c) {
    switch (c.edit) {
    case Edit::None:
        return true;
    case Edit::Zero:
        return Zero(path, c.firstZeroed, c.zeroed);
    case Edit::Jitter:
        return Jitter(path);
    case Edit::Garbage:
        return PutGarbageBefore(path);
    }
    return false;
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
    return Edited(path, c);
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
        add(std::to_string(int(c.edit)) + "/" + std::to_string(c.firstZeroed) + "/" +
            std::to_string(c.zeroed));
    }
    for (const int move : kMoves) {
        add(std::to_string(move));
    }
    return std::to_string(hash);
}

// The files take a process start of ffmpeg or two each: made once per build folder.
fs::path Made(const char* name) {
    static const test::MadeFiles made = test::madeEach(
        "sound-gaps", Key(), Cases(), [](const GapCase& c) { return std::string(c.name); }, Make);
    return made.folder / name;
}

// A run of silent sample frames.
struct Silence {
    int64_t at = 0;
    int64_t length = 0;
};

// The runs of silent sample frames of `channels` interleaved samples, of `shortest` or more.
std::vector<Silence> Silences(const std::vector<int16_t>& samples, int channels, int64_t shortest) {
    std::vector<Silence> runs;
    Silence run;
    const int64_t frames = int64_t(samples.size()) / channels;
    for (int64_t i = 0; i <= frames; ++i) {
        bool quiet = i < frames;
        for (int k = 0; quiet && k < channels; ++k) {
            quiet = std::abs(samples[size_t(i * channels + k)]) <= kQuiet;
        }
        if (quiet) {
            run.at = run.length == 0 ? i : run.at;
            ++run.length;
            continue;
        }
        if (run.length >= shortest) {
            runs.push_back(run);
        }
        run = {};
    }
    return runs;
}

Silence Longest(const std::vector<Silence>& runs) {
    Silence longest;
    for (const Silence& run : runs) {
        longest = run.length > longest.length ? run : longest;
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

std::vector<int16_t> Samples(const std::string& bytes) {
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// ffmpeg's decode of the file's sound at `rate`, of `channels`.
std::vector<int16_t> Decoded(const fs::path& path, int rate, int channels) {
    return Samples(
        test::ffmpegOutput({"-i", path.string(), "-vn", "-f", "s16le", "-ar", std::to_string(rate),
                            "-ac", std::to_string(channels), "-"}));
}

// An export of the sound alone, mono at `rate`.
media::MovieExportOptions MonoSound(int rate) {
    media::MovieExportOptions options;
    options.video = false;
    options.soundRate = rate;
    options.soundChannels = 1;
    return options;
}

class SoundGaps : public TakingDeviceTest, public ::testing::WithParamInterface<GapCase> {
protected:
    // Checks sound of `channels` at `rate`: whole, the gap silent, the sound after it in place.
    // An intact file's sound is ffmpeg's decode (`decoded`, at the same rate and channels) with
    // the gap put in: as many samples and no silence of its own.
    static void ExpectPlaced(const GapCase& c, const std::vector<int16_t>& samples,
                             const std::vector<int16_t>& decoded, int rate, int channels) {
        const double seconds = double(samples.size()) / channels / rate;
        EXPECT_NEAR(c.whole, seconds, kSlackSeconds);
        const int64_t shortest = int64_t(kSilentRunSeconds * rate);
        const std::vector<Silence> runs = Silences(samples, channels, shortest);
        const Silence longest = Longest(runs);
        const double silent = double(longest.length) / rate;
        EXPECT_GE(silent, c.gap - kSlackSeconds);
        EXPECT_TRUE(EndsInSound(samples, rate, channels));
        if (c.edit == Edit::Zero) {
            return;
        }
        EXPECT_NEAR(c.gap, silent, kSlackSeconds);
        const int64_t gapFrames = std::llround(c.gap * rate);
        const auto decodedFrames = int64_t(decoded.size()) / channels;
        ASSERT_GT(decodedFrames, rate);
        // A gap made by stamps is as long as they say to a frame or so.
        EXPECT_NEAR(double(decodedFrames + gapFrames), double(samples.size()) / channels,
                    (c.gap > 0 ? kSlackSeconds : kCountSlackSeconds) * rate);
        // No silence ffmpeg's decode lacks but the gap's, which may take in the silence a coded
        // sound starts with.
        const size_t decodedRuns = Silences(decoded, channels, shortest).size();
        EXPECT_LE(runs.size(), decodedRuns + (c.gap > 0 ? 1 : 0)) << "runs of silence";
        if (c.gap > 0) {
            EXPECT_NEAR(c.gapAt, double(longest.at) / rate, kSlackSeconds) << "where the gap is";
        }
    }
};

TEST_P(SoundGaps, EveryReaderKeepsTheSoundAtItsTimeStamps) {
    const GapCase& c = GetParam();
    const fs::path path = Made(c.name);
    auto movie = media::NewMovieFromFile(path.string());
    ASSERT_TRUE(movie && movie->av);
    constexpr int kRate = 48000;
    // The sound lasts as long as the pictures.
    EXPECT_NEAR(c.whole, double(movie->duration) / movie->timeScale, kSlackSeconds);

    // The sound read: whole, and up to any point as long as the time it reaches.
    const std::vector<int16_t> decoded = Decoded(path, kRate, 1);
    std::vector<int16_t> read;
    ASSERT_TRUE(movie->av->ReadSound(0, kRate * 10, kRate, 1, &read));
    {
        SCOPED_TRACE("read");
        ExpectPlaced(c, read, decoded, kRate, 1);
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
        ExpectPlaced(c, device.taken, Decoded(path, device.format.rate, device.format.channels),
                     device.format.rate, device.format.channels);
    }

    // The export writes it so.
    test::TempDir folder("sound-gaps");
    const fs::path out = folder.path() / "out.mov";
    ASSERT_EQ(media::ExportStatus::Done,
              media::ExportMovie(path.string(), out.string(), MonoSound(kRate), false, nullptr));
    SCOPED_TRACE("exported");
    ExpectPlaced(c, Samples(test::ffmpegOutput({"-i", out.string(), "-f", "s16le", "-"})), decoded,
                 kRate, 1);
}

INSTANTIATE_TEST_SUITE_P(Files, SoundGaps, ::testing::ValuesIn(Cases()), [](const auto& info) {
    std::string name = info.param.name;
    std::replace_if(
        name.begin(), name.end(), [](char ch) { return !std::isalnum(ch); }, '_');
    return name;
});

} // namespace
} // namespace zr::media_test

namespace zr::media_test {
namespace {

// A Matroska file whose sound stamps jump 2^56 ms on after its first second (as a damaged or
// hostile file may): it lasts about the 2 s of sound it holds, and every reader gives that sound
// as ffmpeg decodes it, without silence for the jump, and ends.
class SoundStampJump : public TakingDeviceTest {};

TEST_F(SoundStampJump, EveryReaderGivesTheSoundAndEnds) {
    test::TempDir folder("stamp-jump");
    const fs::path path = folder.path() / "jump.mkv";
    constexpr int kRate = 8000;
    ASSERT_TRUE(test::runFfmpeg(
        {"-f", "lavfi", "-i",
         "sine=frequency=440:sample_rate=" + std::to_string(kRate) + ":duration=2", "-af",
         "asetpts=if(gte(T\\,1)\\,PTS+72057594037927936*" + std::to_string(kRate) + "/1000\\,PTS)",
         "-c:a", "pcm_s16le", path.string()}));
    const std::vector<int16_t> decoded = Decoded(path, kRate, 1);
    ASSERT_EQ(size_t(kRate * 2), decoded.size());
    const auto expectDecoded = [&](const std::vector<int16_t>& samples) {
        EXPECT_NEAR(double(decoded.size()), double(samples.size()), kCountSlackSeconds * kRate);
        EXPECT_TRUE(Silences(samples, 1, int64_t(kSilentRunSeconds * kRate)).empty());
    };
    auto movie = media::NewMovieFromFile(path.string());
    ASSERT_TRUE(movie && movie->av);
    EXPECT_GT(movie->duration, 0);
    EXPECT_LE(double(movie->duration) / movie->timeScale, 2 + kSlackSeconds);

    std::vector<int16_t> read;
    EXPECT_TRUE(movie->av->ReadSound(0, kRate * 100, kRate, 1, &read));
    {
        SCOPED_TRACE("read");
        expectDecoded(read);
    }
    ASSERT_TRUE(PlayToEnd(*movie)) << "stood at " << movie->time;
    EXPECT_EQ(media::MovieStop::None, movie->playStop);
    {
        SCOPED_TRACE("played");
        ASSERT_EQ(1, device.format.channels);
        expectDecoded(device.taken);
    }

    // The export ends with that sound, its progress moving on, and leaves its output only.
    test::TempDir out("stamp-jump-out");
    const fs::path exported = out.path() / "out.mov";
    std::vector<double> fractions;
    const auto report = [&](double fraction) {
        fractions.push_back(fraction);
        return fractions.size() < 10000;
    };
    ASSERT_EQ(media::ExportStatus::Done, media::ExportMovie(path.string(), exported.string(),
                                                            MonoSound(kRate), false, report));
    ASSERT_FALSE(fractions.empty());
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_TRUE(std::any_of(fractions.begin(), fractions.end(),
                            [](double fraction) { return fraction > 0 && fraction < 1; }));
    EXPECT_EQ(1.0, fractions.back());
    EXPECT_EQ(1, std::distance(fs::directory_iterator(out.path()), fs::directory_iterator()));
    SCOPED_TRACE("exported");
    expectDecoded(Samples(test::ffmpegOutput({"-i", exported.string(), "-f", "s16le", "-"})));
}

} // namespace
} // namespace zr::media_test
