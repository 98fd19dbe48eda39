// Movies exported to QuickTime movies and AVI files, read back by ffprobe and decoded by ffmpeg
// against the source.

#include "platform/media/MovieExport.h"

#include "tests/support/MediaTools.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/ThreadCount.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using zr::media::ExportContainer;
using zr::media::ExportMovie;
using zr::media::ExportStatus;
using zr::media::ExportVideoCodec;
using zr::media::MovieExportOptions;

// The source's picture size, so one decoded RGB24 frame is 96 * 64 * 3 = 18432 bytes and the ten
// frames are 184320.
constexpr int kWidth = 96;
constexpr int kHeight = 64;
constexpr int kRate = 10;
// kFrames / kRate is the source's length in whole seconds, 10 / 10 = 1, and matches the tone's
// duration=1; integer division truncates, so kFrames must stay a multiple of kRate.
constexpr int kFrames = 10;
// The tone's rate, the rate every decode resamples to, and the rate the default export is expected
// to keep.
constexpr int kSoundRate = 22050;

// Runs ffprobe on one selected stream and parses its key=value lines into a map; -count_frames
// adds nb_read_frames. A file without that stream prints no lines, so the map is empty.
std::map<std::string, std::string> Probe(const std::string& path, const std::string& stream) {
    std::map<std::string, std::string> entries;
    std::istringstream lines(
        zr::test::ffprobeOutput({"-of", "default=nw=1", "-count_frames", "-select_streams", stream,
                                 "-show_entries", "stream", path}));
    for (std::string line; std::getline(lines, line);) {
        const auto equals = line.find('=');
        if (equals != std::string::npos) {
            // The line is split at its first '=', so a value may itself hold '='; emplace keeps
            // the first value when a key repeats.
            entries.emplace(line.substr(0, equals), line.substr(equals + 1));
        }
    }
    return entries;
}

std::string DecodedSound(const std::string& path, int channels) {
    // The sound is decoded to raw signed 16-bit little-endian on stdout, mixed to `channels` and
    // resampled to kSoundRate, so any two files compare byte for byte whatever rates and bit
    // depths they store.
    return zr::test::ffmpegOutput({"-i", path, "-f", "s16le", "-ac", std::to_string(channels),
                                   "-ar", std::to_string(kSoundRate), "-"});
}

// The first video and the first sound stream's entries, with their frames counted, from one
// probe (each is a process start).
zr::test::ProbedSections ProbeStreams(const std::string& path) {
    // One ffprobe call yields both streams' sections, where Probe would need two process starts.
    return zr::test::probeSections(zr::test::ffprobeOutput(
        {"-of", "default", "-count_frames", "-show_entries", "stream", path}));
}

// The decoded pictures (RGB) and mono sound (as DecodedSound) of one file from one run of ffmpeg.
struct Decoded {
    std::string pictures;
    std::string sound;
};

// Writes both raw outputs into `scratch` under fixed names, so each call overwrites the previous
// call's files.
Decoded DecodeBoth(const std::string& path, const fs::path& scratch) {
    const fs::path pictures = scratch / "pictures.rgb";
    const fs::path sound = scratch / "sound.s16";
    const bool decoded =
        zr::test::runFfmpeg({"-i", path, "-map", "0:v:0", "-f", "rawvideo", "-pix_fmt", "rgb24",
                             pictures.string(), "-map", "0:a:0", "-f", "s16le", "-ac", "1", "-ar",
                             std::to_string(kSoundRate), sound.string()});
    // EXPECT rather than ASSERT, because an ASSERT cannot return from a function with a value; the
    // failure is recorded and the files are still read.
    EXPECT_TRUE(decoded) << path;
    return {zr::test::readFile(pictures), zr::test::readFile(sound)};
}

// The largest difference of two equally long runs of 16-bit samples.
int LargestSampleDifference(const std::string& a, const std::string& b) {
    // Unequal or empty runs give 1 << 20 = 1048576, more than any two 16-bit samples can differ
    // (65535), so every tolerance check against it fails.
    if (a.size() != b.size() || a.empty()) {
        return 1 << 20;
    }
    int largest = 0;
    // Steps over whole byte pairs; `i + 1 < size` skips a trailing odd byte.
    for (size_t i = 0; i + 1 < a.size(); i += 2) {
        // The low byte comes first: bytes 0x34, 0x12 give 0x1234 = 4660. The int16_t cast restores
        // the sign, so 0xFF, 0xFF gives -1.
        const int x = int16_t(uint8_t(a[i]) | uint8_t(a[i + 1]) << 8);
        const int y = int16_t(uint8_t(b[i]) | uint8_t(b[i + 1]) << 8);
        largest = std::max(largest, std::abs(x - y));
    }
    return largest;
}

class MovieExportTest : public ::testing::Test {
protected:
    // Runs once for the whole suite: every test reads the same source and writes into the same
    // folder.
    static void SetUpTestSuite() {
        folder_ = new zr::test::TempDir("movie-export");
        // Lossless RGB pictures and PCM sound, so that any difference is the export's.
        std::ostringstream video, tone;
        // Builds e.g. "testsrc=size=96x64:rate=10:duration=1".
        video << "testsrc=size=" << kWidth << "x" << kHeight << ":rate=" << kRate
              << ":duration=" << kFrames / kRate;
        tone << "sine=frequency=440:sample_rate=" << kSoundRate << ":duration=1";
        // A failed ASSERT only returns from this function; folder_ is already set, so
        // TearDownTestSuite can still delete it.
        ASSERT_TRUE(
            zr::test::runFfmpeg({"-f", "lavfi", "-i", video.str(), "-f", "lavfi", "-i", tone.str(),
                                 "-c:v", "png", "-c:a", "pcm_s16le", Source()}));
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }

    static std::string Source() { return (folder_->path() / "source.mov").string(); }
    static std::string Out(const std::string& name) { return (folder_->path() / name).string(); }

    // Every file of the folder but the source.
    static std::vector<std::string> Outputs() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_->path())) {
            if (entry.path().filename() != "source.mov") {
                names.push_back(entry.path().filename().string());
            }
        }
        return names;
    }

    // Removes every output after each test, so each test starts with the source alone; the empty
    // and exact-count checks depend on this. fs::remove also deletes an empty directory, such as
    // the one FailuresLeaveNoOutput makes.
    void TearDown() override {
        for (const auto& name : Outputs()) {
            fs::remove(folder_->path() / name);
        }
    }

    static zr::test::TempDir* folder_;
};

zr::test::TempDir* MovieExportTest::folder_ = nullptr;

struct CodecCase {
    ExportContainer container;
    ExportVideoCodec codec;
    const char* file;
    const char* videoCodec; // as ffprobe names it
    const char* soundCodec;
    // 0 for PNG and raw pictures demands an exact match of the decoded bytes.
    double tolerance; // mean difference of decoded RGB bytes
};

// Each container with each codec: the streams are what was asked for, the pictures and the
// sound decode to the source's within what the codec loses.
TEST_F(MovieExportTest, StreamsAndContentMatchTheSource) {
    // The expected sound codec follows the container: big-endian PCM in QuickTime movies and
    // little-endian PCM in AVI.
    const CodecCase cases[] = {
        {ExportContainer::QuickTimeMovie, ExportVideoCodec::Mjpeg, "mjpeg.mov", "mjpeg",
         "pcm_s16be", 6},
        {ExportContainer::QuickTimeMovie, ExportVideoCodec::Png, "png.mov", "png", "pcm_s16be", 0},
        {ExportContainer::QuickTimeMovie, ExportVideoCodec::Raw, "raw.mov", "rawvideo", "pcm_s16be",
         0},
        {ExportContainer::QuickTimeMovie, ExportVideoCodec::H264, "h264.mov", "h264", "pcm_s16be",
         6},
        {ExportContainer::Avi, ExportVideoCodec::Mjpeg, "mjpeg.avi", "mjpeg", "pcm_s16le", 6},
        {ExportContainer::Avi, ExportVideoCodec::Png, "png.avi", "png", "pcm_s16le", 0},
        {ExportContainer::Avi, ExportVideoCodec::Raw, "raw.avi", "rawvideo", "pcm_s16le", 0},
        {ExportContainer::Avi, ExportVideoCodec::H264, "h264.avi", "h264", "pcm_s16le", 6},
    };
    const zr::test::TempDir scratch("decoded");
    // The source is decoded once and every export is compared against it.
    const auto [sourcePictures, sourceSound] = DecodeBoth(Source(), scratch.path());
    ASSERT_EQ(sourcePictures.size(), size_t(kWidth * kHeight * 3 * kFrames));
    for (const CodecCase& c : cases) {
        SCOPED_TRACE(c.file);
        // Skipped cases make no file, so only the codecs available here are checked.
        if (!zr::media::ExportCodecAvailable(c.codec)) {
            continue; // H.264 only where the encoder is installed
        }
        MovieExportOptions options;
        options.container = c.container;
        options.codec = c.codec;
        const std::string out = Out(c.file);
        ASSERT_EQ(ExportMovie(Source(), out, options, false, nullptr), ExportStatus::Done);

        const zr::test::ProbedSections probe = ProbeStreams(out);
        const auto& video = probe.video;
        EXPECT_EQ(video.at("codec_name"), c.videoCodec);
        EXPECT_EQ(video.at("width"), std::to_string(kWidth));
        EXPECT_EQ(video.at("height"), std::to_string(kHeight));
        // ffprobe states the rate as a fraction, "10/1".
        EXPECT_EQ(video.at("r_frame_rate"), std::to_string(kRate) + "/1");
        EXPECT_EQ(video.at("nb_read_frames"), std::to_string(kFrames));
        const auto& sound = probe.audio;
        EXPECT_EQ(sound.at("codec_name"), c.soundCodec);
        EXPECT_EQ(sound.at("sample_rate"), std::to_string(kSoundRate));
        EXPECT_EQ(sound.at("channels"), "1");

        const Decoded decoded = DecodeBoth(out, scratch.path());
        EXPECT_LE(zr::test::meanDifference(decoded.pictures, sourcePictures), c.tolerance);
        // After decoding to s16le mono at kSoundRate, PCM must come back byte for byte.
        EXPECT_EQ(decoded.sound, sourceSound) << "16-bit PCM at the source's rate";
    }
}

// Size, frame rate, key frames and the sound format are what the options ask for.
TEST_F(MovieExportTest, OptionsShapeTheStreams) {
    MovieExportOptions options;
    options.codec = ExportVideoCodec::Mjpeg;
    options.width = 48;
    options.height = 32;
    // Over the one-second source, 5 frames per second gives 5 frames.
    options.frameRate = 5;
    options.soundRate = 11025;
    options.soundChannels = 2;
    // 8-bit sound is stored signed (pcm_s8) in the QuickTime movie and unsigned (pcm_u8) in AVI.
    options.soundBits = 8;
    const std::string mov = Out("shaped.mov");
    ASSERT_EQ(ExportMovie(Source(), mov, options, false, nullptr), ExportStatus::Done);
    const auto video = Probe(mov, "v:0");
    EXPECT_EQ(video.at("width"), "48");
    EXPECT_EQ(video.at("height"), "32");
    EXPECT_EQ(video.at("r_frame_rate"), "5/1");
    EXPECT_EQ(video.at("nb_read_frames"), "5") << "one second at the new rate";
    const auto sound = Probe(mov, "a:0");
    EXPECT_EQ(sound.at("codec_name"), "pcm_s8");
    EXPECT_EQ(sound.at("sample_rate"), "11025");
    EXPECT_EQ(sound.at("channels"), "2");

    options.container = ExportContainer::Avi;
    const std::string avi = Out("shaped.avi");
    ASSERT_EQ(ExportMovie(Source(), avi, options, false, nullptr), ExportStatus::Done);
    EXPECT_EQ(Probe(avi, "a:0").at("codec_name"), "pcm_u8");

    // Stereo made from mono carries the same sound in both channels; 8 bits lose the low byte.
    options.soundRate = 0;
    // true lets this export replace the shaped.avi written above; with false an existing
    // destination gives WriteFailed, as FailuresLeaveNoOutput checks.
    ASSERT_EQ(ExportMovie(Source(), avi, options, true, nullptr), ExportStatus::Done);
    const std::string left = DecodedSound(Source(), 1);
    const std::string both = DecodedSound(avi, 2);
    ASSERT_EQ(both.size(), left.size() * 2);
    std::string firstChannel;
    // Interleaved stereo s16le: each 4-byte frame holds the left sample's 2 bytes, then the
    // right's.
    for (size_t i = 0; i < both.size(); i += 4) {
        firstChannel.append(both, i, 2);
        EXPECT_EQ(both.substr(i, 2), both.substr(i + 2, 2));
    }
    // 8 bits keep about the high byte, so each sample can move by up to 255 plus rounding. For
    // example, 0x1234 comes back near 0x1200, a difference under 256.
    EXPECT_LE(LargestSampleDifference(firstChannel, left), 256);
}

TEST_F(MovieExportTest, KeyFrameIntervalSetsTheKeyFrames) {
    if (!zr::media::ExportCodecAvailable(ExportVideoCodec::H264)) {
        GTEST_SKIP() << "no H.264 encoder";
    }
    MovieExportOptions options;
    options.codec = ExportVideoCodec::H264;
    options.sound = false;
    for (const int interval : {1, 4, 10}) {
        SCOPED_TRACE(interval);
        const std::string out = Out("keys.mov");
        options.keyFrameInterval = interval;
        ASSERT_EQ(ExportMovie(Source(), out, options, true, nullptr), ExportStatus::Done);
        // -skip_frame nokey decodes only key frames, so each printed pict_type is a key frame's.
        const std::string keys =
            zr::test::ffprobeOutput({"-of", "csv=p=0", "-select_streams", "v:0", "-skip_frame",
                                     "nokey", "-show_entries", "frame=pict_type", out});
        int count = 0;
        for (const char ch : keys) {
            count += ch == 'I';
        }
        // Key frames start at frame 0 and then every `interval` frames, giving ceil(10 /
        // interval): 10 for 1, 3 for 4 (frames 0, 4 and 8), and 1 for 10.
        EXPECT_EQ(count, (kFrames + interval - 1) / interval);
    }
}

// Video or sound alone; a source without the part asked for has nothing of it.
TEST_F(MovieExportTest, VideoOrSoundAlone) {
    MovieExportOptions options;
    options.sound = false;
    const std::string silent = Out("silent.avi");
    ASSERT_EQ(ExportMovie(Source(), silent, options, false, nullptr), ExportStatus::Done);
    EXPECT_FALSE(Probe(silent, "v:0").empty());
    // An empty map means the file has no sound stream.
    EXPECT_TRUE(Probe(silent, "a:0").empty());

    options.sound = true;
    options.video = false;
    const std::string sound = Out("sound.mov");
    ASSERT_EQ(ExportMovie(Source(), sound, options, false, nullptr), ExportStatus::Done);
    EXPECT_TRUE(Probe(sound, "v:0").empty());
    // A sound-only export must decode identically to the source's sound.
    EXPECT_EQ(DecodedSound(sound, 1), DecodedSound(Source(), 1));

    // The silent export has no sound to give.
    EXPECT_EQ(ExportMovie(silent, Out("nothing.mov"), options, false, nullptr),
              ExportStatus::SourceUnreadable);
    // The refused export creates no destination file.
    EXPECT_FALSE(fs::exists(Out("nothing.mov")));
}

// Progress climbs to 1; answering false stops the export and leaves nothing behind, and an
// existing file of the name keeps its bytes.
TEST_F(MovieExportTest, CancelLeavesNoOutput) {
    MovieExportOptions options;
    std::vector<double> seen;
    const std::string out = Out("progress.mov");
    ASSERT_EQ(ExportMovie(Source(), out, options, false,
                          [&](double fraction) {
                              seen.push_back(fraction);
                              return true;
                          }),
              ExportStatus::Done);
    // At least one progress call per frame.
    ASSERT_GE(seen.size(), size_t(kFrames));
    EXPECT_EQ(seen.front(), 0);
    EXPECT_EQ(seen.back(), 1);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));

    const std::size_t threads = zr::test::threadCount();
    // With 0.0 the callback answers false on its first call (0 < 0 is false). With 0.5 it answers
    // true until the fraction reaches one half.
    for (const double stopAt : {0.0, 0.5}) {
        SCOPED_TRACE(stopAt);
        const std::string cancelled = Out("cancelled.avi");
        options.container = ExportContainer::Avi;
        EXPECT_EQ(ExportMovie(Source(), cancelled, options, false,
                              [&](double fraction) { return fraction < stopAt; }),
                  ExportStatus::Cancelled);
        EXPECT_TRUE(zr::test::threadsBackTo(threads)) << "a thread outlived the cancelled export";
        // The cancelled AVI is gone, leaving only the earlier complete export.
        EXPECT_EQ(Outputs(), std::vector<std::string>{"progress.mov"}) << "no partial file";
    }

    // The second cancel targets the existing progress.mov with replacing allowed; its size must
    // not change.
    const auto before = fs::file_size(out);
    EXPECT_EQ(ExportMovie(Source(), out, options, true, [](double f) { return f < 0.5; }),
              ExportStatus::Cancelled);
    EXPECT_EQ(fs::file_size(out), before);
    EXPECT_EQ(Outputs(), std::vector<std::string>{"progress.mov"});
}

// The sound's time stamps jump an hour ahead halfway through, an hour of silence to write after
// the last picture: the export is still asked whether to go on, at the pictures' fraction, and
// stops when told to.
TEST_F(MovieExportTest, ALongSoundGapCanBeCancelled) {
    // Written into the shared folder, so TearDown removes it with the other outputs.
    const std::string source = Out("gap.mkv");
    // From 0.5 s on, every sound timestamp moves 3600 s ahead; 3600/TB converts seconds to
    // time-base units.
    ASSERT_TRUE(
        zr::test::runFfmpeg({"-f", "lavfi", "-t", "1", "-i", "testsrc=size=32x24:rate=10", "-f",
                             "lavfi", "-t", "1", "-i", "sine=frequency=440:sample_rate=8000", "-af",
                             "asetpts='if(gte(T,0.5),PTS+3600/TB,PTS)'", "-c:v", "mjpeg", "-c:a",
                             "pcm_s16le", source}));
    MovieExportOptions options;
    options.soundRate = 8000;
    // Far more than the pictures and sound frames make, far fewer than the slices of silence.
    constexpr int kMostAsked = 300;
    std::vector<double> seen;
    EXPECT_EQ(ExportMovie(source, Out("gap.mov"), options, false,
                          [&](double fraction) {
                              seen.push_back(fraction);
                              // Answers true for the first 299 calls and false on the 300th, so
                              // exactly kMostAsked calls are made if the export keeps asking
                              // during the gap.
                              return seen.size() < size_t(kMostAsked);
                          }),
              ExportStatus::Cancelled);
    EXPECT_EQ(seen.size(), size_t(kMostAsked));
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    // A last fraction below 1 shows the export stopped inside the gap rather than finishing.
    EXPECT_LT(seen.back(), 1);
    EXPECT_FALSE(fs::exists(Out("gap.mov")));
}

TEST_F(MovieExportTest, FailuresLeaveNoOutput) {
    const std::string swf = Out("movie.swf");
    std::ofstream(swf) << "FWS\x06 not a movie";
    const std::string text = Out("notes.txt");
    std::ofstream(text) << "just some words, no movie at all";
    const std::string existing = Out("existing.mov");
    std::ofstream(existing) << "keep";
    // One directory serves both as a source that is not a file and as a destination that cannot be
    // written.
    fs::create_directory(Out("folder"));
    const MovieExportOptions options;
    struct Case {
        std::string source;
        std::string destination;
        ExportStatus expected;
    } cases[] = {
        {Out("missing.mov"), Out("a.mov"), ExportStatus::SourceUnreadable},
        {swf, Out("a.mov"), ExportStatus::SourceUnreadable},
        {text, Out("a.mov"), ExportStatus::SourceUnreadable},
        {Out("folder"), Out("a.mov"), ExportStatus::SourceUnreadable},
        {Source(), existing, ExportStatus::WriteFailed},
        {Source(), Out("no/such/folder.mov"), ExportStatus::WriteFailed},
        {Source(), Out("folder"), ExportStatus::WriteFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source + " -> " + c.destination);
        EXPECT_EQ(ExportMovie(c.source, c.destination, options, false, nullptr), c.expected);
        // No case, source failure or write failure, may leave a.mov behind.
        EXPECT_FALSE(fs::exists(Out("a.mov")));
    }
    std::ifstream kept(existing);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep");
    // The four files are movie.swf, notes.txt, existing.mov and the folder, so no case wrote
    // anything else.
    EXPECT_EQ(Outputs().size(), 4u) << "only the files made here";
}

TEST_F(MovieExportTest, OptionsOutsideTheirRangesAreRefused) {
    struct Case {
        const char* name;
        // A plain function pointer; the captureless lambdas below convert to it.
        void (*change)(MovieExportOptions&);
    } cases[] = {
        {"width without height", [](MovieExportOptions& o) { o.width = 10; }},
        {"negative size", [](MovieExportOptions& o) { o.width = o.height = -2; }},
        {"huge size", [](MovieExportOptions& o) { o.width = o.height = 20000; }},
        {"negative rate", [](MovieExportOptions& o) { o.frameRate = -1; }},
        {"rate too high", [](MovieExportOptions& o) { o.frameRate = 1000; }},
        {"negative key frames", [](MovieExportOptions& o) { o.keyFrameInterval = -1; }},
        {"quality", [](MovieExportOptions& o) { o.quality = 0x400; }},
        {"sound rate", [](MovieExportOptions& o) { o.soundRate = 100; }},
        {"channels", [](MovieExportOptions& o) { o.soundChannels = 3; }},
        {"bits", [](MovieExportOptions& o) { o.soundBits = 24; }},
        {"nothing", [](MovieExportOptions& o) { o.video = o.sound = false; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MovieExportOptions options;
        c.change(options);
        // The validity check and the export must agree: every invalid case gives BadOptions and
        // writes nothing.
        EXPECT_FALSE(zr::media::ExportOptionsValid(options));
        EXPECT_EQ(ExportMovie(Source(), Out("refused.mov"), options, false, nullptr),
                  ExportStatus::BadOptions);
    }
    EXPECT_TRUE(Outputs().empty());
    // Defaults are valid, so each case above fails only because of its one change.
    EXPECT_TRUE(zr::media::ExportOptionsValid(MovieExportOptions{}));
}

} // namespace
