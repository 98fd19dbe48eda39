// The real files other programs wrote, each taken through every reader of the movie engine, whole
// and cut short before it is opened, against what ffmpeg decodes of the same bytes. A file ffmpeg
// reads whole without a word is whole: every reader gives what ffmpeg gives of it, none fails,
// and no silence appears that ffmpeg's decode lacks. Of any other file no reader crashes, hangs,
// leaves threads or files behind or gives more than ffmpeg. A cut file whose format states its
// length fails in every reader after giving at most what ffmpeg decodes of it; one whose format
// states none gives what ffmpeg decodes of it, where ffmpeg decodes any to its end. Cases known to
// deviate are listed in real-files-known-faults.tsv, which only shrinks: a listed case that no
// longer deviates fails.

#include "RealFiles.h"
#include "RealFileFaults.h"
#include "RealFileReaders.h"

#include "platform/media/WriterOverstatement.h"
#include "tests/support/CaseName.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/ThreadCount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

namespace zr::media_test {
namespace {

namespace fs = std::filesystem;

// What the engine's sample counts may differ from ffmpeg's by, in sample frames at the sound's
// own rate: one frame of the largest block common codecs code sound in (AAC with SBR decodes
// 2,048 a frame; MP3 1,152, AC-3 1,536), for the delay and padding a stream states that ffmpeg
// trims otherwise than the engine (edit lists, a last Ogg page's granule) and a last partial
// frame.
constexpr int64_t kSampleSlack = 2048;
// What its picture counts may differ from ffmpeg's by: none, each picture is shown once.
constexpr int64_t kPictureSlack = 0;
// Digital silence shorter than this is part of the sound (a quiet start, a zero crossing).
constexpr int64_t kShortestSilenceMicros = 20000;

struct FileCase {
    size_t index = 0; // in the manifest
    int percent = 100;
};

void PrintTo(const FileCase& c, std::ostream* out) {
    if (realFiles().empty()) {
        *out << "no corpus";
        return;
    }
    *out << realFiles()[c.index].name;
    if (c.percent < 100) {
        *out << " cut " << c.percent;
    }
}

// Without the corpus a single case says so.
std::vector<FileCase> WholeCases() {
    std::vector<FileCase> cases;
    for (size_t i = 0; i < realFiles().size(); ++i) {
        cases.push_back({i, 100});
    }
    return cases.empty() ? std::vector<FileCase>{FileCase{}} : cases;
}

// Each file cut at `percent` of its bytes.
std::vector<FileCase> CutCases(int percent) {
    std::vector<FileCase> cases;
    for (size_t i = 0; i < realFiles().size(); ++i) {
        cases.push_back({i, percent});
    }
    return cases.empty() ? std::vector<FileCase>{FileCase{}} : cases;
}

std::string Variant(int percent) {
    return percent == 100 ? "whole" : "cut" + std::to_string(percent);
}

// The entries of the process's temporary folder.
std::set<std::string> TemporaryEntries() {
    std::set<std::string> names;
    std::error_code ec;
    for (auto it = fs::directory_iterator(fs::temp_directory_path(), ec);
         !ec && it != fs::directory_iterator(); it.increment(ec)) {
        names.insert(it->path().filename().string());
    }
    return names;
}

// What every reader is held to for one file and variant.
enum class Held {
    Whole,  // it gives what ffmpeg gives, none fails, no silence ffmpeg's decode lacks
    Cut,    // its format states a length it falls short of: a reader of what was lost fails
    AtMost, // no reader gives more than ffmpeg
};

struct Expected {
    Held held = Held::AtMost;
    FfmpegCounts ffmpeg;     // ffmpeg's decode of these bytes
    bool countsKnown = true; // ffmpeg decoded to the end
    bool soundLost = false;  // a cut took sound ffmpeg decodes of the whole file
    bool videoLost = false;  // or pictures
    // Of a cut that lost pictures, how long the whole file lasted: a frame asked for at its end
    // is past the cut (the cut file may measure short of it). 0: not asked for.
    int64_t wholeMicros = 0;
};

class RealFileRunner {
public:
    RealFileRunner(const RealFile& file, std::string variant, std::string path, Expected expected,
                   int soundStream)
        : file_(file), variant_(std::move(variant)), path_(std::move(path)), expected_(expected),
          soundStream_(soundStream) {}

    // Takes the file through every reader and reports each; `playing`: the player and the export
    // too.
    void Run(bool playing) {
        const auto before = TemporaryEntries();
        const size_t threads = ThreadsBeforeReading();
        std::unique_ptr<media::AvMovie> movie;
        Judge(RunOpen(path_, &movie));
        const media::MovieTrack* sound = movie ? movie->SoundTrack() : nullptr;
        const int soundRate = sound ? sound->timeScale : 0;
        if (movie) {
            Judge(RunSoundRead(*movie));
            Judge(RunFrames(*movie, expected_.wholeMicros));
            if (playing) {
                Judge(RunPlayer(*movie));
            }
        } else {
            for (const Reader reader : {Reader::Sound, Reader::Frames, Reader::Player}) {
                Judge(ReaderRun{.reader = reader});
            }
        }
        movie.reset();
        EXPECT_TRUE(test::threadsBackTo(threads)) << "the movie's readers left threads running";
        if (playing) {
            const test::TempDir folder("real-file-export");
            Judge(RunExport(path_, folder.path(), soundRate));
        }
        EXPECT_EQ(before, TemporaryEntries()) << "left in the temporary folder";
        CheckListedStillDeviate(playing);
    }

private:
    void Judge(const ReaderRun& run) {
        const std::string deviation = Deviation(run);
        const CaseKey key{file_.name, variant_, ReaderName(run.reader)};
        ReportRow row{key,
                      run.ran ? (run.failed ? "failed" : "ok") : "n/a",
                      run.sampleFrames,
                      expected_.ffmpeg.sampleFrames,
                      run.pictures,
                      expected_.ffmpeg.pictures,
                      run.reason,
                      !deviation.empty()};
        RealFilesReport::Get().Add(row);
        EXPECT_FALSE(run.hung) << ReaderName(run.reader) << " outlived its bound";
        EXPECT_FALSE(run.leftBehind) << ReaderName(run.reader) << " left threads or files";
        if (deviation.empty()) {
            return;
        }
        deviated_.insert(ReaderName(run.reader));
        NoteDeviation(key, deviation);
        if (!knownFaults().count(key)) {
            ADD_FAILURE() << ReaderName(run.reader) << " " << deviation;
        }
    }

    // What the reader does that it should not, or empty.
    std::string Deviation(const ReaderRun& run) const {
        if (run.hung || run.leftBehind) {
            return {}; // failures of their own, never listed
        }
        const bool whole = expected_.held == Held::Whole;
        if (expected_.held == Held::Cut && run.ran && !run.failed && ReadsWhatWasLost(run.reader)) {
            return "gave all it read without failing";
        }
        if (whole && run.failed) {
            return "failed: " + run.reason;
        }
        if (whole && !run.ran && Wanted(run.reader)) {
            return "did not run";
        }
        if (const std::string counts = CountDeviation(run); !counts.empty()) {
            return counts;
        }
        return whole ? SilenceDeviation(run) : std::string();
    }

    bool Sound() const { return expected_.ffmpeg.sampleFrames > 0; }
    bool Video() const { return expected_.ffmpeg.pictures > 0; }

    // Whether a reader of a whole file is to run at all.
    bool Wanted(Reader reader) const {
        switch (reader) {
        case Reader::Sound:
            return Sound();
        case Reader::Frames:
            return Video();
        default:
            return Sound() || Video();
        }
    }

    // Whether a reader of a cut file reads what the cut took.
    bool ReadsWhatWasLost(Reader reader) const {
        switch (reader) {
        case Reader::Open:
            return false;
        case Reader::Sound:
            return expected_.soundLost;
        case Reader::Frames:
            return expected_.videoLost;
        default:
            return expected_.soundLost || expected_.videoLost;
        }
    }

    std::string CountDeviation(const ReaderRun& run) const {
        if (!expected_.countsKnown) {
            return {};
        }
        // Of a whole file ours is ffmpeg's; else it is never more.
        const bool equal = expected_.held == Held::Whole;
        if (run.sampleFrames >= 0) {
            const int64_t want = expected_.ffmpeg.sampleFrames;
            if (run.sampleFrames > want + kSampleSlack ||
                (equal && run.sampleFrames < want - kSampleSlack)) {
                return "gave " + std::to_string(run.sampleFrames) + " sample frames of ffmpeg's " +
                       std::to_string(want);
            }
        }
        // The frames reader gives a few pictures of its choosing, not a count.
        if (run.pictures >= 0 && run.reader != Reader::Frames) {
            const int64_t want = expected_.ffmpeg.pictures;
            if (run.pictures > want + kPictureSlack ||
                (equal && run.pictures < want - kPictureSlack)) {
                return "gave " + std::to_string(run.pictures) + " pictures of ffmpeg's " +
                       std::to_string(want);
            }
        }
        return {};
    }

    // A run of silence in ours that ffmpeg's decode does not have about there.
    std::string SilenceDeviation(const ReaderRun& run) const {
        if (run.samples.empty() || run.rate <= 0) {
            return {};
        }
        const int64_t shortest = kShortestSilenceMicros * run.rate / 1000000;
        const auto ours = SilentRuns(run.samples, run.channels, shortest);
        if (ours.empty()) {
            return {};
        }
        const auto theirs = SilentRuns(FfmpegSamples(path_, soundStream_), run.channels, 1);
        for (const SilentRun& silence : ours) {
            int64_t covered = 0;
            for (const SilentRun& their : theirs) {
                const int64_t from = std::max(their.start, silence.start - kSampleSlack);
                const int64_t to = std::min(their.start + their.length,
                                            silence.start + silence.length + kSampleSlack);
                covered += std::max<int64_t>(0, to - from);
            }
            if (covered < silence.length - kSampleSlack) {
                return "silent for " + std::to_string(silence.length) + " sample frames at " +
                       std::to_string(silence.start) + " where ffmpeg's decode is not";
            }
        }
        return {};
    }

    // A listed case of this file and variant that no longer deviates is taken off the table.
    void CheckListedStillDeviate(bool playing) const {
        for (const auto& [key, fault] : knownFaults()) {
            const auto& [file, variant, reader] = key;
            const bool ran = playing || (reader != "player" && reader != "export");
            if (file == file_.name && variant == variant_ && ran && !fault.atTimes &&
                !deviated_.count(reader)) {
                ADD_FAILURE() << reader << " no longer deviates (listed: " << fault.happens
                              << "): take it off the known faults";
            }
        }
    }

    const RealFile& file_;
    std::string variant_;
    std::string path_;
    Expected expected_;
    int soundStream_; // the container's number of the sound the movie plays
    std::set<std::string> deviated_;
};

class RealFileCase : public ::testing::TestWithParam<FileCase> {
protected:
    void SetUp() override {
        if (realFiles().empty()) {
            const std::string message = "the media corpus is not at " ZR_MEDIA_CORPUS;
            if (const char* ci = std::getenv("CI"); ci && std::string(ci) == "true") {
                FAIL() << message;
            }
            GTEST_SKIP() << message;
        }
    }
    // The suite's rows, written into the build folder (each cut is a suite of its own, so that a
    // single processor runs each within the run's limit for one test).
    static void TearDownTestSuite() {
        std::string suite = ::testing::UnitTest::GetInstance()->current_test_suite()->name();
        std::replace(suite.begin(), suite.end(), '/', '-');
        RealFilesReport::Get().Finish(suite);
    }
    const RealFile& File() const { return realFiles()[GetParam().index]; }
    std::string Path() const { return (realFilesFolder() / "files" / File().name).string(); }

    // The container's numbers of the streams the engine plays of the whole file; -1: none.
    struct PlayedStreams {
        int sound = -1;
        int video = -1;
    };
    PlayedStreams Streams() const {
        const auto movie = media::AvMovie::OpenFile(Path());
        const media::MovieTrack* sound = movie ? movie->SoundTrack() : nullptr;
        const media::MovieTrack* video = movie ? movie->VideoTrack() : nullptr;
        return {sound ? sound->stream : -1, video ? video->stream : -1};
    }
};

class RealFiles : public RealFileCase {};

TEST_P(RealFiles, EveryReaderGivesWhatFfmpegGives) {
    const RealFile& file = File();
    Expected expected;
    expected.held = file.Whole() ? Held::Whole : Held::AtMost;
    expected.countsKnown = file.sampleFrames >= 0 && file.pictures >= 0;
    expected.ffmpeg = {std::max<int64_t>(file.sampleFrames, 0),
                       std::max<int64_t>(file.pictures, 0)};
    RealFileRunner runner(file, Variant(100), Path(), expected, Streams().sound);
    runner.Run(true);
}

INSTANTIATE_TEST_SUITE_P(Manifest, RealFiles, ::testing::ValuesIn(WholeCases()), test::CaseNamer{});

// The player and the export take a file once cut, at 90 %: they read through the same reading
// rule as the sound and frame readers, and they cost most of the runner's time.
constexpr int kPlayedCut = 90;

class RealFileCuts : public RealFileCase {
protected:
    // The sample frames a whole file's count may over-state, by the engine's allowance: frames of
    // a codec of frames (as long as the longest ffmpeg decoded), else a frame's slack.
    static int64_t OverstatedSamples(const RealFile& file, const FfmpegCounts& ffmpeg) {
        const bool blocks = file.audio.starts_with("pcm_") || file.audio.starts_with("adpcm_");
        const int64_t frames = OverstatedFrames(file);
        if (frames == 0 || blocks) {
            return kSampleSlack;
        }
        return std::max(kSampleSlack, frames * ffmpeg.longestSoundFrame);
    }
    // The ffmpeg -maps of the streams the engine plays of the whole file, else of the first of
    // their kind where ffmpeg decoded one of the whole (not an attached picture, as a movie's
    // video is none).
    static std::vector<std::string> Maps(const RealFile& file, const PlayedStreams& streams) {
        std::vector<std::string> maps;
        if (streams.sound >= 0 || file.HasSound()) {
            maps.push_back(streams.sound >= 0 ? "0:" + std::to_string(streams.sound) + "?"
                                              : std::string("0:a:0?"));
        }
        if (streams.video >= 0 || file.HasVideo()) {
            maps.push_back(streams.video >= 0 ? "0:" + std::to_string(streams.video) + "?"
                                              : std::string("0:V:0?"));
        }
        return maps;
    }
};

TEST_P(RealFileCuts, ReadersFailWhereTheFormatStatesALengthElseGiveWhatFfmpegGives) {
    const RealFile& file = File();
    const int percent = GetParam().percent;
    const std::string bytes = test::readFile(Path());
    const test::TempDir folder("real-file-cut");
    // Named as the file was: some demuxers are chosen by the name's ending.
    const std::string path = (folder.path() / file.name).string();
    const size_t kept = bytes.size() * size_t(percent) / 100;
    ASSERT_TRUE(test::writeFile(path, bytes.substr(0, kept)));

    const PlayedStreams streams = Streams();
    Expected expected;
    expected.ffmpeg = FfmpegDecodes(path, Maps(file, streams));
    // Where ffmpeg broke off, what it gave is not what the bytes hold.
    expected.countsKnown = expected.ffmpeg.finished;
    // What the cut took, past a frame of sound, or past what writers over-state of a sample
    // count (a cut that loses no more reads whole: the engine cannot tell it from a whole file).
    expected.soundLost =
        expected.ffmpeg.sampleFrames < file.sampleFrames - OverstatedSamples(file, expected.ffmpeg);
    expected.videoLost = expected.ffmpeg.pictures < file.pictures;
    const bool lost = expected.soundLost || expected.videoLost;
    if (!file.Whole()) {
        expected.held = Held::AtMost;
    } else if (StatesLength(file, bytes)) {
        // A cut that takes less than a frame, bytes no decoder counts, or no more bytes than
        // writers over-state a size by, may be told or not.
        const bool fewBytes = bytes.size() - kept <= size_t(media::kWriterOverstatement.bytes);
        expected.held = lost && !fewBytes ? Held::Cut : Held::AtMost;
        if (expected.held == Held::Cut && expected.videoLost) {
            const auto whole = media::AvMovie::OpenFile(Path());
            ASSERT_TRUE(whole) << "the whole file does not open";
            expected.wholeMicros = whole->DurationMicros();
        }
    } else if (expected.ffmpeg.Decoded()) {
        expected.held = Held::Whole;
    } else {
        // Cut where ffmpeg decodes nothing of it (inside a tag, the stream's one frame, before
        // its first picture's end): refusing it is no fault.
        expected.held = Held::AtMost;
    }
    RealFileRunner runner(file, Variant(percent), path, expected, streams.sound);
    runner.Run(percent == kPlayedCut);
}

INSTANTIATE_TEST_SUITE_P(Cut50, RealFileCuts, ::testing::ValuesIn(CutCases(50)), test::CaseNamer{});
INSTANTIATE_TEST_SUITE_P(Cut90, RealFileCuts, ::testing::ValuesIn(CutCases(90)), test::CaseNamer{});
INSTANTIATE_TEST_SUITE_P(Cut99, RealFileCuts, ::testing::ValuesIn(CutCases(99)), test::CaseNamer{});

} // namespace
} // namespace zr::media_test
