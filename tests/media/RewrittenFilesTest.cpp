// Movie and sound files written over in place while they are open, by another of the same layout
// (an editor's export that truncates the file and writes it again, a WAV of the same format): no
// reader (the still reader, the sound read, the player, the export, the measuring as the file
// opens) hands out what the file holds now, and none answers that it read on. A file cut and then
// written back holds what it held: a reader that met the cut cannot read on, one that did not
// reads it whole. A sound read that failed stays failed until it reads from an earlier point.

#include "MovieFiles.h"
#include "TakingDevice.h"

#include "platform/media/AvMovie.h"
#include "platform/media/MovieExport.h"
#include "platform/media/Movies.h"
#include "tests/support/CaseName.h"
#include "tests/support/FailingReads.h"
#include "tests/support/MediaTools.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace zr::media_test {
namespace {

namespace fs = std::filesystem;
namespace media = zr::media;
using media::ExportStatus;

constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr int kPictureRate = 25;
constexpr int kSoundRate = 48000;
constexpr size_t kFrameBytes = size_t(kWidth) * kHeight * 3;
// More than any of the files holds.
constexpr int64_t kAll = int64_t(kSoundRate) * 10;
// What a reader begun before the change has read.
constexpr int64_t kBegun = 1000;

// A kind of file. Its two files, A and B, have the same layout (codecs, sizes, rates and length)
// and other content: other pictures and another tone.
struct Kind {
    const char* extension;
    std::vector<std::string> codecs;
    bool video;
};

void PrintTo(const Kind& kind, std::ostream* out) {
    *out << kind.extension;
}

const Kind kKinds[] = {
    {"wav", {"-c:a", "pcm_s16le"}, false},
    {"mp3", {"-c:a", "libmp3lame", "-b:a", "320k"}, false},
    {"mp4",
     {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac"},
     true},
    {"ts", {"-c:v", "mpeg2video", "-q:v", "2", "-c:a", "mp2", "-b:a", "192k"}, true},
    {"mkv", {"-c:v", "mjpeg", "-q:v", "2", "-c:a", "pcm_s16le"}, true},
    {"webm",
     {"-c:v", "libvpx", "-deadline", "realtime", "-b:v", "800k", "-c:a", "libvorbis"},
     true},
    // Packets as small as a DVD's are for its larger pictures: each picture has its time stamp.
    {"vob",
     {"-c:v", "mpeg2video", "-q:v", "2", "-c:a", "mp2", "-b:a", "192k", "-packetsize", "256", "-f",
      "vob"},
     true},
};

// What ffmpeg decodes from a file: its pictures as RGB, its sound as mono samples.
struct Decoded {
    std::string bytes; // the file's own
    std::vector<std::string> pictures;
    std::vector<int16_t> sound;
};

// Made once per build folder for every program and pass.
Decoded Make(const Kind& kind, bool b) {
    const std::string pictures =
        std::string("nullsrc=s=64x48:r=25:d=4,format=rgb24,geq=") +
        (b ? "r='mod(Y*4+N*20,256)':g='mod(X*4+N*60,256)':b='mod(128+N*70,256)'"
           : "r='mod(X*4+N*50,256)':g='mod(Y*4+N*30,256)':b='mod(N*70,256)'");
    const std::string tone =
        std::string("sine=sample_rate=48000:duration=4:frequency=") + (b ? "1000" : "440");
    std::vector<std::string> arguments;
    if (kind.video) {
        arguments = {"-f", "lavfi", "-i", pictures};
    }
    arguments.insert(arguments.end(), {"-f", "lavfi", "-i", tone});
    arguments.insert(arguments.end(), kind.codecs.begin(), kind.codecs.end());
    const std::string path =
        MadeOnceFile(std::string("rewritten-") + (b ? "b." : "a.") + kind.extension, arguments,
                     "RewrittenFilesTest.cpp", [&arguments](const std::string& file) {
                         std::vector<std::string> all = arguments;
                         all.push_back(file);
                         return test::runFfmpeg(all);
                     });
    Decoded decoded;
    if (path.empty()) {
        return decoded;
    }
    decoded.bytes = test::readFile(path);
    if (kind.video) {
        const std::string rgb =
            test::ffmpegOutput({"-i", path, "-an", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
        for (size_t at = 0; at + kFrameBytes <= rgb.size(); at += kFrameBytes) {
            decoded.pictures.push_back(rgb.substr(at, kFrameBytes));
        }
    }
    const std::string sound =
        test::ffmpegOutput({"-i", path, "-vn", "-f", "s16le", "-ac", "1", "-"});
    decoded.sound.resize(sound.size() / 2);
    std::memcpy(decoded.sound.data(), sound.data(), decoded.sound.size() * 2);
    return decoded;
}

// The mean distance of `samples`, from sample frame `first` on, to those of `sound` there.
double SoundDistance(const std::vector<int16_t>& samples, int64_t first,
                     const std::vector<int16_t>& sound) {
    double sum = 0;
    size_t count = 0;
    for (size_t i = 0; i < samples.size() && size_t(first) + i < sound.size(); ++i) {
        sum += std::abs(int(samples[i]) - int(sound[size_t(first) + i]));
        ++count;
    }
    return count ? sum / double(count) : 0;
}

// The movie's file as a test puts it in place: A's bytes, written an hour ago, so that a write
// since moves its time whatever the file system's clock tick.
void PutInPlace(const std::string& path, const std::string& bytes) {
    ASSERT_TRUE(test::writeFile(path, bytes));
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
}

// The middle of a picture's time.
int64_t PictureMicros(size_t picture) {
    return int64_t(picture) * 1000000 / kPictureRate + 500000 / kPictureRate;
}

// How the file changes once it is open: written over by B, or cut to half and written back.
enum class Change { Rewritten, CutThenRestored };

struct ChangeCase {
    Kind kind;
    Change change;
};

void PrintTo(const ChangeCase& c, std::ostream* out) {
    *out << c.kind.extension << (c.change == Change::Rewritten ? " rewritten" : " cut, restored");
}

std::vector<ChangeCase> ChangeCases() {
    std::vector<ChangeCase> cases;
    for (const Kind& kind : kKinds) {
        for (const Change change : {Change::Rewritten, Change::CutThenRestored}) {
            cases.push_back({kind, change});
        }
    }
    return cases;
}

class FileChanged : public TakingDeviceTest {
protected:
    void MakeFiles(const Kind& kind) {
        a = Make(kind, false);
        b = Make(kind, true);
        ASSERT_FALSE(a.sound.empty());
        ASSERT_EQ(kind.video, !a.pictures.empty());
        path = (folder.path() / (std::string("movie.") + kind.extension)).string();
        PutInPlace(path, a.bytes);
    }

    // The samples a sound read gave from `first` on are A's, not B's.
    void ExpectSoundOfA(const std::vector<int16_t>& samples, int64_t first) {
        EXPECT_LE(SoundDistance(samples, first, a.sound), SoundDistance(samples, first, b.sound))
            << samples.size() << " samples from " << first;
    }

    // Every picture the still reader gives is A's, not B's; the last one, read from what the file
    // holds now, it does not give.
    void ExpectPicturesOfA(media::AvMovie& movie) {
        media::StillImage image;
        for (size_t i = 0; i < a.pictures.size(); ++i) {
            if (!movie.FrameAt(PictureMicros(i), &image)) {
                continue;
            }
            ASSERT_EQ(kWidth, image.width);
            ASSERT_EQ(kHeight, image.height);
            const std::string got(reinterpret_cast<const char*>(image.pixels.get()), kFrameBytes);
            EXPECT_LT(test::meanDifference(got, a.pictures[i]),
                      test::meanDifference(got, b.pictures[i]))
                << "picture " << i;
        }
        EXPECT_FALSE(movie.FrameAt(PictureMicros(a.pictures.size() - 1), &image));
    }

    // A sound read from its start fails without a sample: the file is no longer the one opened.
    void ExpectNoSound(media::AvMovie& movie) {
        std::vector<int16_t> samples;
        EXPECT_FALSE(movie.ReadSound(0, kAll, 0, 1, &samples));
        EXPECT_TRUE(samples.empty()) << samples.size();
    }

    // Exports the file as A, `change` made at the first progress report: it ends as `want`
    // says, leaving a file only when it is done.
    void ExpectExport(const std::function<void()>& change, ExportStatus want) {
        PutInPlace(path, a.bytes);
        const fs::path out = folder.path() / "export.mov";
        media::MovieExportOptions options;
        options.soundChannels = 1;
        bool changed = false;
        const auto status = media::ExportMovie(path, out.string(), options, false, [&](double) {
            if (!std::exchange(changed, true)) {
                change();
            }
            return true;
        });
        EXPECT_TRUE(changed);
        EXPECT_EQ(want, status);
        EXPECT_EQ(want == ExportStatus::Done, fs::exists(out));
    }

    // A movie that read nothing while the file was cut reads A whole: every picture, all the
    // sound, and it plays to its end.
    void ExpectWholeA(media::AvMovie& movie, media::Movie& played) {
        std::vector<int16_t> samples;
        EXPECT_TRUE(movie.ReadSound(0, kAll, 0, 1, &samples));
        EXPECT_EQ(a.sound.size(), samples.size());
        ExpectSoundOfA(samples, 0);
        media::StillImage image;
        for (size_t i = 0; i < a.pictures.size(); ++i) {
            EXPECT_TRUE(movie.FrameAt(PictureMicros(i), &image)) << "picture " << i;
        }
        EXPECT_TRUE(PlayToEnd(played));
        EXPECT_EQ(media::MovieStop::None, played.playStop);
        EXPECT_NEAR(double(a.sound.size()), double(device.Frames()), kSoundRate * 0.002);
    }

    test::TempDir folder{"rewritten-files"};
    Decoded a;
    Decoded b;
    std::string path;
};

class ChangedOnceOpen : public FileChanged, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangedOnceOpen, NoReaderHandsOutWhatTheFileHoldsNow) {
    const ChangeCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(MakeFiles(c.kind));
    const auto changeFile = [&](const std::function<void()>& whileCut) {
        if (c.change == Change::Rewritten) {
            ASSERT_TRUE(test::writeFile(path, b.bytes));
            return;
        }
        fs::resize_file(path, a.bytes.size() / 2);
        whileCut();
        ASSERT_TRUE(test::writeFile(path, a.bytes));
    };

    // One movie read before the change and on after it, one first read after it, one played.
    auto begun = media::NewMovieFromFile(path);
    auto fresh = media::NewMovieFromFile(path);
    auto played = media::NewMovieFromFile(path);
    ASSERT_TRUE(begun && begun->av && fresh && fresh->av && played && played->av);
    media::StillImage image;
    EXPECT_EQ(c.kind.video, begun->av->FrameAt(PictureMicros(0), &image));
    std::vector<int16_t> samples;
    ASSERT_TRUE(begun->av->ReadSound(0, kBegun, 0, 1, &samples));
    ExpectSoundOfA(samples, 0);

    int64_t stopped = kBegun;
    changeFile([&] {
        EXPECT_FALSE(begun->av->ReadSound(kBegun, kAll, 0, 1, &samples));
        ExpectSoundOfA(samples, kBegun);
        stopped += int64_t(samples.size());
    });
    // Read on from where it stopped: what it held of A it may give, but it cannot read on.
    EXPECT_FALSE(begun->av->ReadSound(stopped, kAll, 0, 1, &samples));
    ExpectSoundOfA(samples, stopped);
    if (c.change == Change::CutThenRestored) {
        EXPECT_TRUE(samples.empty()) << samples.size();
    }
    ExpectNoSound(*begun->av);
    if (c.kind.video) {
        ExpectPicturesOfA(*begun->av);
    }
    if (c.change == Change::CutThenRestored) {
        ExpectWholeA(*fresh->av, *played);
        begun.reset();
        fresh.reset();
        played.reset();
        ExpectExport([&] { changeFile([] {}); }, ExportStatus::Done);
        return;
    }
    ExpectNoSound(*fresh->av);
    if (c.kind.video) {
        ExpectPicturesOfA(*fresh->av);
    }
    EXPECT_TRUE(PlayToEnd(*played));
    EXPECT_EQ(media::MovieStop::FileUnreadable, played->playStop);
    EXPECT_EQ(0, device.Frames());
    begun.reset();
    fresh.reset();
    played.reset();

    ExpectExport([&] { changeFile([] {}); }, ExportStatus::ReadFailed);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ChangedOnceOpen, ::testing::ValuesIn(ChangeCases()),
                         test::CaseNamer{});

class ChangedWhileOpening : public FileChanged, public ::testing::WithParamInterface<Kind> {};

// Written over by B when the opening's reads (the probing, the measuring of lengths) first reach a
// share of the file: a movie or export that was opening then is refused; one that opened before
// the change reached that far gives no sound or picture of B.
TEST_P(ChangedWhileOpening, TheOpeningIsRefused) {
    ASSERT_NO_FATAL_FAILURE(MakeFiles(GetParam()));
    int duringOpen = 0;
    for (const int percent : {10, 50, 90, 99}) {
        SCOPED_TRACE(std::to_string(percent) + "%");
        PutInPlace(path, a.bytes);
        std::optional<test::ChangeOnRead> change;
        const auto arm = [&] {
            change.emplace(path, int64_t(a.bytes.size()) * percent / 100,
                           [&] { ASSERT_TRUE(test::writeFile(path, b.bytes)); });
        };
        arm();
        auto movie = media::AvMovie::OpenFile(path);
        if (test::ChangeOnRead::Made()) {
            ++duringOpen;
            EXPECT_FALSE(movie);
        } else {
            ASSERT_TRUE(movie);
            std::vector<int16_t> samples;
            const bool whole = movie->ReadSound(0, kAll, 0, 1, &samples);
            ExpectSoundOfA(samples, 0);
            EXPECT_NE(whole, test::ChangeOnRead::Made());
        }
        change.reset();
        movie.reset();

        PutInPlace(path, a.bytes);
        arm();
        const fs::path out = folder.path() / "export.mov";
        const auto status =
            media::ExportMovie(path, out.string(), media::MovieExportOptions{}, false, nullptr);
        EXPECT_EQ(test::ChangeOnRead::Made(), status != ExportStatus::Done);
        EXPECT_EQ(status == ExportStatus::Done, fs::exists(out));
        fs::remove(out);
    }
    EXPECT_GT(duringOpen, 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ChangedWhileOpening, ::testing::ValuesIn(kKinds),
                         test::CaseNamer{});

class ReadFailedOnce : public FileChanged, public ::testing::WithParamInterface<Kind> {};

// Reads fail from three quarters of the file while a sound read is on its way, then read again
// (a disk that recovers; the file itself is as it was): the sound read stays failed from where it
// stopped, and reads the whole sound again from its start.
TEST_P(ReadFailedOnce, TheSoundReadStaysFailedUntilItReadsFromEarlier) {
    ASSERT_NO_FATAL_FAILURE(MakeFiles(GetParam()));
    auto movie = media::AvMovie::OpenFile(path);
    ASSERT_TRUE(movie);
    std::vector<int16_t> samples;
    ASSERT_TRUE(movie->ReadSound(0, kBegun, 0, 1, &samples));
    int64_t stopped = kBegun;
    {
        const test::FailingReads failing(path, int64_t(a.bytes.size()) * 3 / 4);
        EXPECT_FALSE(movie->ReadSound(kBegun, kAll, 0, 1, &samples));
        ExpectSoundOfA(samples, kBegun);
        stopped += int64_t(samples.size());
        EXPECT_LT(stopped, int64_t(a.sound.size()));
        EXPECT_GT(test::FailingReads::Failures(), 0);
    }
    EXPECT_FALSE(movie->ReadSound(stopped, kAll, 0, 1, &samples));
    EXPECT_TRUE(samples.empty()) << samples.size();
    EXPECT_FALSE(movie->ReadSound(stopped + 100, kAll, 0, 1, &samples));
    EXPECT_TRUE(samples.empty()) << samples.size();

    EXPECT_TRUE(movie->ReadSound(stopped - 1, kAll, 0, 1, &samples));
    EXPECT_EQ(int64_t(a.sound.size()) - stopped + 1, int64_t(samples.size()));
    ExpectSoundOfA(samples, stopped - 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ReadFailedOnce, ::testing::ValuesIn(kKinds), test::CaseNamer{});

// The cases print as what they are, not as their bytes.
TEST(ChangedFileCases, PrintAsWhatTheyAre) {
    EXPECT_EQ("wav rewritten", ::testing::PrintToString(ChangeCases().front()));
    EXPECT_EQ("vob cut, restored", ::testing::PrintToString(ChangeCases().back()));
}

} // namespace
} // namespace zr::media_test
