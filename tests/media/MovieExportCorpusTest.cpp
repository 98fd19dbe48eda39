// Corpus movies (tests/support/MovieCorpus.h) exported and read back by ffprobe and ffmpeg:
// the exported picture stands and is proportioned as the source is shown, and lasts as long.

#include "platform/media/MovieExport.h"

#include "tests/support/MediaTools.h"
#include "tests/support/MovieCorpus.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

namespace zr::media_test {
namespace {

namespace media = zr::media;
using media::ExportContainer;
using media::ExportStatus;
using media::ExportVideoCodec;
using media::MovieExportOptions;

// The stream's entries and its display matrix's rotation ("0" when it has none).
std::map<std::string, std::string> ProbeStream(const std::string& path, const char* stream) {
    auto entries = test::probeEntries(test::ffprobeOutput(
        {"-of", "default=nw=1", "-select_streams", stream, "-show_entries",
         "stream=width,height,sample_aspect_ratio,duration,r_frame_rate:stream_side_data=rotation",
         path}));
    entries.emplace("rotation", "0");
    return entries;
}

double Number(const std::map<std::string, std::string>& entries, const char* key) {
    const auto found = entries.find(key);
    return found == entries.end() ? -1 : std::atof(found->second.c_str());
}

double Rate(const std::map<std::string, std::string>& entries) {
    const std::string rate = entries.at("r_frame_rate");
    const auto slash = rate.find('/');
    return std::atof(rate.substr(0, slash).c_str()) / std::atof(rate.substr(slash + 1).c_str());
}

// The width and height the source is shown at, as ffprobe describes it: non-square pixels
// widen it, a quarter turn stands it up.
struct Shown {
    int width;
    int height;
};

Shown ShownSize(const std::map<std::string, std::string>& source) {
    int width = int(Number(source, "width"));
    const int height = int(Number(source, "height"));
    const std::string sar =
        source.count("sample_aspect_ratio") ? source.at("sample_aspect_ratio") : std::string("1:1");
    const auto colon = sar.find(':');
    if (colon != std::string::npos) {
        const int num = std::atoi(sar.substr(0, colon).c_str());
        const int den = std::atoi(sar.substr(colon + 1).c_str());
        if (num > 0 && den > 0) {
            width = int(std::lround(double(width) * num / den));
        }
    }
    const bool quarter = std::abs(int(Number(source, "rotation"))) % 180 == 90;
    return quarter ? Shown{height, width} : Shown{width, height};
}

// The first picture as ffmpeg shows it (turned upright), at the given size, as RGB.
std::string FirstPicture(const std::string& path, int width, int height) {
    return test::ffmpegOutput({"-i", path, "-frames:v", "1", "-vf",
                               "scale=" + std::to_string(width) + ":" + std::to_string(height),
                               "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
}

struct ContainerCase {
    ExportContainer container;
    ExportVideoCodec codec;
    const char* suffix;
};

// A phone movie turned a quarter, pixels twice as wide as high, and a last picture that stays a
// second and a half: each export stands upright at the size it is shown at, with square pixels
// and no display matrix left to apply, and lasts as long as the source within one frame; where
// the frame times stay, its first picture is the one ffmpeg shows.
TEST(MovieExportCorpus, ExportKeepsOrientationProportionsAndLength) {
    const ContainerCase containers[] = {
        {ExportContainer::QuickTimeMovie, ExportVideoCodec::Png, ".mov"},
        {ExportContainer::Avi, ExportVideoCodec::Png, ".avi"},
        {ExportContainer::QuickTimeMovie, ExportVideoCodec::Mjpeg, "-mjpeg.mov"},
    };
    test::TempDir folder("corpus-export");
    const struct {
        const char* name;
        bool samePictures; // the export keeps the source's frame times
    } movies[] = {{"rotated.mp4", true}, {"sar2to1.mp4", true}, {"vfr.mp4", false}};
    for (const auto& [name, samePictures] : movies) {
        const std::string source = test::corpusMoviePath(name).string();
        const auto in = ProbeStream(source, "v:0");
        const Shown shown = ShownSize(in);
        const std::string want = FirstPicture(source, shown.width, shown.height);
        for (const ContainerCase& c : containers) {
            SCOPED_TRACE(std::string(name) + c.suffix);
            MovieExportOptions options;
            options.container = c.container;
            options.codec = c.codec;
            const std::string out = (folder.path() / (std::string(name) + c.suffix)).string();
            ASSERT_EQ(media::ExportMovie(source, out, options, false, nullptr), ExportStatus::Done);
            const auto exported = ProbeStream(out, "v:0");
            EXPECT_EQ(std::to_string(shown.width), exported.at("width"));
            EXPECT_EQ(std::to_string(shown.height), exported.at("height"));
            EXPECT_EQ("0", exported.at("rotation"));
            const std::string sar = exported.count("sample_aspect_ratio")
                                        ? exported.at("sample_aspect_ratio")
                                        : std::string("1:1");
            EXPECT_TRUE(sar == "1:1" || sar == "0:1" || sar == "N/A") << sar;
            const double frame = 1 / Rate(exported);
            EXPECT_NEAR(Number(exported, "duration"), Number(in, "duration"), frame + 1e-6);
            if (samePictures) {
                const std::string got = FirstPicture(out, shown.width, shown.height);
                EXPECT_LE(test::meanDifference(got, want),
                          c.codec == ExportVideoCodec::Png ? 3 : 8);
            }
        }
    }
}

// How long ffmpeg's decode of a sound file lasts (a header's length may be a guess from the bit
// rate).
double DecodedSoundLength(const std::string& path) {
    constexpr int kRate = 8000;
    return double(test::ffmpegOutput(
                      {"-i", path, "-f", "s16le", "-ac", "1", "-ar", std::to_string(kRate), "-"})
                      .size()) /
           (2 * kRate);
}

double FormatLength(const std::string& path) {
    return Number(test::probeEntries(test::ffprobeOutput(
                      {"-of", "default=nw=1", "-show_entries", "format=duration", path})),
                  "duration");
}

// What one probe says of an export: the kinds of its streams, the first video stream's entries,
// and the format's length (each probe is a process start, and the corpus is large).
struct ExportProbe {
    bool video = false;
    bool sound = false;
    std::map<std::string, std::string> firstVideo;
    double length = -1;
};

ExportProbe ProbeExport(const std::string& path) {
    std::istringstream lines(
        test::ffprobeOutput({"-of", "default", "-show_entries",
                             "stream=codec_type,r_frame_rate:format=duration", path}));
    ExportProbe probe;
    std::string section;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("[/")) {
            const auto entries = test::probeEntries(section);
            const auto type = entries.find("codec_type");
            if (line == "[/FORMAT]") {
                probe.length = Number(entries, "duration");
            } else if (type != entries.end() && type->second == "video" && !probe.video) {
                probe.video = true;
                probe.firstVideo = entries;
            } else if (type != entries.end() && type->second == "audio") {
                probe.sound = true;
            }
            section.clear();
        } else if (!line.starts_with("[")) {
            section += line + '\n';
        }
    }
    return probe;
}

// Every corpus movie but the run of narrow widths exports with the default settings (Motion
// JPEG and PCM in a QuickTime movie): the export holds a stream of each kind the source has and
// lasts as long as ffmpeg says the source does, within a frame of the export.
TEST(MovieExportCorpus, EveryCorpusMovieExportsWhole) {
    test::TempDir folder("corpus-export");
    for (const auto& movie : test::movieCorpus()) {
        if (movie.name.starts_with("narrow")) {
            continue;
        }
        SCOPED_TRACE(movie.name);
        const std::string source = test::corpusMoviePath(movie.name).string();
        const std::string out = (folder.path() / (movie.name + ".mov")).string();
        ASSERT_EQ(media::ExportMovie(source, out, MovieExportOptions{}, false, nullptr),
                  ExportStatus::Done);
        const ExportProbe exported = ProbeExport(out);
        EXPECT_EQ(movie.width > 0, exported.video);
        EXPECT_EQ(movie.sound, exported.sound);
        if (movie.width == 0) {
            EXPECT_NEAR(exported.length, DecodedSoundLength(source), 0.03);
        } else if (movie.duration) {
            const double frame = 1 / Rate(exported.firstVideo);
            EXPECT_NEAR(exported.length, FormatLength(source), frame + 0.03);
        }
        std::filesystem::remove(out);
    }
}

// AAC carries padding after its last sample; the exported sound ends where the source's does,
// not a frame of padding later.
TEST(MovieExportCorpus, SoundStopsAtTheSourceDuration) {
    test::TempDir folder("corpus-export");
    for (const char* name : {"short-sound.mp4", "tone.aac"}) {
        const std::string source = test::corpusMoviePath(name).string();
        const auto in = ProbeStream(source, "a:0");
        const double aacFrame = 1024 / Number(test::probeEntries(test::ffprobeOutput(
                                                  {"-of", "default=nw=1", "-select_streams", "a:0",
                                                   "-show_entries", "stream=sample_rate", source})),
                                              "sample_rate");
        for (const bool video : {false, true}) {
            SCOPED_TRACE(std::string(name) + (video ? " with video" : " alone"));
            MovieExportOptions options;
            options.video = video;
            const std::string out = (folder.path() / (std::string(name) + ".mov")).string();
            ASSERT_EQ(media::ExportMovie(source, out, options, true, nullptr), ExportStatus::Done);
            const double length = Number(ProbeStream(out, "a:0"), "duration");
            EXPECT_LE(length, Number(in, "duration") + 1e-3);
            EXPECT_GE(length, Number(in, "duration") - aacFrame);
        }
    }
}

// Pictures the scaler cannot take (packed 4:1:1, which raw AVI video may declare) fail the
// export without leaving a file, or anything allocated for the scaler, behind.
TEST(MovieExportCorpus, PicturesTheScalerCannotTakeFailCleanly) {
    test::TempDir folder("corpus-export");
    const std::string raw = (folder.path() / "raw.avi").string();
    ASSERT_TRUE(test::runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=5:duration=1",
                                 "-c:v", "rawvideo", "-pix_fmt", "yuv420p", raw}));
    // The same number of bytes a picture: only the codec tag changes.
    std::string bytes = test::readFile(raw);
    for (size_t at = bytes.find("I420"); at != std::string::npos; at = bytes.find("I420", at)) {
        bytes.replace(at, 4, "Y411");
    }
    const std::string source = (folder.path() / "y411.avi").string();
    ASSERT_TRUE(test::writeFile(source, bytes));
    ASSERT_EQ("pix_fmt=uyyvyy411\n", test::ffprobeOutput({"-of", "default=nw=1", "-show_entries",
                                                          "stream=pix_fmt", source}));
    for (const ExportContainer container :
         {ExportContainer::QuickTimeMovie, ExportContainer::Avi}) {
        MovieExportOptions options;
        options.container = container;
        for (const int width : {0, 32}) {
            SCOPED_TRACE(width);
            options.width = width;
            options.height = width ? 24 : 0;
            const auto out = folder.path() / "out";
            EXPECT_EQ(ExportStatus::EncodeFailed,
                      media::ExportMovie(source, out.string(), options, false, nullptr));
            EXPECT_FALSE(std::filesystem::exists(out));
        }
    }
}

} // namespace
} // namespace zr::media_test
