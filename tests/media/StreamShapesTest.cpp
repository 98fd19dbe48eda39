// Streams whose times are counted rather than read (raw H.264, HEVC and MPEG video, IVF stamped
// 0 throughout), transport streams sought between key frames, a transposed display matrix and
// pictures that decode slower than their movie lasts: opened, drawn at several times, played to
// their end and exported, against what ffprobe and ffmpeg read from the same files.

#include "media/ZR_Movie.h"
#include "platform/media/AvMovie.h"
#include "platform/media/MovieExport.h"
#include "platform/media/Movies.h"
#include "tests/support/MediaTools.h"
#include "tests/support/MovieCorpus.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zr::media_test {
namespace {

namespace media = zr::media;

// The frames ffmpeg decodes from the file's picture.
size_t CountedFrames(const std::string& path) {
    return size_t(
        std::atoi(test::ffprobeOutput({"-select_streams", "v", "-count_frames", "-show_entries",
                                       "stream=nb_read_frames", "-of", "csv=p=0", path})
                      .c_str()));
}

// Every frame ffmpeg decodes of the file, as RGB, `filter` applied first: one run for all the
// frames the tests compare (each run costs more to start than to decode these files). Each comes
// as a PPM picture, which states its size.
std::vector<std::string> FfmpegFrames(const std::string& path, const std::string& filter,
                                      bool autorotate) {
    std::vector<std::string> arguments;
    if (!autorotate) {
        arguments.push_back("-noautorotate");
    }
    const std::vector<std::string> rest = {
        "-i",   path,  "-vf", filter,       "-fps_mode", "passthrough", "-pix_fmt", "rgb24",
        "-c:v", "ppm", "-f",  "image2pipe", "-"};
    arguments.insert(arguments.end(), rest.begin(), rest.end());
    const std::string pictures = test::ffmpegOutput(arguments);
    std::vector<std::string> frames;
    std::istringstream in(pictures);
    std::string magic;
    int width = 0;
    int height = 0;
    int maximum = 0;
    while (in >> magic >> width >> height >> maximum && magic == "P6" && maximum == 255 &&
           in.get() == '\n') {
        std::string pixels(size_t(width) * size_t(height) * 3, '\0');
        if (!in.read(pixels.data(), std::streamsize(pixels.size()))) {
            break;
        }
        frames.push_back(std::move(pixels));
    }
    return frames;
}

// The `index`th frame ffmpeg decodes, as RGB; `filter` is applied before (none: "null").
std::string FfmpegFrame(const std::string& path, size_t index, const std::string& filter = "null",
                        bool autorotate = true) {
    const std::vector<std::string> frames = FfmpegFrames(path, filter, autorotate);
    return index < frames.size() ? frames[index] : std::string();
}

std::string Pixels(const media::StillImage& frame) {
    return {reinterpret_cast<const char*>(frame.pixels.get()), frame.Size()};
}

// The silent clock of the tests, in microseconds.
int64_t now = 0;

class StreamShapesTest : public ::testing::Test {
protected:
    StreamShapesTest() {
        now = 1000000;
        media::SetMovieClockSourceForTesting([] { return now; });
    }
    ~StreamShapesTest() override {
        media::SetMovieClockSourceForTesting(nullptr);
        media::SetAudioOutputMaker(nullptr);
    }

    // Plays the movie from its start: the clock moves `stepMicros` a step, each step waiting for
    // the picture's worker to have a frame ready while it has not yet given all of `frames`.
    static void PlayPaced(media::Movie& movie, size_t frames, int64_t stepMicros) {
        media::StartMovie(movie);
        for (int steps = 0; movie.playing && steps < 100000; ++steps) {
            ASSERT_TRUE(test::waitFor([&] {
                return !movie.playback || movie.framesTaken >= frames ||
                       movie.playback->WaitingFrames() > 0 || movie.playback->Drained();
            })) << "frame "
                << movie.framesTaken;
            now += stepMicros;
            media::MoviesTask(movie);
        }
    }
};

// How long a frame of a counted stream of the corpus lasts: 40 ms, 1 ms for IVF at 1000 a second.
int64_t CountedFrameMicros(const test::CorpusMovie& file) {
    return file.name == "ms.ivf" ? 1000 : 40000;
}

// The raw streams and files stamped 0 of the corpus, whose frames' times are counted.
std::vector<test::CorpusMovie> CountedMovies() {
    auto movies = test::corpusMovies("raw");
    const auto others = test::corpusMovies("counted");
    movies.insert(movies.end(), others.begin(), others.end());
    return movies;
}

// Raw streams (H.264 and HEVC with key frames in the middle too, MPEG video with B-frames) and
// IVF stamped 0 throughout (at 25 and at its header's 1000 frames a second) last as long as their
// frames at the stream's rate, count them all, show at each frame's time the frame ffmpeg decodes
// in that place, and play every frame to the end, each at the time the still reader gives it.
TEST_F(StreamShapesTest, CountedStreamsOpenDrawAndPlayEveryFrame) {
    const auto movies = CountedMovies();
    ASSERT_EQ(9u, movies.size());
    for (const auto& file : movies) {
        SCOPED_TRACE(file.name);
        const std::string path = test::corpusMoviePath(file.name).string();
        const size_t frames = CountedFrames(path);
        ASSERT_GE(frames, 25u);
        const int64_t step = CountedFrameMicros(file);
        auto av = media::AvMovie::OpenFile(path);
        ASSERT_TRUE(av);
        const media::MovieTrack* video = av->VideoTrack();
        ASSERT_TRUE(video);
        EXPECT_NEAR(double(frames) * double(step), double(av->DurationMicros()), double(step));
        EXPECT_NEAR(double(frames), double(video->sampleCount), 1);
        // Back and forth: the last, the first, and two between.
        for (const size_t index : {frames - 1, size_t(0), frames / 3, frames * 2 / 3}) {
            SCOPED_TRACE(index);
            media::StillImage frame;
            ASSERT_TRUE(av->FrameAt(int64_t(index) * step + step / 40, &frame));
            EXPECT_LE(test::meanDifference(Pixels(frame), FfmpegFrame(path, index)), 2);
        }
        auto movie = media::NewMovieFromFile(path);
        ASSERT_TRUE(movie);
        // A quarter of a frame a step: every frame comes due on a step of its own.
        PlayPaced(*movie, frames, step / 4);
        ASSERT_FALSE(movie->playing) << "stood at " << movie->time;
        EXPECT_EQ(movie->duration, movie->time);
        EXPECT_EQ(media::MovieStop::None, movie->playStop);
        EXPECT_EQ(frames, size_t(movie->framesTaken));
    }
}

// Exported, streams whose times are counted hold every frame ffmpeg decodes of them, each once:
// a raw MPEG video is not cut at the bit rate's guess of its length nor timed by the stamps the
// libraries make up for it (a frame late), frames stamped 0 are not all taken for the first, raw
// H.264 and HEVC gain no frame before their first, and IVF stamped 0 at 1000 frames a second
// keeps its rate.
TEST_F(StreamShapesTest, CountedStreamsExportEveryFrame) {
    test::TempDir folder("counted-export");
    for (const auto& file : CountedMovies()) {
        SCOPED_TRACE(file.name);
        const std::string path = test::corpusMoviePath(file.name).string();
        const std::string out = (folder.path() / (file.name + ".mov")).string();
        ASSERT_EQ(media::ExportStatus::Done,
                  media::ExportMovie(path, out, media::MovieExportOptions{}, false, nullptr));
        EXPECT_EQ(CountedFrames(path), CountedFrames(out));
    }
}

// The picture drawn into a port of the movie's size, as RGB.
std::string DrawnRgb(media::MoviePlayback& playback, int width, int height) {
    std::vector<uint8_t> port(size_t(width) * size_t(height) * 4);
    if (!playback.DrawCurrentFrame(port.data(), width * 4L, width, height)) {
        return {};
    }
    std::string drawn;
    for (size_t i = 0; i < port.size(); i += 4) {
        drawn.append(reinterpret_cast<const char*>(&port[i + 1]), 3);
    }
    return drawn;
}

// Sought while playing, a counted stream is read again from its start: the first frame after the
// seek is the one ffmpeg decodes at that time, not a key frame's before it (raw H.264, HEVC) nor
// the start's (IVF stamped 0), and from there every frame is taken.
TEST_F(StreamShapesTest, CountedStreamsSoughtWhilePlayingShowTheFrameThere) {
    for (const auto& file : test::corpusMovies("counted")) {
        SCOPED_TRACE(file.name);
        const std::string path = test::corpusMoviePath(file.name).string();
        const size_t frames = CountedFrames(path);
        const int64_t step = CountedFrameMicros(file);
        auto movie = media::NewMovieFromFile(path);
        ASSERT_TRUE(movie);
        media::StartMovie(*movie);
        ASSERT_TRUE(test::waitFor([&] {
            media::MoviesTask(*movie);
            return movie->framesTaken > 0;
        }));
        // Half a frame into a frame two thirds of the way, between key frames.
        const size_t index = frames * 2 / 3 + 1;
        const auto time =
            int32_t(std::llround((double(index) + 0.5) * double(step) * movie->timeScale / 1e6));
        const auto shown = size_t(int64_t(time) * 1000000 / movie->timeScale / step);
        media::SetMovieTime(*movie, time);
        const uint32_t before = movie->framesTaken;
        ASSERT_TRUE(test::waitFor([&] {
            media::MoviesTask(*movie);
            return movie->framesTaken > before;
        }));
        ASSERT_TRUE(movie->playback->CurrentFrame());
        EXPECT_EQ(int64_t(shown) * step, movie->playback->CurrentFrame()->micros);
        EXPECT_LE(test::meanDifference(DrawnRgb(*movie->playback, file.width, file.height),
                                       FfmpegFrame(path, shown)),
                  3);
        for (int steps = 0; movie->playing && steps < 100000; ++steps) {
            ASSERT_TRUE(test::waitFor([&] {
                return movie->playback->WaitingFrames() > 0 || movie->playback->Drained();
            }));
            now += step / 4;
            media::MoviesTask(*movie);
        }
        ASSERT_FALSE(movie->playing) << "stood at " << movie->time;
        EXPECT_EQ(frames - shown, size_t(movie->framesTaken - before));
    }
}

// A picture exported far larger or smaller than it is, in one direction or both, is scaled in
// passes the converter handles: every frame is exported, at the size asked for. (ffmpeg's own one
// pass refuses some of these sizes.)
TEST_F(StreamShapesTest, ExtremeExportSizesScaleInPasses) {
    test::TempDir folder("extreme-export");
    const std::string path = test::corpusMoviePath("flat268x2.avi").string();
    struct Shape {
        int width;
        int height;
    };
    for (const Shape shape : {Shape{1, 300}, Shape{2, 600}, Shape{4000, 1}, Shape{6, 4000}}) {
        const std::string size = std::to_string(shape.width) + "x" + std::to_string(shape.height);
        SCOPED_TRACE(size);
        const std::string out = (folder.path() / (size + ".mov")).string();
        media::MovieExportOptions options;
        options.codec = media::ExportVideoCodec::Png;
        options.width = shape.width;
        options.height = shape.height;
        ASSERT_EQ(media::ExportStatus::Done,
                  media::ExportMovie(path, out, options, false, nullptr));
        EXPECT_EQ(CountedFrames(path), CountedFrames(out));
        EXPECT_EQ(size_t(shape.width) * size_t(shape.height) * 3, FfmpegFrame(out, 2).size());
    }
}

// Of two video tracks, the movie shows and the export writes the same one: the one marked default,
// else the first, whichever is larger.
TEST_F(StreamShapesTest, TheMovieAndItsExportTakeTheSameVideoTrack) {
    test::TempDir folder("two-videos");
    struct Case {
        const char* name;
        const char* firstMark;
        const char* secondMark;
        int width; // of the track taken
    };
    for (const Case& c : {Case{"none.mkv", "0", "0", 64}, Case{"second.mkv", "0", "default", 160},
                          Case{"first.mkv", "default", "0", 64}}) {
        SCOPED_TRACE(c.name);
        const std::string path = (folder.path() / c.name).string();
        ASSERT_TRUE(test::runFfmpeg(
            {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=0.5", "-f", "lavfi", "-i",
             "testsrc2=size=160x96:rate=10:duration=0.5", "-map", "0", "-map", "1", "-c:v", "mpeg4",
             "-disposition:v:0", c.firstMark, "-disposition:v:1", c.secondMark, path}));
        auto av = media::AvMovie::OpenFile(path);
        ASSERT_TRUE(av);
        EXPECT_EQ(c.width, av->Width());
        const std::string out = (folder.path() / (std::string(c.name) + ".mov")).string();
        ASSERT_EQ(media::ExportStatus::Done,
                  media::ExportMovie(path, out, media::MovieExportOptions{}, false, nullptr));
        const auto probed = test::probeEntries(test::ffprobeOutput(
            {"-select_streams", "v", "-show_entries", "stream=width", "-of", "default=nw=1", out}));
        EXPECT_EQ(std::to_string(c.width), probed.at("width"));
    }
}

// A file with nothing the engine plays (subtitles alone) is refused when it opens, as a movie and
// as the source of an export, rather than opened to show nothing.
TEST_F(StreamShapesTest, AFileWithNothingToPlayIsRefusedAtOpen) {
    test::TempDir folder("nothing-to-play");
    const std::string subtitles = (folder.path() / "words.srt").string();
    std::ofstream(subtitles) << "1\n00:00:00,000 --> 00:00:02,000\nWords\n\n";
    for (const auto& [name, codec] : {std::pair{"words.mkv", "srt"}, {"words.mp4", "mov_text"}}) {
        SCOPED_TRACE(name);
        const std::string path = (folder.path() / name).string();
        ASSERT_TRUE(test::runFfmpeg({"-i", subtitles, "-c:s", codec, path}));
        EXPECT_FALSE(media::AvMovie::OpenFile(path));
        EXPECT_FALSE(media::NewMovieFromFile(path));
        const std::string out = (folder.path() / "out.mov").string();
        EXPECT_EQ(media::ExportStatus::SourceUnreadable,
                  media::ExportMovie(path, out, media::MovieExportOptions{}, false, nullptr));
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

// A raw stream played from the middle is read from its start, and its frames keep their counted
// times (a raw MPEG video's too, whose made-up time stamps are a frame late): the frame showing at
// the time sought is ffmpeg's frame in that place, and every one after it is taken.
TEST_F(StreamShapesTest, ARawStreamPlaysFromTheMiddle) {
    for (const char* name : {"raw.h264", "raw.hevc", "raw.m1v"}) {
        SCOPED_TRACE(name);
        const std::string path = test::corpusMoviePath(name).string();
        const size_t frames = CountedFrames(path);
        const size_t from = 25; // 1 s in
        auto movie = media::NewMovieFromFile(path);
        ASSERT_TRUE(movie);
        media::SetMovieTime(*movie, 600);
        media::StartMovie(*movie);
        ASSERT_TRUE(test::waitFor([&] {
            media::MoviesTask(*movie);
            return movie->playback && movie->playback->CurrentFrame();
        }));
        EXPECT_EQ(1000000, movie->playback->CurrentFrame()->micros);
        std::vector<uint8_t> port(160 * 96 * 4);
        ASSERT_TRUE(movie->playback->DrawCurrentFrame(port.data(), 160 * 4, 160, 96));
        std::string drawn;
        for (size_t i = 0; i < port.size(); i += 4) {
            drawn.append(reinterpret_cast<const char*>(&port[i + 1]), 3);
        }
        EXPECT_LE(test::meanDifference(drawn, FfmpegFrame(path, from)), 3);
        for (int steps = 0; movie->playing && steps < 100000; ++steps) {
            ASSERT_TRUE(test::waitFor([&] {
                return movie->playback->WaitingFrames() > 0 || movie->playback->Drained();
            }));
            now += 10000;
            media::MoviesTask(*movie);
        }
        ASSERT_FALSE(movie->playing) << "stood at " << movie->time;
        EXPECT_EQ(frames - from, size_t(movie->framesTaken));
    }
}

// A raw MPEG video opens with the length of its frames, not the bit rate's guess of 14 ms.
TEST_F(StreamShapesTest, ABitRateGuessIsNoDuration) {
    const std::string path = test::corpusMoviePath("raw.m1v").string();
    const auto format = test::probeEntries(
        test::ffprobeOutput({"-of", "default=nw=1", "-show_entries", "format=duration", path}));
    ASSERT_LT(std::atof(format.at("duration").c_str()), 1.0) << "the libraries no longer guess";
    CZR_Movie movie;
    ASSERT_TRUE(movie.OpenFile(path.c_str()));
    EXPECT_NEAR(4 * 600, movie.GetDuration(), 600 / 25);
}

// Transport streams are sought by bytes and land between key frames: a frame asked for there is
// decoded from the key frame before it, as ffmpeg shows it, not grey or broken.
TEST_F(StreamShapesTest, FramesBetweenKeyFramesOfATransportStreamAreWhole) {
    const auto movies = test::corpusMovies("keyframes");
    ASSERT_EQ(2u, movies.size());
    for (const auto& file : movies) {
        const std::string path = test::corpusMoviePath(file.name).string();
        auto av = media::AvMovie::OpenFile(path);
        ASSERT_TRUE(av);
        // Key frames at 0, 12 and 24: frames just after, between and just before them, sought
        // back and forth.
        for (const size_t index : {size_t(6), size_t(30), size_t(15), size_t(23), size_t(40),
                                   size_t(13), size_t(35), size_t(2)}) {
            SCOPED_TRACE(file.name + " frame " + std::to_string(index));
            media::StillImage frame;
            ASSERT_TRUE(av->FrameAt(int64_t(index) * 40000 + 1000, &frame));
            EXPECT_LE(test::meanDifference(Pixels(frame), FfmpegFrame(path, index)), 3);
        }
    }
}

// The matrix [0 1; 1 0] transposes the picture: a quarter turn and a mirror, drawn, played and
// exported so, as the transpose filter makes it of the stored picture.
TEST_F(StreamShapesTest, ATransposedPictureShowsMirroredAsWellAsTurned) {
    const std::string path = test::corpusMoviePath("transposed.mp4").string();
    const std::string want = FfmpegFrame(path, 0, "transpose=cclock_flip", false);
    ASSERT_EQ(90u * 160 * 3, want.size());
    auto av = media::AvMovie::OpenFile(path);
    ASSERT_TRUE(av);
    EXPECT_EQ(90, av->Width());
    EXPECT_EQ(160, av->Height());
    media::StillImage frame;
    ASSERT_TRUE(av->FrameAt(0, &frame));
    ASSERT_EQ(90, frame.width);
    EXPECT_LE(test::meanDifference(Pixels(frame), want), 3);
    // The frame a quarter turn alone would show is far from it.
    EXPECT_GT(test::meanDifference(Pixels(frame), FfmpegFrame(path, 0, "transpose=clock", false)),
              20);

    std::vector<uint8_t> port(90 * 160 * 4);
    const auto rgb = [&] {
        std::string drawn;
        for (size_t i = 0; i < port.size(); i += 4) {
            drawn.append(reinterpret_cast<const char*>(&port[i + 1]), 3);
        }
        return drawn;
    };
    ASSERT_TRUE(av->DrawArgbAt(0, port.data(), 90 * 4, 90, 160));
    EXPECT_LE(test::meanDifference(rgb(), want), 3);
    auto playback = media::MoviePlayback::Start(*av, 0, 0x100);
    ASSERT_TRUE(test::waitFor([&] { return playback->WaitingFrames() > 0; }));
    ASSERT_TRUE(playback->TakeFrameDue(0));
    ASSERT_TRUE(playback->DrawCurrentFrame(port.data(), 90 * 4, 90, 160));
    EXPECT_LE(test::meanDifference(rgb(), want), 3);

    test::TempDir folder("transposed");
    const std::string out = (folder.path() / "out.mov").string();
    media::MovieExportOptions options;
    options.codec = media::ExportVideoCodec::Png;
    options.width = 90;
    options.height = 160;
    ASSERT_EQ(media::ExportMovie(path, out, options, false, nullptr), media::ExportStatus::Done);
    EXPECT_LE(test::meanDifference(FfmpegFrame(out, 0), want), 3);
}

// The time of the next waiting frame, which a player steps its clock to, follows the frames of a
// variable-rate movie, as ffprobe times them.
TEST_F(StreamShapesTest, TheNextFrameTellsItsTime) {
    const std::string path = test::corpusMoviePath("vfr.mp4").string();
    std::istringstream lines(
        test::ffprobeOutput({"-select_streams", "v", "-show_entries",
                             "frame=best_effort_timestamp_time", "-of", "csv=p=0", path}));
    std::vector<int64_t> times;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) {
            times.push_back(std::llround(std::stod(line) * 1e6));
        }
    }
    ASSERT_EQ(10u, times.size());
    auto av = media::AvMovie::OpenFile(path);
    ASSERT_TRUE(av);
    auto playback = media::MoviePlayback::Start(*av, 0, 0x100);
    int64_t next = -1;
    for (const int64_t want : times) {
        ASSERT_TRUE(test::waitFor([&] { return playback->NextFrameMicros(&next); })) << want;
        EXPECT_EQ(want, next);
        ASSERT_TRUE(playback->TakeFrameDue(next));
    }
    ASSERT_TRUE(test::waitFor([&] { return playback->Drained(); }));
    EXPECT_FALSE(playback->NextFrameMicros(&next));
}

// A device that takes every sample as soon as it is there: the sound ends long before a large
// first picture has decoded.
class EagerOutput : public media::AudioOutput {
public:
    EagerOutput(const media::AudioFormat& format, media::AudioSource& source)
        : format_(format), source_(source) {}
    media::AudioFormat Format() const override { return format_; }
    int64_t PlayedMicros() const override {
        int16_t buffer[4096];
        const size_t channels = size_t(std::max(format_.channels, 1));
        while (const size_t got =
                   source_.ReadAudio({buffer, std::size(buffer) / channels * channels})) {
            taken_ += int64_t(got / channels);
        }
        return taken_ * 1000000 / format_.rate;
    }
    bool Failed() const override { return false; }

private:
    media::AudioFormat format_;
    media::AudioSource& source_;
    mutable int64_t taken_ = 0;
};

// A movie of large pictures shorter than its first picture takes to decode, and one of a single
// frame, both with sound: each play shows the first picture, late if it must.
TEST_F(StreamShapesTest, TheFirstPictureShowsHoweverLateItDecodes) {
    media::SetAudioOutputMaker([](const media::AudioFormat& wanted, media::AudioSource& source) {
        return std::make_unique<EagerOutput>(wanted, source);
    });
    auto movies = test::corpusMovies("late-first");
    const auto single = test::corpusMovies("one-frame");
    movies.insert(movies.end(), single.begin(), single.end());
    ASSERT_EQ(2u, movies.size());
    for (const auto& file : movies) {
        SCOPED_TRACE(file.name);
        for (int run = 0; run < 3; ++run) {
            auto movie = media::NewMovieFromFile(test::corpusMoviePath(file.name).string());
            ASSERT_TRUE(movie);
            media::StartMovie(*movie);
            for (int steps = 0; movie->playing && steps < 100000; ++steps) {
                now += 10000;
                media::MoviesTask(*movie);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            ASSERT_FALSE(movie->playing);
            EXPECT_EQ(movie->duration, movie->time);
            EXPECT_EQ(media::MovieStop::None, movie->playStop);
            EXPECT_GE(movie->framesTaken, 1u);
        }
    }
}

} // namespace
} // namespace zr::media_test
