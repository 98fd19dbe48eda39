// Movies shaped like the files people have, played to their end: every frame at its own time
// whatever the frame rate (or none), a sound that ends before the picture whatever way the
// device rounds its time, a sound with samples to skip at its start, and a sound with a damaged
// frame. The silent clock is the test's; the sound device is a fake that takes every sample.

#include "MovieFiles.h"
#include "TakingDevice.h"

#include "platform/media/Movies.h"
#include "tests/support/MediaTools.h"
#include "tests/support/MovieCorpus.h"

#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <thread>

namespace zr::media_test {
namespace {

namespace media = zr::media;

class PlayToEndTest : public TakingDeviceTest {
protected:
    // Made once per test program by ffmpeg; empty when that failed.
    static std::string Make(const std::string& name, const std::vector<std::string>& arguments) {
        const std::string path = ScratchPath(name);
        std::vector<std::string> all = arguments;
        all.push_back(path);
        EXPECT_TRUE(test::runFfmpeg(all)) << name;
        return path;
    }

    // Plays the movie as a device does: it takes 10 ms of sound a step and the silent clock
    // moves as far; each step waits for the picture's worker to have the next of `frames`
    // frames ready. A step in which the time stood still (the sound's worker is behind) lets
    // the workers run a millisecond.
    void PlayPaced(media::Movie& movie, size_t frames) {
        media::StartMovie(movie);
        for (int stood = 0; movie.playing && stood < 5000;) {
            ASSERT_TRUE(zr::test::waitFor([&] {
                return movie.framesTaken >= frames || movie.playback->WaitingFrames() > 0;
            })) << "frame "
                << movie.framesTaken;
            const int32_t before = movie.time;
            const size_t taken = device.taken.size();
            device.Take(size_t(std::max(device.format.rate / 100, 1)));
            now += 10000;
            media::MoviesTask(movie);
            if (movie.time == before && device.taken.size() == taken) {
                ++stood;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    }
};

// The movie time of each frame, by ffprobe, to the microsecond.
std::vector<int64_t> FrameMicros(const std::string& path) {
    std::istringstream times(
        test::ffprobeOutput({"-select_streams", "v", "-show_entries",
                             "frame=best_effort_timestamp_time", "-of", "csv=p=0", path}));
    std::vector<int64_t> micros;
    for (std::string line; std::getline(times, line);) {
        if (!line.empty()) {
            micros.push_back(std::llround(std::stod(line) * 1e6));
        }
    }
    return micros;
}

struct FrameRateCase {
    const char* name;
    std::vector<std::string> arguments;
};

TEST_F(PlayToEndTest, EveryFrameShowsAtItsOwnTimeWhateverTheFrameRate) {
    auto pattern = [](const std::string& rate) {
        return std::vector<std::string>{
            "-f",   "lavfi", "-i",   "testsrc=size=48x32:duration=1:rate=" + rate,
            "-c:v", "mjpeg", "-q:v", "5"};
    };
    std::vector<FrameRateCase> cases = {
        {"rate24.mov", pattern("24")},
        {"rate25.mov", pattern("25")},
        {"rate30.mov", pattern("30")},
        {"rate2997.mov", pattern("30000/1001")},
        {"rate60.mov", pattern("60")},
        {"rate30.mkv", pattern("30")},
        // Variable: a tenth of a second apart, then a third.
        {"vfr.mkv",
         {"-f", "lavfi", "-i", "testsrc=size=48x32:duration=1:rate=10", "-vf",
          "setpts='if(lt(N,5),N*0.1,0.5+(N-5)/3)/TB'", "-fps_mode", "vfr", "-c:v", "mjpeg"}},
    };
    for (const FrameRateCase& test : cases) {
        const std::string path = Make(test.name, test.arguments);
        const std::vector<int64_t> frames = FrameMicros(path);
        ASSERT_GE(frames.size(), 10u) << test.name;
        auto movie = media::NewMovieFromFile(path);
        ASSERT_TRUE(movie) << test.name;
        now = 5000000;
        media::StartMovie(*movie);
        // At each frame's own time, that frame shows.
        for (size_t i = 0; i < frames.size(); ++i) {
            now = 5000000 + frames[i];
            const bool shown = zr::test::waitFor([&] {
                media::MoviesTask(*movie);
                const media::PlaybackFrame* frame =
                    movie->playback ? movie->playback->CurrentFrame() : nullptr;
                return frame && frame->micros == frames[i];
            });
            ASSERT_TRUE(shown) << test.name << " frame " << i << " at " << frames[i];
            ASSERT_TRUE(movie->playing) << test.name;
        }
        EXPECT_EQ(media::MovieStop::None, movie->playStop);
    }
}

TEST_F(PlayToEndTest, ASoundThatEndsBeforeThePictureEndsWhateverWayTheDeviceRounds) {
    // 44101 sample frames at 44100 a second: 1000022.68 µs, a fraction above the half.
    const std::string path =
        Make("short_sound.mkv", {"-f", "lavfi", "-i", "testsrc=size=48x32:rate=10:duration=2", "-f",
                                 "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-af",
                                 "atrim=end_sample=44101", "-c:v", "mjpeg", "-c:a", "pcm_s16le"});
    for (const Rounding rounding : {Rounding::Down, Rounding::Nearest, Rounding::Up}) {
        auto movie = media::NewMovieFromFile(path);
        ASSERT_TRUE(movie);
        device.rounding = rounding;
        ASSERT_TRUE(PlayToEnd(*movie)) << "stood at " << movie->time << " of " << movie->duration
                                       << ", rounding " << int(rounding);
        EXPECT_EQ(movie->duration, movie->time);
        EXPECT_EQ(media::MovieStop::None, movie->playStop);
        EXPECT_EQ(44101u, device.taken.size());
    }
}

// The samples ffmpeg decodes from the file, as 16-bit mono at `rate`.
std::vector<int16_t> FfmpegSamples(const std::string& path, int rate) {
    const std::string bytes = test::ffmpegOutput(
        {"-i", path, "-vn", "-ac", "1", "-ar", std::to_string(rate), "-f", "s16le", "-"});
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// Where the sound first rises above a whisper.
size_t FirstSound(const std::vector<int16_t>& samples) {
    const auto loud = std::find_if(samples.begin(), samples.end(),
                                   [](int16_t sample) { return std::abs(int(sample)) > 1000; });
    return size_t(loud - samples.begin());
}

// The largest difference between two runs of samples of the same length.
int LargestDifference(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
    int largest = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        largest = std::max(largest, std::abs(int(a[i]) - int(b[i])));
    }
    return largest;
}

// The CRC of an Ogg page: polynomial 0x04C11DB7, unreflected, over the page with its CRC zero.
uint32_t OggCrc(const std::string& page) {
    uint32_t crc = 0;
    for (const char c : page) {
        crc ^= uint32_t(uint8_t(c)) << 24;
        for (int bit = 0; bit < 8; ++bit) {
            crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
        }
    }
    return crc;
}

// An Ogg Opus file whose header asks the decoder to skip `preSkip` samples at the start, as
// encoders that pad the start with a long lead-in write them.
std::string WithPreSkip(const std::string& from, const std::string& name, uint16_t preSkip) {
    std::ifstream in(from, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), {}};
    // The first page holds the identification header alone.
    EXPECT_TRUE(bytes.size() > 47 && bytes.compare(0, 4, "OggS") == 0 &&
                bytes.compare(28, 8, "OpusHead") == 0)
        << from;
    if (bytes.size() <= 47) {
        return {};
    }
    const size_t segments = uint8_t(bytes[26]);
    size_t pageSize = 27 + segments;
    for (size_t i = 0; i < segments; ++i) {
        pageSize += uint8_t(bytes[27 + i]);
    }
    const size_t head = 27 + segments;
    bytes[head + 10] = char(preSkip & 0xFF);
    bytes[head + 11] = char(preSkip >> 8);
    bytes.replace(22, 4, 4, '\0');
    const uint32_t crc = OggCrc(bytes.substr(0, pageSize));
    for (int i = 0; i < 4; ++i) {
        bytes[22 + size_t(i)] = char(crc >> (8 * i));
    }
    const std::string path = ScratchPath(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

TEST_F(PlayToEndTest, TheSoundPlaysWholeFromItsFirstSampleWhenItsStartIsSkipped) {
    // Opus starts with samples the decoder skips, stamped before 0; the damaged MP3 has half a
    // frame cut out where two were joined.
    const std::string tone = "sine=frequency=440:sample_rate=48000:duration=2";
    const std::string opus =
        Make("preskip.opus", {"-f", "lavfi", "-i", tone, "-c:a", "libopus", "-ac", "1"});
    const std::string webm =
        Make("opus.webm", {"-f", "lavfi", "-i", "testsrc=size=48x32:rate=10:duration=2", "-f",
                           "lavfi", "-i", tone, "-c:v", "libvpx", "-c:a", "libopus", "-ac", "1"});
    // A lead-in of 1.2 s the decoder skips.
    const std::string longPreSkip = WithPreSkip(opus, "long_preskip.opus", 57600 + 312);
    // Cut from the middle of a longer one without decoding: its first pages are stamped before
    // 0 and its first packet skips samples.
    const std::string longTone = "sine=frequency=440:sample_rate=48000:duration=4";
    const std::string longOpus =
        Make("long.opus", {"-f", "lavfi", "-i", longTone, "-c:a", "libopus", "-ac", "1"});
    const std::string cutOpus = ScratchPath("cut.opus");
    ASSERT_TRUE(test::runFfmpeg({"-ss", "1.3", "-i", longOpus, "-c", "copy", cutOpus}));
    const std::string longVorbis =
        Make("long.ogg", {"-f", "lavfi", "-i", longTone, "-c:a", "libvorbis", "-ac", "1"});
    const std::string cutVorbis = ScratchPath("cut.ogg");
    ASSERT_TRUE(test::runFfmpeg({"-ss", "1.3", "-i", longVorbis, "-c", "copy", cutVorbis}));
    // Sound that starts late, after a gap.
    const std::string gapOpus = Make("gap.opus", {"-f", "lavfi", "-i", tone, "-c:a", "libopus",
                                                  "-ac", "1", "-output_ts_offset", "1"});
    const std::string gapWebm =
        Make("gap.webm",
             {"-f", "lavfi", "-i", "testsrc=size=48x32:rate=10:duration=2", "-f", "lavfi", "-i",
              tone, "-c:v", "libvpx", "-c:a", "libopus", "-ac", "1", "-output_ts_offset", "1.2"});
    const std::string mp3 =
        Make("whole.mp3", {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=3",
                           "-c:a", "libmp3lame", "-ac", "1"});
    // Cut from the middle without decoding.
    const std::string cutWebm = ScratchPath("cut.webm");
    ASSERT_TRUE(test::runFfmpeg({"-ss", "0.5", "-i", webm, "-c", "copy", cutWebm}));
    const std::string damaged = ScratchPath("bad_join.mp3");
    {
        std::ifstream in(mp3, std::ios::binary);
        std::string bytes{std::istreambuf_iterator<char>(in), {}};
        ASSERT_GT(bytes.size(), 4000u);
        bytes.erase(bytes.size() / 2, 200);
        std::ofstream(damaged, std::ios::binary) << bytes;
    }
    for (const std::string& path :
         {opus, webm, cutWebm, damaged, longPreSkip, cutOpus, cutVorbis, gapOpus, gapWebm}) {
        auto movie = media::NewMovieFromFile(path);
        ASSERT_TRUE(movie) << path;
        // Paced as a device plays it: the movie's end stops the sound.
        PlayPaced(*movie, 0);
        ASSERT_FALSE(movie->playing) << path << " stood at " << movie->time;
        EXPECT_EQ(media::MovieStop::None, movie->playStop) << path;
        ASSERT_EQ(1, device.format.channels) << path;
        const std::vector<int16_t> expected = FfmpegSamples(path, device.format.rate);
        ASSERT_FALSE(expected.empty()) << path;
        // Every sample, from the first, as ffmpeg decodes it.
        EXPECT_EQ(FirstSound(expected), FirstSound(device.taken)) << path;
        EXPECT_EQ(expected.size(), device.taken.size()) << path;
        EXPECT_LE(LargestDifference(expected, device.taken), 2) << path;
    }
}

TEST_F(PlayToEndTest, TheSoundPlayedFromTheMiddleStartsAtThatTime) {
    const std::string opus =
        Make("middle.opus", {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=2",
                             "-c:a", "libopus", "-ac", "1"});
    // The decoder skips its lead-in at the start of the file only.
    const std::string longPreSkip = WithPreSkip(opus, "middle_preskip.opus", 57600 + 312);
    constexpr int32_t kFrom = 300; // half a second of the movie's time scale
    for (const std::string& path : {opus, longPreSkip}) {
        auto movie = media::NewMovieFromFile(path);
        ASSERT_TRUE(movie) << path;
        ASSERT_EQ(600, movie->timeScale);
        media::SetMovieTime(*movie, kFrom);
        ASSERT_TRUE(PlayToEnd(*movie)) << path << " stood at " << movie->time;
        ASSERT_EQ(1, device.format.channels) << path;
        const std::vector<int16_t> whole = FfmpegSamples(path, device.format.rate);
        const size_t from = size_t(device.format.rate / 2);
        ASSERT_GT(whole.size(), from) << path;
        EXPECT_EQ(whole.size() - from, device.taken.size()) << path;
    }
}

TEST_F(PlayToEndTest, MoviesWithoutADurationInTheirHeaderShowEveryFrameToTheEnd) {
    const auto movies = test::corpusMovies("no-duration");
    ASSERT_EQ(4u, movies.size());
    for (const test::CorpusMovie& file : movies) {
        SCOPED_TRACE(file.name);
        const std::string path = test::corpusMoviePath(file.name).string();
        const std::string counted =
            test::ffprobeOutput({"-select_streams", "v", "-count_frames", "-show_entries",
                                 "stream=nb_read_frames", "-of", "csv=p=0", path});
        const size_t frames = size_t(std::atoi(counted.c_str()));
        ASSERT_GE(frames, 20u);
        auto movie = media::NewMovieFromFile(path);
        ASSERT_TRUE(movie);
        ASSERT_GT(movie->duration, 0);
        PlayPaced(*movie, frames);
        ASSERT_FALSE(movie->playing) << "stood at " << movie->time;
        EXPECT_EQ(movie->duration, movie->time);
        EXPECT_EQ(media::MovieStop::None, movie->playStop);
        // The clock steps 10 ms, less than a frame lasts: every frame is taken in its turn.
        EXPECT_EQ(frames, size_t(movie->framesTaken));
        if (file.sound) {
            EXPECT_FALSE(device.taken.empty());
        }
    }
}

TEST_F(PlayToEndTest, EveryCorpusMovieThatOpensPlaysToItsEnd) {
    int played = 0;
    for (const test::CorpusMovie& file : test::movieCorpus()) {
        auto movie = media::NewMovieFromFile(test::corpusMoviePath(file.name).string());
        if (!movie || movie->duration <= 0) {
            continue; // what opens, and how long it is, the readers' own tests show
        }
        ASSERT_TRUE(PlayToEnd(*movie)) << file.name << " stood at " << movie->time;
        EXPECT_EQ(movie->duration, movie->time) << file.name;
        EXPECT_EQ(media::MovieStop::None, movie->playStop) << file.name;
        if (file.sound) {
            EXPECT_FALSE(device.taken.empty()) << file.name;
        }
        ++played;
    }
    EXPECT_GT(played, 60);
}

} // namespace
} // namespace zr::media_test
