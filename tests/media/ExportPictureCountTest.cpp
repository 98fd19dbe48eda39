// An export writes exactly the pictures its source holds, as many as ffmpeg decodes of it, each
// at the time its own stamp gives it: files shaped as writers leave them, with bytes after the
// movie (transport streams with zeros after them, an MP4 followed by a JPEG picture), a second,
// short video track beside the movie's (a still picture, a phone's motion photo), AVI files of
// MPEG-4 pictures and of H.264 with B-frames, variable frame rates (a phone's bursts, segments
// of two rates joined) and a browser's recording that states no frame rate. Each is exported
// to a QuickTime movie, which keeps every picture's own time, and to an AVI file of one frame
// rate, whose slots the pictures are put in.

#include "platform/media/MovieExport.h"
#include "tests/support/Joined.h"
#include "tests/support/MadeOnce.h"
#include "tests/support/MediaTools.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace zr::media_test {
namespace {

namespace fs = std::filesystem;
namespace media = zr::media;

// What is done to the file ffmpeg made.
enum class Touch {
    None,
    ZerosAfter,  // 4 KiB of zeros put after it
    JpegAfter,   // a JPEG picture put after it
    RateRemoved, // its Matroska DefaultDuration made a Void element, as a browser writes none
};

struct CountCase {
    const char* name; // the file's name
    // ffmpeg's arguments before the output path.
    std::vector<std::string> arguments;
    Touch touch;
    // The source's pictures and sound are made equally long: the export's are too.
    bool lastsAsSound;
};

void PrintTo(const CountCase& c, std::ostream* out) {
    *out << c.name;
}

const std::vector<std::string> kPictures = {"-f", "lavfi", "-i",
                                            "testsrc=size=64x48:rate=25:duration=2.32"};
const std::vector<std::string> kTone = {"-f", "lavfi", "-i",
                                        "sine=frequency=440:sample_rate=44100:duration=2.32"};
// Pictures at 30 a second for 2.4 s with their sound and `inputs`, the first stream's pictures
// timed in 1/90,000 s by the expression, and then `options`.
std::vector<std::string> StampedAt(const std::string& expression,
                                   const std::vector<std::string>& inputs = {},
                                   const std::vector<std::string>& options = {}) {
    std::vector<std::string> arguments = {
        "-f", "lavfi", "-i", "testsrc=size=64x48:rate=30:duration=2.4",
        "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=2.4"};
    arguments.insert(arguments.end(), inputs.begin(), inputs.end());
    const std::vector<std::string> timed = {"-filter:v:0",
                                            "settb=1/90000,setpts='(" + expression + ")/TB'",
                                            "-fps_mode",
                                            "passthrough",
                                            "-enc_time_base:v",
                                            "1/90000",
                                            "-video_track_timescale",
                                            "90000",
                                            "-c:v",
                                            "libx264",
                                            "-c:a",
                                            "aac"};
    arguments.insert(arguments.end(), timed.begin(), timed.end());
    arguments.insert(arguments.end(), options.begin(), options.end());
    return arguments;
}

// A browser's recording of the pictures with their sound, the pictures stamped in milliseconds
// by the expression.
std::vector<std::string> Recording(const std::string& pictures, const std::string& expression) {
    return {"-f",
            "lavfi",
            "-i",
            pictures,
            "-f",
            "lavfi",
            "-i",
            "sine=frequency=440:sample_rate=48000:duration=3",
            "-vf",
            "settb=1/1000,setpts='(" + expression + ")/1000/TB'",
            "-fps_mode",
            "passthrough",
            "-enc_time_base:v",
            "1/1000",
            "-c:v",
            "libvpx",
            "-c:a",
            "libopus",
            "-live",
            "1"};
}

constexpr auto& Join = zr::test::Joined<std::string>;

std::vector<CountCase> Cases() {
    return {
        {"zeros-after.ts", Join({kPictures, kTone, {"-c:v", "mpeg2video", "-c:a", "mp2"}}),
         Touch::ZerosAfter, true},
        {"h264-zeros-after.ts",
         Join({kPictures, kTone, {"-c:v", "libx264", "-bf", "3", "-c:a", "aac"}}),
         Touch::ZerosAfter, true},
        {"jpeg-after.mp4", Join({kPictures, kTone, {"-c:v", "libx264", "-c:a", "aac"}}),
         Touch::JpegAfter, true},
        {"still-track.mp4",
         Join({kPictures,
               kTone,
               {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=1:duration=1", "-map", "0", "-map",
                "1", "-map", "2", "-c:v:0", "libx264", "-c:v:1", "mjpeg", "-c:a", "aac",
                "-disposition:v:1", "0"}}),
         Touch::None, true},
        // A phone's motion photo: the movie (its stamps a millisecond off the rate here and
        // there) and a short track of larger pictures, both marked default.
        {"motion-photo.mp4",
         StampedAt("N/30+mod(N*5,3)/1000",
                   {"-f", "lavfi", "-i", "testsrc2=size=96x64:rate=2:duration=1.5"},
                   {"-map", "0", "-map", "1", "-map", "2", "-c:v:1", "libx265", "-x265-params",
                    "log-level=none", "-disposition:v:0", "default", "-disposition:v:1",
                    "default"}),
         Touch::None, true},
        {"mpeg4-mp3.avi", Join({kPictures, kTone, {"-c:v", "mpeg4", "-c:a", "libmp3lame"}}),
         Touch::None, true},
        // Its first picture comes out of the decoder two frames after the stream's start.
        {"b-frames.avi", Join({kPictures, kTone, {"-c:v", "libx264", "-bf", "2", "-c:a", "aac"}}),
         Touch::None, true},
        // Every fourth picture half a frame early: at the average rate two share a slot.
        {"bursts.mp4", StampedAt("N/30-if(eq(mod(N,4),1),1/60,0)"), Touch::None, true},
        // Two seconds at 30 pictures a second, then a second and more at 10.
        {"two-rates.mp4", StampedAt("if(lt(N,60),N/30,2+(N-60)/10)"), Touch::None, false},
        // Browser recordings: millisecond stamps off a rate by a few milliseconds, no frame
        // rate stated, written as a live stream (no length, no index). Off 25 a second, the
        // libraries still find 25 in them; off 30 by up to 16 ms, they find none but their time
        // base's 1000.
        {"recording.webm", Recording("testsrc=size=64x48:rate=25:duration=3", "N*40+mod(N*7,11)-5"),
         Touch::RateRemoved, true},
        {"jittery-recording.webm",
         Recording("testsrc=size=64x48:rate=30:duration=3", "N*33+mod(N*7919,17)"),
         Touch::RateRemoved, true},
    };
}

// The file's Matroska DefaultDuration element, made a Void element of the same size.
bool RemoveRate(std::string& bytes) {
    const size_t at = bytes.find("\x23\xE3\x83");
    if (at == std::string::npos || at + 4 > bytes.size() || !(uint8_t(bytes[at + 3]) & 0x80)) {
        return false;
    }
    const size_t size = uint8_t(bytes[at + 3]) & 0x7F;
    bytes.replace(at, 4 + size,
                  std::string(1, '\xEC') + char(0x80 | (size + 2)) + std::string(size + 2, '\0'));
    return true;
}

bool Make(const fs::path& folder, const CountCase& c) {
    const fs::path path = folder / c.name;
    if (!test::runFfmpeg(Join({c.arguments, {path.string()}}))) {
        return false;
    }
    std::string bytes = test::readFile(path);
    switch (c.touch) {
    case Touch::None:
        return true;
    case Touch::ZerosAfter:
        return test::writeFile(path, bytes + std::string(4096, '\0'));
    case Touch::JpegAfter: {
        const fs::path jpeg = folder / (std::string(c.name) + ".jpg");
        return test::runFfmpeg(
                   {"-f", "lavfi", "-i", "testsrc=size=64x48", "-frames:v", "1", jpeg.string()}) &&
               test::writeFile(path, bytes + test::readFile(jpeg));
    }
    case Touch::RateRemoved:
        return RemoveRate(bytes) && test::writeFile(path, bytes);
    }
    return false;
}

// A hash of how the files are made.
std::string Key() {
    uint64_t hash = 14695981039346656037ull; // FNV-1a
    const auto add = [&](const std::string& text) {
        for (const char ch : text + '\0') {
            hash = (hash ^ uint8_t(ch)) * 1099511628211ull;
        }
    };
    for (const CountCase& c : Cases()) {
        add(c.name);
        for (const std::string& argument : c.arguments) {
            add(argument);
        }
        add(std::to_string(int(c.touch)));
    }
    return std::to_string(hash);
}

fs::path Made(const char* name) {
    static const test::MadeFiles made = test::madeEach(
        "export-picture-counts", Key(), Cases(),
        [](const CountCase& c) { return std::string(c.name); }, Make);
    return made.folder / name;
}

// The pictures ffmpeg decodes of the file's first video stream.
long DecodedPictures(const fs::path& path) {
    const auto entries = test::probeEntries(
        test::ffprobeOutput({"-of", "default=nw=1", "-count_frames", "-select_streams", "v:0",
                             "-show_entries", "stream=nb_read_frames", path.string()}));
    const auto found = entries.find("nb_read_frames");
    return found == entries.end() ? -1 : std::atol(found->second.c_str());
}

// The times ffmpeg gives the pictures of the file's first video stream, in seconds from the
// start of that stream (`fromStream`: the export times each stream from its own start) or of the
// file; none where it gives a picture no time.
std::vector<std::optional<double>> PictureTimes(const fs::path& path, bool fromStream) {
    const auto start = test::probeEntries(test::ffprobeOutput(
        {"-of", "default=nw=1", "-select_streams", "v:0", "-show_entries",
         fromStream ? "stream=start_time" : "format=start_time", path.string()}));
    const double from = start.count("start_time") ? std::atof(start.at("start_time").c_str()) : 0;
    std::istringstream lines(
        test::ffprobeOutput({"-of", "default=nw=1", "-select_streams", "v:0", "-show_entries",
                             "frame=best_effort_timestamp_time", path.string()}));
    std::vector<std::optional<double>> times;
    const std::string key = "best_effort_timestamp_time=";
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with(key)) {
            continue; // the frame's side data
        }
        const std::string time = line.substr(key.size());
        times.push_back(time == "N/A" ? std::nullopt
                                      : std::optional<double>(std::atof(time.c_str()) - from));
    }
    return times;
}

// The mean time from one picture to the next, of those with a time; 0 without two.
double MeanSpacing(const std::vector<std::optional<double>>& times) {
    std::vector<size_t> timed;
    for (size_t i = 0; i < times.size(); ++i) {
        if (times[i]) {
            timed.push_back(i);
        }
    }
    return timed.size() < 2 ? 0
                            : (*times[timed.back()] - *times[timed.front()]) /
                                  double(timed.back() - timed.front());
}

// How long ffmpeg's decode of the file's sound lasts, in seconds (an AVI file states no length
// of PCM sound).
double DecodedSoundLength(const fs::path& path) {
    constexpr int kRate = 8000;
    return double(test::ffmpegOutput({"-i", path.string(), "-map", "0:a:0", "-f", "s16le", "-ac",
                                      "1", "-ar", std::to_string(kRate), "-"})
                      .size()) /
           (2 * kRate);
}

// Where a stream of the file ends, in seconds.
double StreamEnd(const std::map<std::string, std::string>& stream) {
    const auto number = [&](const char* key) {
        const auto found = stream.find(key);
        return found == stream.end() ? 0.0 : std::atof(found->second.c_str());
    };
    return number("start_time") + number("duration");
}

double FrameRate(const std::map<std::string, std::string>& stream) {
    const std::string rate = stream.count("r_frame_rate") ? stream.at("r_frame_rate") : "0/1";
    const auto slash = rate.find('/');
    return std::atof(rate.substr(0, slash).c_str()) / std::atof(rate.substr(slash + 1).c_str());
}

// A QuickTime movie keeps each time to 1/90,000 s; ffprobe prints microseconds.
constexpr double kStampTolerance = 2e-5;
// A sound stream's last frame (AAC, MP3, Opus), which may run past the pictures.
constexpr double kSoundFrameTolerance = 0.03;

struct ContainerCase {
    media::ExportContainer container;
    const char* suffix;
};

class ExportPictureCount : public ::testing::TestWithParam<CountCase> {};

// Every picture ffmpeg decodes, once each, at its own time: exactly in a QuickTime movie, in the
// slot nearest it (within half a frame of the file's rate) in an AVI file.
TEST_P(ExportPictureCount, TheExportHoldsThePicturesFfmpegDecodesAtTheirTimes) {
    const fs::path source = Made(GetParam().name);
    const long decoded = DecodedPictures(source);
    ASSERT_GT(decoded, 50);
    const auto sourceTimes = PictureTimes(source, true);
    ASSERT_EQ(size_t(decoded), sourceTimes.size());
    // How long the last picture may last.
    const double spacing = MeanSpacing(sourceTimes);
    ASSERT_GT(spacing, 0);
    test::TempDir folder("export-picture-counts");
    for (const ContainerCase& c : {ContainerCase{media::ExportContainer::QuickTimeMovie, ".mov"},
                                   ContainerCase{media::ExportContainer::Avi, ".avi"}}) {
        SCOPED_TRACE(c.suffix);
        const fs::path out = folder.path() / (std::string("out") + c.suffix);
        media::MovieExportOptions options;
        options.container = c.container;
        options.codec = media::ExportVideoCodec::Mjpeg;
        ASSERT_EQ(media::ExportStatus::Done,
                  media::ExportMovie(source.string(), out.string(), options, false, nullptr));
        EXPECT_EQ(decoded, DecodedPictures(out));

        const test::ProbedSections probed = test::probeSections(
            test::ffprobeOutput({"-of", "default", "-show_entries", "stream", out.string()}));
        const double tolerance = c.container == media::ExportContainer::Avi
                                     ? 0.5 / FrameRate(probed.video) + 1e-6
                                     : kStampTolerance;
        const auto times = PictureTimes(out, false);
        ASSERT_EQ(sourceTimes.size(), times.size());
        for (size_t i = 0; i < times.size(); ++i) {
            if (sourceTimes[i]) {
                ASSERT_TRUE(times[i]) << "picture " << i;
                EXPECT_NEAR(*sourceTimes[i], *times[i], tolerance) << "picture " << i;
            }
        }
        if (GetParam().lastsAsSound) {
            EXPECT_NEAR(StreamEnd(probed.video), DecodedSoundLength(out),
                        spacing + kSoundFrameTolerance);
        }
        fs::remove(out);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ExportPictureCount, ::testing::ValuesIn(Cases()),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 ch = std::isalnum(uint8_t(ch)) ? ch : '_';
                             }
                             return name;
                         });

} // namespace
} // namespace zr::media_test
