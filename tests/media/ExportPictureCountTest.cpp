// An export writes exactly the pictures its source holds, as many as ffmpeg decodes of it, each
// at the time its own stamp gives it: files shaped as writers leave them, with bytes after the
// movie (transport streams with zeros after them, an MP4 followed by a JPEG picture), a second,
// short video track beside the movie's (a still picture, a phone's motion photo), AVI files of
// MPEG-4 pictures and of H.264 with B-frames, variable frame rates (a phone's bursts, segments
// of two rates joined) and a browser's recording that states no frame rate. Each is exported
// to a QuickTime movie, which keeps every picture's own time, and to an AVI file of one frame
// rate, whose slots the pictures are put in. And none holds more than its source: pictures
// stamped past the movie's end, gaps written as empty frames, a rate above any asked for.

#include "platform/media/MovieExport.h"
#include "tests/support/Joined.h"
#include "tests/support/MadeOnce.h"
#include "tests/support/MediaTools.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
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
    ZerosAfter,    // 4 KiB of zeros put after it
    JpegAfter,     // a JPEG picture put after it
    RateRemoved,   // its Matroska DefaultDuration made a Void element, as a browser writes none
    BlockFarAhead, // the first picture of its second Matroska cluster stamped 32.767 s later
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

// The length of the EBML variable-length number at `at` (an element's ID or size); 0 for none.
size_t VintLength(const std::string& bytes, size_t at) {
    if (at >= bytes.size()) {
        return 0;
    }
    const int lead = std::countl_zero(uint8_t(bytes[at]));
    return lead < 8 ? size_t(lead + 1) : 0;
}

// The value of an element's size at `at`, the length marker taken off.
uint64_t VintValue(const std::string& bytes, size_t at, size_t length) {
    uint64_t value = uint8_t(bytes[at]) & (0xFF >> length);
    for (size_t i = 1; i < length; ++i) {
        value = value << 8 | uint8_t(bytes[at + i]);
    }
    return value;
}

// The first SimpleBlock of track 1 in the file's second Matroska cluster given the largest
// time code a block takes, 32.767 s past its cluster's.
bool StampFarAhead(std::string& bytes) {
    const std::string cluster = "\x1F\x43\xB6\x75";
    const size_t first = bytes.find(cluster);
    const size_t second = first == std::string::npos ? first : bytes.find(cluster, first + 4);
    if (second == std::string::npos) {
        return false;
    }
    size_t at = second + 4 + VintLength(bytes, second + 4);
    while (at < bytes.size()) {
        const size_t idLength = VintLength(bytes, at);
        const size_t sizeLength = VintLength(bytes, at + idLength);
        if (idLength == 0 || sizeLength == 0 || at + idLength + sizeLength + 3 > bytes.size()) {
            return false;
        }
        const size_t data = at + idLength + sizeLength;
        if (uint8_t(bytes[at]) == 0xA3 && uint8_t(bytes[data]) == 0x81) {
            bytes[data + 1] = '\x7F';
            bytes[data + 2] = '\xFF';
            return true;
        }
        at = data + VintValue(bytes, at + idLength, sizeLength);
    }
    return false;
}

// Makes the case's file (a CountCase or a BoundCase) in the folder.
template <typename Case> bool Make(const fs::path& folder, const Case& c) {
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
    case Touch::BlockFarAhead:
        return StampFarAhead(bytes) && test::writeFile(path, bytes);
    }
    return false;
}

// A hash of how the files are made.
template <typename Case> std::string Key(const std::vector<Case>& cases) {
    uint64_t hash = 14695981039346656037ull; // FNV-1a
    const auto add = [&](const std::string& text) {
        for (const char ch : text + '\0') {
            hash = (hash ^ uint8_t(ch)) * 1099511628211ull;
        }
    };
    for (const Case& c : cases) {
        add(c.name);
        for (const std::string& argument : c.arguments) {
            add(argument);
        }
        add(std::to_string(int(c.touch)));
    }
    return std::to_string(hash);
}

// The folder of the cases' files, made once for every test program that asks.
template <typename Case> fs::path MadeFolder(const char* set, const std::vector<Case>& cases) {
    return test::madeEach(
               set, Key(cases), cases, [](const Case& c) { return std::string(c.name); },
               Make<Case>)
        .folder;
}

fs::path Made(const char* name) {
    static const fs::path folder = MadeFolder("export-picture-counts", Cases());
    return folder / name;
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

// The number ffprobe gives for the key; 0 for none.
double Entry(const std::map<std::string, std::string>& entries, const char* key) {
    const auto found = entries.find(key);
    return found == entries.end() ? 0.0 : std::atof(found->second.c_str());
}

// Where a stream of the file ends, in seconds.
double StreamEnd(const std::map<std::string, std::string>& stream) {
    return Entry(stream, "start_time") + Entry(stream, "duration");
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

// The pictures of the exported file `out` are at `sourceTimes`, each within `tolerance`.
void ExpectPicturesAt(const std::vector<std::optional<double>>& sourceTimes, const fs::path& out,
                      double tolerance) {
    const auto times = PictureTimes(out, false);
    ASSERT_EQ(sourceTimes.size(), times.size());
    for (size_t i = 0; i < times.size(); ++i) {
        if (sourceTimes[i]) {
            ASSERT_TRUE(times[i]) << "picture " << i;
            EXPECT_NEAR(*sourceTimes[i], *times[i], tolerance) << "picture " << i;
        }
    }
}

// A case's test name: its file's name, letters and digits kept.
constexpr auto CaseName = [](const auto& info) {
    std::string name = info.param.name;
    for (char& ch : name) {
        ch = std::isalnum(uint8_t(ch)) ? ch : '_';
    }
    return name;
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
        ExpectPicturesAt(sourceTimes, out, tolerance);
        if (GetParam().lastsAsSound) {
            EXPECT_NEAR(StreamEnd(probed.video), DecodedSoundLength(out),
                        spacing + kSoundFrameTolerance);
        }
        fs::remove(out);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ExportPictureCount, ::testing::ValuesIn(Cases()), CaseName);

// An export writes no more than its source holds: a picture stamped past the movie's end is
// passed over (the pictures after it keep their times); a gap the movie's length holds is
// written into an AVI file as empty frames while the progress moves on and a stop is heard; an
// AVI file's rate is never above the highest a user may ask for, though the source's stamps
// give a higher one.
struct BoundCase {
    const char* name;
    std::vector<std::string> arguments;
    Touch touch;
    long passedOver; // pictures stamped past the movie's end
    bool gap;        // most of the movie lies between two pictures
};

void PrintTo(const BoundCase& c, std::ostream* out) {
    *out << c.name;
}

// MJPEG pictures and PCM sound at 8 kHz: the export's own codecs, so that its size is the
// source's and what it adds.
std::vector<std::string> Stored(const std::vector<std::string>& options = {}) {
    return Join({kPictures,
                 {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=8000:duration=2.32"},
                 options,
                 {"-c:v", "mjpeg", "-c:a", "pcm_s16le"}});
}

std::vector<BoundCase> BoundCases() {
    return {
        {"block-far-ahead.mkv", Stored({"-cluster_time_limit", "500"}), Touch::BlockFarAhead, 1,
         false},
        // Its last picture ten minutes late, in a file whose stated length holds it.
        {"last-far-ahead.mkv",
         Stored({"-vf", "setpts='if(eq(N,57),PTS+600/TB,PTS)'", "-fps_mode", "passthrough"}),
         Touch::None, 0, true},
        // The libraries find no rate in its stamps but their time base's 1000.
        {"no-average-rate.webm",
         Recording("testsrc=size=64x48:rate=30:duration=3", "N*33+mod(N*7919,17)"),
         Touch::RateRemoved, 0, false},
    };
}

fs::path MadeBound(const char* name) {
    static const fs::path folder = MadeFolder("export-bounds", BoundCases());
    return folder / name;
}

// What a file holds besides its packets: a packet's (or an AVI file's empty frame's) chunk head
// and its entries in the indexes, at most; the container's headers.
constexpr double kEntryBytes = 32;
constexpr double kHeadBytes = 65536;

// The bytes of the file's packets that hold any, and how many there are.
std::pair<double, long> PacketBytes(const fs::path& path) {
    std::istringstream lines(
        test::ffprobeOutput({"-of", "csv=p=0", "-show_entries", "packet=size", path.string()}));
    double bytes = 0;
    long count = 0;
    for (std::string line; std::getline(lines, line);) {
        const long size = std::atol(line.c_str());
        bytes += double(size);
        count += size > 0;
    }
    return {bytes, count};
}

class ExportBound : public ::testing::TestWithParam<BoundCase> {};

TEST_P(ExportBound, TheExportHoldsNoMoreThanTheSourceAndStops) {
    const BoundCase& bound = GetParam();
    const fs::path source = MadeBound(bound.name);
    const long decoded = DecodedPictures(source);
    ASSERT_GT(decoded, 50);
    auto sourceTimes = PictureTimes(source, true);
    ASSERT_EQ(size_t(decoded), sourceTimes.size());
    const double stated =
        Entry(test::probeEntries(test::ffprobeOutput(
                  {"-of", "default=nw=1", "-show_entries", "format=duration", source.string()})),
              "duration");
    // A recording written live states no length: its last picture and one more frame's time.
    const double length =
        stated > 0 ? stated : sourceTimes.back().value_or(0) + MeanSpacing(sourceTimes);
    ASSERT_GT(length, 0);
    std::erase_if(sourceTimes, [&](const auto& time) { return time && *time > length; });
    ASSERT_EQ(size_t(decoded - bound.passedOver), sourceTimes.size());

    media::MovieExportOptions options;
    options.codec = media::ExportVideoCodec::Mjpeg;
    options.soundRate = 8000;
    options.soundChannels = 1;
    test::TempDir folder("export-bound");
    for (const ContainerCase& c : {ContainerCase{media::ExportContainer::QuickTimeMovie, ".mov"},
                                   ContainerCase{media::ExportContainer::Avi, ".avi"}}) {
        SCOPED_TRACE(c.suffix);
        const bool avi = c.container == media::ExportContainer::Avi;
        options.container = c.container;
        const fs::path out = folder.path() / (std::string("out") + c.suffix);
        std::vector<double> fractions;
        ASSERT_EQ(
            media::ExportStatus::Done,
            media::ExportMovie(source.string(), out.string(), options, false, [&](double fraction) {
                fractions.push_back(fraction);
                return true;
            }));
        EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
        EXPECT_EQ(1.0, fractions.back());
        if (avi && bound.gap) {
            // Told as the gap's empty frames are written.
            EXPECT_LE(2, std::count_if(fractions.begin(), fractions.end(), [](double fraction) {
                          return fraction > 0.1 && fraction < 0.9;
                      }));
        }

        const test::ProbedSections probed = test::probeSections(test::ffprobeOutput(
            {"-of", "default", "-show_entries", "stream:format", out.string()}));
        const double rate = FrameRate(probed.video);
        if (avi) {
            EXPECT_LE(rate, media::kExportMaxFrameRate);
        }
        EXPECT_LE(Entry(probed.format, "duration"), length + 0.5 / FrameRate(probed.video) + 0.05);
        // Its packets and at most an empty frame a slot of the movie, besides its headers.
        const auto [bytes, packets] = PacketBytes(out);
        const double slots = avi ? length * rate : 0;
        EXPECT_LE(double(fs::file_size(out)),
                  bytes + kEntryBytes * (double(packets) + slots) + kHeadBytes);
        EXPECT_EQ(decoded - bound.passedOver, DecodedPictures(out));
        ExpectPicturesAt(sourceTimes, out, avi ? 0.5 / rate + 1e-6 : kStampTolerance);
        fs::remove(out);

        // Stopped past half way, it leaves nothing.
        EXPECT_EQ(media::ExportStatus::Cancelled,
                  media::ExportMovie(source.string(), out.string(), options, false,
                                     [](double fraction) { return fraction < 0.5; }));
        EXPECT_TRUE(fs::is_empty(folder.path()));
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ExportBound, ::testing::ValuesIn(BoundCases()), CaseName);

} // namespace
} // namespace zr::media_test
