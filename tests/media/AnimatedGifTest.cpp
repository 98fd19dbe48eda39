// Animated GIFs open as movies that show each frame for its own delay, as ffprobe reads them;
// a GIF of one picture stays a still picture.

#include "media/ZR_Movie.h"
#include "platform/media/Movies.h"
#include "tests/support/MediaTools.h"
#include "tests/support/MovieCorpus.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace zr::media_test {
namespace {

namespace media = zr::media;

// Reads the whole file in binary mode, so no bytes are translated or dropped.
std::vector<uint8_t> ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Each frame's start in microseconds, and the whole length, as ffprobe decodes the file.
struct Probed {
    // Start times in decode order, rounded to whole microseconds.
    std::vector<int64_t> frames;
    double seconds = 0;
};

// Runs ffprobe twice: once for each frame's timestamp in seconds, one per line, and once for the
// container's duration. A line of "0.100000" becomes 100000.
Probed Probe(const std::string& path) {
    Probed probed;
    std::istringstream frames(
        test::ffprobeOutput({"-select_streams", "v:0", "-show_entries",
                             "frame=best_effort_timestamp_time", "-of", "csv=p=0", path}));
    for (std::string line; std::getline(frames, line);) {
        // Skips blank lines, such as one after the last newline, which std::stod would reject.
        if (!line.empty()) {
            probed.frames.push_back(std::llround(std::stod(line) * 1e6));
        }
    }
    const std::string duration =
        test::ffprobeOutput({"-show_entries", "format=duration", "-of", "default=nw=1:nk=1", path});
    // An empty duration gives 0 instead of making std::stod throw.
    probed.seconds = duration.empty() ? 0 : std::stod(duration);
    return probed;
}

std::vector<test::CorpusMovie> Animations() {
    auto movies = test::corpusMovies("gif");
    // A file added to the corpus list with its expected 64 × 48 size.
    movies.push_back({"animated.gif", "format", 64, 48});
    return movies;
}

TEST(AnimatedGif, PlaysEveryFrameForItsDelay) {
    for (const auto& file : Animations()) {
        SCOPED_TRACE(file.name);
        const std::string path = test::corpusMoviePath(file.name).string();
        const Probed probed = Probe(path);
        // A file with fewer than two frames would not test an animation.
        ASSERT_GE(probed.frames.size(), 2u);
        auto movie = media::NewMovieFromFile(path);
        ASSERT_TRUE(movie);
        ASSERT_TRUE(movie->av) << "opened as a still picture";
        EXPECT_EQ(file.width, movie->box.Width());
        EXPECT_EQ(file.height, movie->box.Height());
        // Duration is in units of kStillTimeScale per second and must agree with ffprobe's value
        // to within one unit.
        EXPECT_NEAR(probed.seconds * media::kStillTimeScale, movie->duration, 1);
        auto playback = media::MoviePlayback::Start(*movie->av, 0, 0x100);
        ASSERT_TRUE(playback);
        // For each frame ffprobe reports, one must arrive and must not be taken 1 ms before its
        // start. It must then be taken at its start, with a time within 1 ms: a frame at 100000 is
        // refused at 99000 and taken at 100000.
        for (const int64_t start : probed.frames) {
            ASSERT_TRUE(test::waitFor([&] { return playback->WaitingFrames() > 0; }))
                << "no frame for " << start;
            // The first frame starts at 0, so there is no earlier time to try.
            if (start > 0) {
                EXPECT_FALSE(playback->TakeFrameDue(start - 1000)) << "a frame came early";
            }
            ASSERT_TRUE(playback->TakeFrameDue(start)) << start;
            EXPECT_NEAR(start, playback->CurrentFrame()->micros, 1000);
        }
        // Once the last frame has been taken, playback must run dry, with no frames beyond
        // ffprobe's count.
        EXPECT_TRUE(test::waitFor([&] { return playback->Drained(); })) << "frames left over";
    }
}

// The long-shown frame is the one ffmpeg decodes there, to the pixel (palette pictures).
TEST(AnimatedGif, FramesAreWhatFfmpegDecodes) {
    const std::string path = test::corpusMoviePath("delays75x51.gif").string();
    const Probed probed = Probe(path);
    ASSERT_GE(probed.frames.size(), 4u);
    auto movie = media::NewMovieFromFile(path);
    ASSERT_TRUE(movie && movie->av);
    for (const int index : {0, 2, 3}) {
        SCOPED_TRACE(index);
        media::StillImage frame;
        // Half-way through the frame's time, where no rounding reaches another frame.
        const int64_t at = (probed.frames[size_t(index)] + probed.frames[size_t(index) + 1]) / 2;
        ASSERT_TRUE(movie->av->FrameAt(at, &frame));
        ASSERT_EQ(3, frame.channels);
        // The select filter keeps frame n = index, with its comma escaped for the filter graph,
        // and writes that frame to stdout as 3 bytes per pixel.
        const std::string want =
            test::ffmpegOutput({"-i", path, "-vf", "select=eq(n\\," + std::to_string(index) + ")",
                                "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
        // The sizes must match before memcmp compares that many bytes of both.
        ASSERT_EQ(want.size(), frame.Size());
        EXPECT_EQ(0, std::memcmp(want.data(), frame.pixels.get(), want.size()));
    }
}

TEST(AnimatedGif, OpensAsAMovieFromMemoryAndThroughTheWrapper) {
    const auto path = test::corpusMoviePath("even75x51.gif");
    const auto bytes = ReadAll(path);
    auto movie = media::NewMovieFromBytes(bytes);
    ASSERT_TRUE(movie);
    EXPECT_TRUE(movie->av);
    EXPECT_GT(movie->duration, 0);
    CZR_Movie wrapper;
    ASSERT_TRUE(wrapper.OpenFile(path.c_str()));
    // The wrapper reports the same file's 0.8 seconds in units of kStillTimeScale.
    EXPECT_NEAR(0.8 * media::kStillTimeScale, wrapper.GetDuration(), 1);
}

TEST(AnimatedGif, OnePictureStaysAStillPicture) {
    const auto path = test::corpusMoviePath("still.gif");
    for (const bool fromMemory : {false, true}) {
        SCOPED_TRACE(fromMemory ? "from memory" : "from the file");
        auto movie = fromMemory ? media::NewMovieFromBytes(ReadAll(path))
                                : media::NewMovieFromFile(path.string());
        ASSERT_TRUE(movie);
        EXPECT_FALSE(movie->av);
        // A still has no av part and a duration of 0, whether it was opened from the file or from
        // memory.
        EXPECT_EQ(0, movie->duration);
        EXPECT_EQ(40, movie->box.Width());
        ASSERT_TRUE(media::EnsureMovieFrame(*movie));
        EXPECT_EQ(30, movie->frame.height);
    }
}

TEST(AnimatedGif, ASecondImageMakesAnAnimation) {
    const auto animated = ReadAll(test::corpusMoviePath("even75x51.gif"));
    const auto still = ReadAll(test::corpusMoviePath("still.gif"));
    // Both files must be longer than 200 bytes so that the cuts at 100 and 13 bytes fall inside
    // them.
    ASSERT_GT(animated.size(), 200u);
    ASSERT_GT(still.size(), 200u);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool animated;
    };
    // Only the whole animation counts as animated. 13 bytes is the GIF signature and the logical
    // screen descriptor with nothing after them, and the "no GIF" case is a bare signature
    // followed by two zero bytes.
    const Case cases[] = {
        {"animation", animated, true},
        {"one picture", still, false},
        {"cut in its first picture", {animated.begin(), animated.begin() + 100}, false},
        {"header only", {animated.begin(), animated.begin() + 13}, false},
        {"one picture without its trailer", {still.begin(), still.end() - 1}, false},
        {"no GIF", {'G', 'I', 'F', '8', '8', 'a', 0, 0}, false},
        {"nothing", {}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.animated, media::GifIsAnimated(c.bytes)) << c.name;
    }
}

} // namespace
} // namespace zr::media_test
