// The movie corpus (tests/support/MovieCorpus.h) opened, drawn and exported through the movie
// engine, against what ffprobe and ffmpeg read from the same files.

#include "tests/support/MovieCorpus.h"
#include "media/ZR_Movie.h"
#include "platform/media/AvMovie.h"
#include "platform/media/MoviePlayback.h"
#include "tests/support/MediaTools.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace zr::media_test {
namespace {

// The frame converter is not built with the sanitizers, so what it writes past a buffer shows
// only in bytes set aside after it.
constexpr size_t kGuard = 256;
constexpr uint8_t kGuardByte = 0xA5;

struct Guarded {
    explicit Guarded(size_t size) : bytes(size + kGuard, 0), size(size) {
        std::fill(bytes.begin() + std::ptrdiff_t(size), bytes.end(), kGuardByte);
    }
    uint8_t* data() { return bytes.data(); }
    bool Intact() const {
        return std::all_of(bytes.begin() + std::ptrdiff_t(size), bytes.end(),
                           [](uint8_t b) { return b == kGuardByte; });
    }
    std::vector<uint8_t> bytes;
    size_t size;
};

std::vector<test::CorpusMovie> Pictures() {
    std::vector<test::CorpusMovie> movies;
    for (const auto& movie : test::movieCorpus()) {
        if (movie.width > 0) {
            movies.push_back(movie);
        }
    }
    return movies;
}

std::unique_ptr<media::AvMovie> Open(const test::CorpusMovie& movie) {
    return media::AvMovie::OpenFile(test::corpusMoviePath(movie.name).string());
}

// The frame as RGB into a buffer the reader keeps (it is the size of the picture), with a guard.
TEST(MovieCorpus, FrameAtWritesNothingPastItsRows) {
    for (const auto& movie : Pictures()) {
        SCOPED_TRACE(movie.name);
        auto av = Open(movie);
        ASSERT_TRUE(av);
        media::StillImage frame;
        const size_t size = size_t(movie.width) * size_t(movie.height) * 3;
        auto* raw = new uint8_t[size + kGuard];
        std::fill(raw + size, raw + size + kGuard, kGuardByte);
        frame.pixels.reset(raw);
        // A turned movie's frame comes upright.
        const bool across = movie.rotation % 180 != 0;
        frame.width = across ? movie.height : movie.width;
        frame.height = across ? movie.width : movie.height;
        frame.channels = 3;
        ASSERT_TRUE(av->FrameAt(0, &frame));
        ASSERT_EQ(raw, frame.pixels.get()) << "the frame's buffer was not kept";
        EXPECT_TRUE(std::all_of(raw + size, raw + size + kGuard,
                                [](uint8_t b) { return b == kGuardByte; }));
    }
}

// Into a port of every narrow width and the wide ones, tight rows, and rows with a little room.
TEST(MovieCorpus, DrawingIntoAPortWritesNothingPastIt) {
    std::vector<int> widths;
    for (int width = 1; width <= 64; ++width) {
        widths.push_back(width);
    }
    widths.insert(widths.end(), {200, 268, 360, 1080});
    for (const char* name : {"wide360x640.mp4", "odd75x51.avi"}) {
        auto av = Open({name, "", 1, 1});
        ASSERT_TRUE(av) << name;
        for (const int width : widths) {
            for (const long extra : {0L, 4L}) {
                SCOPED_TRACE(std::string(name) + " into " + std::to_string(width) + " +" +
                             std::to_string(extra));
                const int height = width % 5 + 1;
                const long rowBytes = width * 4L + extra;
                Guarded port(size_t(rowBytes) * size_t(height));
                ASSERT_TRUE(av->DrawArgbAt(0, port.data(), rowBytes, width, height));
                EXPECT_TRUE(port.Intact());
            }
        }
    }
}

// Ports far wider or higher than the pictures drawn into them, as scripts or authors can size a
// movie's window: one pass of the frame converter would stretch or shrink past what it handles.
struct PortShape {
    int width;
    int height;
};
constexpr PortShape kExtremePorts[] = {{1, 300},  {300, 1},  {1, 1},    {2000, 2},
                                       {3, 1000}, {1, 2000}, {2000, 1}, {1024, 768}};

// The playing path: frames the decoder thread made, each drawn into ports of the movie's own
// width and of awkward ones, rows tight and with a little room, and into ports of extreme shapes.
// The time is the test's, and only a few frames of each movie are taken.
TEST(MovieCorpus, PlayingDrawsNothingPastThePort) {
    constexpr int kFrames = 3;
    const std::vector<int> widths = {1, 3, 63, 75, 200, 268, 360};
    for (const char* name : {"wide200x120.mp4", "wide268x150.mp4", "wide360x640.mp4",
                             "wide1080x96.mp4", "odd75x51.avi", "narrow3.avi", "narrow61.avi",
                             "delays75x51.gif", "flat268x2.avi", "rotated.mp4", "transposed.mp4"}) {
        SCOPED_TRACE(name);
        auto av = Open({name, "", 1, 1});
        ASSERT_TRUE(av);
        auto playback = media::MoviePlayback::Start(*av, 0, 0x100);
        ASSERT_TRUE(playback);
        std::vector<int> ports = widths;
        ports.push_back(av->Width());
        for (int frame = 0; frame < kFrames; ++frame) {
            ASSERT_TRUE(test::waitFor(
                [&] { return playback->WaitingFrames() > 0 || playback->Drained(); }));
            if (!playback->TakeFrameDue(INT64_MAX)) {
                break; // a movie of fewer frames
            }
            for (const int width : ports) {
                for (const long extra : {0L, 4L}) {
                    SCOPED_TRACE("frame " + std::to_string(frame) + " into " +
                                 std::to_string(width) + " +" + std::to_string(extra));
                    const int height = width % 7 + av->Height() % 5 + 1;
                    const long rowBytes = width * 4L + extra;
                    Guarded port(size_t(rowBytes) * size_t(height));
                    ASSERT_TRUE(playback->DrawCurrentFrame(port.data(), rowBytes, width, height));
                    EXPECT_TRUE(port.Intact());
                }
            }
            for (const PortShape shape : kExtremePorts) {
                SCOPED_TRACE("frame " + std::to_string(frame) + " into " +
                             std::to_string(shape.width) + "x" + std::to_string(shape.height));
                Guarded port(size_t(shape.width) * 4 * size_t(shape.height));
                ASSERT_TRUE(playback->DrawCurrentFrame(port.data(), shape.width * 4L, shape.width,
                                                       shape.height));
                EXPECT_TRUE(port.Intact());
                Guarded still(size_t(shape.width) * 4 * size_t(shape.height));
                ASSERT_TRUE(
                    av->DrawArgbAt(0, still.data(), shape.width * 4L, shape.width, shape.height));
                EXPECT_TRUE(still.Intact());
            }
        }
    }
}

// An HD movie tagged BT.709 converts with those coefficients, as ffmpeg converts it.
// The largest difference of a byte of the frame from ffmpeg's RGB picture; huge when their sizes
// differ.
long WorstDifference(const media::StillImage& frame, const std::string& want) {
    if (frame.Size() != want.size()) {
        return LONG_MAX;
    }
    long worst = 0;
    for (size_t i = 0; i < want.size(); ++i) {
        worst = std::max(worst, std::labs(long(uint8_t(want[i])) - long(frame.pixels[i])));
    }
    return worst;
}

TEST(MovieCorpus, Bt709FramesConvertAsFfmpegConverts) {
    const std::string path = test::corpusMoviePath("bt709.mp4").string();
    auto av = media::AvMovie::OpenFile(path);
    ASSERT_TRUE(av);
    media::StillImage frame;
    ASSERT_TRUE(av->FrameAt(0, &frame));
    const std::string want = test::ffmpegOutput(
        {"-i", path, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    EXPECT_LE(WorstDifference(frame, want), 6);
}

// The display times of a movie's frames as ffprobe gives them, and the file's start time, in
// seconds; one probe, as each is a process start.
struct FrameTimeline {
    std::vector<double> times;
    double start = 0;
};

FrameTimeline Timeline(const std::string& path) {
    FrameTimeline timeline;
    const std::string probed =
        test::ffprobeOutput({"-of", "default=nw=1", "-select_streams", "v:0", "-show_entries",
                             "frame=best_effort_timestamp_time:format=start_time", path});
    std::istringstream lines(probed);
    for (std::string line; std::getline(lines, line);) {
        const auto equals = line.find('=');
        if (equals == std::string::npos || line.substr(equals + 1) == "N/A") {
            continue;
        }
        const double seconds = std::atof(line.c_str() + equals + 1);
        if (line.starts_with("best_effort_timestamp_time=")) {
            timeline.times.push_back(seconds);
        } else if (line.starts_with("start_time=")) {
            timeline.start = seconds;
        }
    }
    return timeline;
}

// The pictures of the frames ffmpeg shows `first`th and `second`th (first < second), as RGB, from
// one run of ffmpeg; passed through as decoded, not repeated to fill the time between them.
std::pair<std::string, std::string> FfmpegFrames(const std::string& path, size_t first,
                                                 size_t second) {
    const std::string both = test::ffmpegOutput(
        {"-i", path, "-vf",
         "select=eq(n\\," + std::to_string(first) + ")+eq(n\\," + std::to_string(second) + ")",
         "-fps_mode", "passthrough", "-frames:v", "2", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    const size_t half = both.size() / 2;
    return {both.substr(0, half), both.substr(half)};
}

// A frame a third and one two thirds of the way through, asked for just after it starts, is the
// frame ffmpeg shows there (turned, non-square, variable-rate, counted and one-frame movies have
// tests of their own; a raw MPEG video is counted, whose made-up time stamps ffprobe gives).
TEST(MovieCorpus, FramesInsideTheMovieAreTheOnesFfmpegShows) {
    for (const auto& movie : Pictures()) {
        if (movie.name.starts_with("narrow") || movie.rotation != 0 || movie.shape == "aspect" ||
            movie.shape == "vfr" || movie.shape == "raw" || movie.shape == "counted" ||
            movie.name == "raw.mpv" || movie.shape == "one-frame" || movie.name.ends_with(".gif")) {
            continue;
        }
        SCOPED_TRACE(movie.name);
        const std::string path = test::corpusMoviePath(movie.name).string();
        const FrameTimeline timeline = Timeline(path);
        const std::vector<double>& times = timeline.times;
        ASSERT_GE(times.size(), 3u);
        // A stream without time stamps starts at 0, whenever its first frame shows.
        const double start = timeline.start;
        auto av = Open(movie);
        ASSERT_TRUE(av);
        const size_t indices[] = {times.size() / 3, times.size() * 2 / 3};
        const auto [firstWant, secondWant] = FfmpegFrames(path, indices[0], indices[1]);
        for (const auto& [index, want] :
             {std::pair{indices[0], &firstWant}, {indices[1], &secondWant}}) {
            SCOPED_TRACE(index);
            media::StillImage frame;
            ASSERT_TRUE(av->FrameAt(std::llround((times[index] - start) * 1e6) + 1000, &frame));
            // The frame before differs by 18 levels and more somewhere.
            EXPECT_LE(WorstDifference(frame, *want), 6);
        }
    }
}

// The first picture as ffmpeg shows it (turned upright), at the given size, as RGB.
std::string FfmpegPicture(const std::string& path, int width, int height) {
    return test::ffmpegOutput({"-i", path, "-frames:v", "1", "-vf",
                               "scale=" + std::to_string(width) + ":" + std::to_string(height),
                               "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
}

// A movie turned by its display matrix and one of pixels twice as wide as high: the picture box
// is the size they are shown at, and the frame and the drawing are the picture ffmpeg shows.
TEST(MovieCorpus, TurnedAndWidePicturesShowAsFfmpegShowsThem) {
    const struct {
        const char* name;
        int width; // as shown
        int height;
    } movies[] = {{"rotated.mp4", 90, 160}, {"sar2to1.mp4", 320, 90}};
    for (const auto& movie : movies) {
        SCOPED_TRACE(movie.name);
        const std::string path = test::corpusMoviePath(movie.name).string();
        auto av = media::AvMovie::OpenFile(path);
        ASSERT_TRUE(av);
        EXPECT_EQ(movie.width, av->Width());
        EXPECT_EQ(movie.height, av->Height());

        std::vector<uint8_t> port(size_t(movie.width) * size_t(movie.height) * 4);
        ASSERT_TRUE(av->DrawArgbAt(0, port.data(), movie.width * 4L, movie.width, movie.height));
        std::string drawn;
        for (size_t i = 0; i < port.size(); i += 4) {
            drawn.append(reinterpret_cast<const char*>(&port[i + 1]), 3);
        }
        EXPECT_LE(test::meanDifference(drawn, FfmpegPicture(path, movie.width, movie.height)), 3);

        // The frame keeps the decoded pixels, turned: the box's proportions are the drawing's.
        media::StillImage frame;
        ASSERT_TRUE(av->FrameAt(0, &frame));
        const bool across = av->Quarters() % 2 != 0;
        const int width = across ? 90 : 160;
        const int height = across ? 160 : 90;
        ASSERT_EQ(width, frame.width);
        ASSERT_EQ(height, frame.height);
        const std::string pixels(reinterpret_cast<const char*>(frame.pixels.get()), frame.Size());
        EXPECT_LE(test::meanDifference(pixels, FfmpegPicture(path, width, height)), 3);
    }
}

// A sound of ten samples lasts a unit of movie time, not none.
TEST(MovieCorpus, TenSamplesHaveADuration) {
    CZR_Movie movie;
    ASSERT_TRUE(movie.OpenFile(test::corpusMoviePath("ten.wav").c_str()));
    EXPECT_EQ(1, movie.GetDuration());
}

// What FFmpeg reads opens, but nothing that names other files or reaches devices or addresses.
TEST(MovieCorpus, DemuxersAreEveryInstalledOneButTheUnsafe) {
    std::set<std::string> names;
    std::istringstream list(media::MovieDemuxerNames());
    for (std::string name; std::getline(list, name, ',');) {
        names.insert(name);
    }
    for (const char* wanted : {"mov", "mp4", "matroska", "webm", "avi", "mpeg", "mpegts", "aac",
                               "ac3", "amr", "wv", "mxf", "rm", "gif", "mp3", "ogg", "wav"}) {
        EXPECT_TRUE(names.count(wanted)) << wanted;
    }
    for (const char* refused : {"hls", "concat", "dash", "imf", "image2", "lavfi", "sdp", "rtsp",
                                "rtp", "v4l2", "x11grab", "webm_dash_manifest", "swf"}) {
        EXPECT_FALSE(names.count(refused)) << refused;
    }
    for (const auto& movie : test::corpusMovies("format")) {
        EXPECT_TRUE(Open(movie)) << movie.name;
    }
}

TEST(MovieCorpus, MoviesAreMadeAsDescribed) {
    const auto& corpus = test::movieCorpus();
    EXPECT_GE(corpus.size(), 64u + 20u);
    for (const auto& movie : corpus) {
        SCOPED_TRACE(movie.name);
        const std::string path = test::corpusMoviePath(movie.name).string();
        // One probe a movie: the corpus is large and each probe is a process.
        const std::string probed =
            test::ffprobeOutput({"-of", "default=nw=1", "-show_entries",
                                 "stream=width,height,codec_type:stream_side_data=rotation", path});
        ASSERT_FALSE(probed.empty());
        const auto entries = test::probeEntries(probed);
        if (movie.width > 0) {
            EXPECT_EQ(std::to_string(movie.width), entries.at("width"));
            EXPECT_EQ(std::to_string(movie.height), entries.at("height"));
        }
        EXPECT_EQ(movie.sound, probed.find("codec_type=audio") != std::string::npos);
        if (movie.rotation != 0) {
            EXPECT_EQ(std::to_string(movie.rotation), entries.at("rotation"));
        }
    }
}

// From the first packet's start to the last one's end, by ffprobe, in microseconds: how long
// the movie lasts whether its header says so or not.
int64_t PacketSpanMicros(const std::string& path) {
    std::istringstream lines(test::ffprobeOutput(
        {"-show_entries", "packet=pts_time,dts_time,duration_time", "-of", "csv=p=0", path}));
    double first = 1e300;
    double last = -1e300;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string pts, dts, duration;
        std::getline(fields, pts, ',');
        std::getline(fields, dts, ',');
        std::getline(fields, duration, ',');
        const std::string& time = pts != "N/A" ? pts : dts;
        if (time.empty() || time == "N/A") {
            continue;
        }
        const double at = std::stod(time);
        first = std::min(first, at);
        last = std::max(last, at + (duration == "N/A" ? 0.0 : std::stod(duration)));
    }
    return last > first ? std::llround((last - first) * 1e6) : 0;
}

TEST(MovieCorpus, NoDurationMoviesLastAsLongAsTheirPackets) {
    const auto movies = test::corpusMovies("no-duration");
    ASSERT_EQ(4u, movies.size());
    for (const auto& movie : movies) {
        SCOPED_TRACE(movie.name);
        auto av = Open(movie);
        ASSERT_TRUE(av);
        const media::MovieTrack* video = av->VideoTrack();
        ASSERT_TRUE(video);
        ASSERT_GT(video->frameRate, 0);
        const int64_t frame = std::llround(1e6 / video->frameRate);
        const int64_t want = PacketSpanMicros(test::corpusMoviePath(movie.name).string());
        ASSERT_GT(want, 1000000);
        EXPECT_NEAR(double(want), double(av->DurationMicros()), double(frame));
        // The picture's track lasts as long, and counts its frames.
        EXPECT_NEAR(double(want), double(video->duration) * 1e6 / video->timeScale, double(frame));
        EXPECT_NEAR(double(want) / double(frame), double(video->sampleCount), 1.0);
    }
}

// Files too large to be read whole for their duration: a Matroska file of 3 MB, which is
// measured from its last packets, and a raw MPEG-2 stream of 24 MB without a bit rate, whose
// first packets are counted and carried on to its size.
TEST(MovieCorpus, LargeNoDurationMoviesAreMeasuredWithoutReadingThemWhole) {
    struct Case {
        std::string name;
        std::vector<std::string> arguments;
        double tolerance; // of the duration
    };
    const std::vector<Case> cases = {
        {"large.mkv",
         {"-f", "lavfi", "-i", "testsrc=size=640x360:rate=25:duration=6", "-f", "lavfi", "-i",
          "sine=sample_rate=48000:duration=6", "-c:v", "mjpeg", "-q:v", "2", "-c:a", "libopus",
          "-f", "matroska"},
         0.0},
        {"large.mpv",
         {"-f", "lavfi", "-i", "testsrc=size=640x480:rate=25:duration=8,noise=alls=80:allf=t+u",
          "-c:v", "mpeg2video", "-q:v", "2", "-f", "mpeg2video"},
         0.05},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string path = (test::movieCorpusFolder() / test.name).string();
        std::vector<std::string> arguments = test.arguments;
        arguments.push_back("-");
        const std::string bytes = test::ffmpegOutput(arguments);
        ASSERT_GT(bytes.size(), 2000000u);
        std::ofstream(path, std::ios::binary) << bytes;
        auto av = media::AvMovie::OpenFile(path);
        ASSERT_TRUE(av);
        const int64_t want = PacketSpanMicros(path);
        const int64_t frame = 40000;
        EXPECT_NEAR(double(want), double(av->DurationMicros()),
                    std::max(double(frame), test.tolerance * double(want)));
    }
}

TEST(MovieCorpus, NoDurationMoviesHaveNoneInTheirHeader) {
    for (const auto& movie : test::corpusMovies("no-duration")) {
        SCOPED_TRACE(movie.name);
        const std::string path = test::corpusMoviePath(movie.name).string();
        if (movie.name.ends_with(".webm") || movie.name.ends_with(".mkv") ||
            movie.name.ends_with(".mpv")) {
            const auto format = test::probeEntries(test::ffprobeOutput(
                {"-of", "default=nw=1", "-show_entries", "format=duration", path}));
            EXPECT_EQ("N/A", format.at("duration"));
        }
    }
}

} // namespace
} // namespace zr::media_test
