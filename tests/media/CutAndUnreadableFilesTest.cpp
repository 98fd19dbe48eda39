// Movie and sound files of each container kind whose reads fail with EIO from a chosen byte (an
// interposed read(2)) or that are cut short before or while they are open: every reader (the
// still reader's pictures, ReadSound, playing to the end, the export) gives exactly what ffmpeg
// decodes from the file or fails, and no export writes a picture past what it read. A length a
// header states is no content, and an export that wrote nothing fails.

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

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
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
constexpr int kRate = 25;
constexpr int kSeconds = 3;
constexpr size_t kFrameBytes = size_t(kWidth) * kHeight * 3;

// Three seconds of pictures each far from the one before (every channel moves each frame), and a
// tone where the container has sound.
struct Container {
    const char* name;
    std::vector<std::string> codecs; // after the inputs
    bool sound;
};

const Container kContainers[] = {
    {"movie.mp4",
     {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "alac", "-movflags",
      "+faststart"},
     true},
    {"movie.mkv", {"-c:v", "mjpeg", "-q:v", "2", "-c:a", "pcm_s16le"}, true},
    {"movie.avi", {"-c:v", "mjpeg", "-q:v", "2", "-c:a", "pcm_s16le"}, true},
    {"movie.webm", {"-c:v", "libvpx", "-deadline", "realtime", "-b:v", "400k"}, false},
    {"movie.ts", {"-c:v", "mpeg2video", "-q:v", "2", "-c:a", "mp2"}, true},
    {"sound.ogg", {"-vn", "-c:a", "libvorbis"}, true},
    {"movie.ivf", {"-c:v", "libvpx", "-deadline", "realtime", "-b:v", "400k"}, false},
    {"movie.hevc",
     {"-c:v", "libx265", "-pix_fmt", "yuv420p", "-x265-params", "log-level=error", "-f", "hevc"},
     false},
    {"movie.gif", {"-c:v", "gif"}, false},
};

// Made once per build folder for every program and pass.
std::string Made(const Container& c) {
    const std::string pictures = "nullsrc=s=64x48:r=25:d=3,format=rgb24,geq=r='mod(X*4+N*50,256)':"
                                 "g='mod(Y*4+N*30,256)':b='mod(N*70,256)'";
    std::vector<std::string> arguments = {"-f", "lavfi", "-i", pictures};
    if (c.sound) {
        arguments.insert(arguments.end(),
                         {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=16000:duration=3"});
    }
    arguments.insert(arguments.end(), c.codecs.begin(), c.codecs.end());
    return MadeOnceFile(std::string("cut-") + c.name, arguments, "CutAndUnreadableFilesTest.cpp",
                        [&arguments](const std::string& path) {
                            std::vector<std::string> all = arguments;
                            all.push_back(path);
                            return test::runFfmpeg(all);
                        });
}

// What ffmpeg decodes from a file: its pictures as RGB at their own size, and its sound's
// sample frames at its own rate and channel count.
struct Decoded {
    std::vector<std::string> pictures;
    int64_t soundFrames = 0;
};

Decoded Decode(const std::string& path, bool sound) {
    Decoded decoded;
    const std::string rgb = test::ffmpegOutput(
        {"-i", path, "-an", "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", "64x48", "-"});
    for (size_t at = 0; at + kFrameBytes <= rgb.size(); at += kFrameBytes) {
        decoded.pictures.push_back(rgb.substr(at, kFrameBytes));
    }
    if (sound) {
        decoded.soundFrames =
            int64_t(
                test::ffmpegOutput({"-i", path, "-vn", "-f", "s16le", "-ac", "1", "-"}).size()) /
            2;
    }
    return decoded;
}

// The middle of the picture's time.
int64_t PictureMicros(size_t picture) {
    return int64_t(picture) * 1000000 / kRate + 500000 / kRate;
}

// Reads failing from 40% or 75% of the file once it is open, the file cut to half once it is open
// or before.
enum class Fault { FailFrom40, FailFrom75, CutWhileOpen, CutBeforeOpen };

struct FaultCase {
    Container container;
    Fault fault;
};

std::string FaultName(Fault fault) {
    switch (fault) {
    case Fault::FailFrom40:
        return "FailFrom40";
    case Fault::FailFrom75:
        return "FailFrom75";
    case Fault::CutWhileOpen:
        return "CutWhileOpen";
    case Fault::CutBeforeOpen:
        return "CutBeforeOpen";
    }
    return {};
}

void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << c.container.name << ' ' << FaultName(c.fault);
}

std::vector<FaultCase> FaultCases() {
    std::vector<FaultCase> cases;
    for (const Container& c : kContainers) {
        for (const Fault fault :
             {Fault::FailFrom40, Fault::FailFrom75, Fault::CutWhileOpen, Fault::CutBeforeOpen}) {
            cases.push_back({c, fault});
        }
    }
    return cases;
}

// Every reader of a movie file, each checked against what ffmpeg decodes from the file as it
// was opened.
class EveryReader : public TakingDeviceTest {
protected:
    // The still reader: each picture it gives at a picture's time is ffmpeg's picture there.
    // Past a picture it cannot give it gives none, not the last one it read.
    // How many pictures it gave.
    size_t CheckPictures(media::AvMovie& av, const Decoded& want) {
        media::StillImage image;
        size_t given = 0;
        for (size_t i = 0; i < want.pictures.size(); ++i) {
            if (!av.FrameAt(PictureMicros(i), &image)) {
                continue;
            }
            ++given;
            if (image.width != kWidth || image.height != kHeight) {
                ADD_FAILURE() << "picture " << i << " is " << image.width << "x" << image.height;
                continue;
            }
            const std::string got(reinterpret_cast<const char*>(image.pixels.get()), kFrameBytes);
            EXPECT_LE(test::meanDifference(got, want.pictures[i]), 4) << "picture " << i;
        }
        std::vector<uint8_t> argb(kFrameBytes / 3 * 4);
        const size_t last = want.pictures.size() - 1;
        if (av.DrawArgbAt(PictureMicros(last), argb.data(), kWidth * 4, kWidth, kHeight)) {
            std::string rgb;
            for (size_t at = 0; at < argb.size(); at += 4) {
                rgb.append(reinterpret_cast<const char*>(&argb[at + 1]), 3);
            }
            EXPECT_LE(test::meanDifference(rgb, want.pictures[last]), 4) << "drawn";
        }
        return given;
    }

    // Whether ReadSound from sample frame `first` on was ok.
    bool CheckSound(media::AvMovie& av, const Decoded& want, int64_t first = 0) {
        std::vector<int16_t> samples;
        if (!av.ReadSound(first, 16000 * 5, 0, 1, &samples)) {
            return false;
        }
        EXPECT_EQ(want.soundFrames - first, int64_t(samples.size())) << "ReadSound";
        return true;
    }

    // Played to its end: stopped because the file could not be read on, or all of its sound
    // played. Why it stopped.
    media::MovieStop CheckPlaying(media::Movie& movie, const Decoded& want, bool sound) {
        EXPECT_TRUE(PlayToEnd(movie));
        if (movie.playStop == media::MovieStop::FileUnreadable) {
            return movie.playStop;
        }
        EXPECT_EQ(media::MovieStop::None, movie.playStop);
        if (sound) {
            EXPECT_EQ(want.soundFrames, device.Frames()) << "played";
        }
        return movie.playStop;
    }

    // Exported: failed without leaving a file, or holds exactly ffmpeg's pictures and sound.
    // `strike` makes the fault once the export has opened the source.
    ExportStatus CheckExport(const std::string& path, const Decoded& want, bool sound,
                             const std::function<void()>& strike) {
        const fs::path out = folder.path() / "export.mov";
        const auto status = ExportWithStrike(path, out.string(), strike);
        if (status != ExportStatus::Done) {
            EXPECT_FALSE(fs::exists(out));
            return status;
        }
        const Decoded exported = Decode(out.string(), sound);
        EXPECT_EQ(want.pictures.size(), exported.pictures.size()) << "exported pictures";
        if (sound) {
            EXPECT_EQ(want.soundFrames, exported.soundFrames) << "exported sound";
        }
        return status;
    }

    test::TempDir folder{"cut-files"};
};

class CutAndUnreadableFiles : public EveryReader,
                              public ::testing::WithParamInterface<FaultCase> {};

TEST_P(CutAndUnreadableFiles, EveryReaderGivesWhatIsThereOrFails) {
    const FaultCase& c = GetParam();
    const bool sound = c.container.sound;
    const std::string intact = Made(c.container);
    const std::string path = (folder.path() / c.container.name).string();
    fs::copy_file(intact, path);
    const int64_t size = int64_t(fs::file_size(path));
    if (c.fault == Fault::CutBeforeOpen) {
        fs::resize_file(path, size_t(size / 2));
    }
    // A file cut before it is opened is that file; the others are the file as it was opened.
    const Decoded want = Decode(path, sound);
    const bool video = std::string(c.container.name).starts_with("movie");
    ASSERT_TRUE(c.fault == Fault::CutBeforeOpen ||
                (video ? !want.pictures.empty() : want.soundFrames > 0));
    std::optional<test::FailingReads> failing;
    const auto strike = [&] {
        if (c.fault == Fault::CutWhileOpen) {
            fs::resize_file(path, size_t(size / 2));
        } else if (c.fault != Fault::CutBeforeOpen) {
            failing.emplace(path, size * (c.fault == Fault::FailFrom40 ? 40 : 75) / 100);
        }
    };

    // Two openings: the still reader's and the player's.
    auto still = media::NewMovieFromFile(path);
    auto played = media::NewMovieFromFile(path);
    strike();
    if (still && still->av) {
        if (!want.pictures.empty() && still->av->VideoTrack()) {
            CheckPictures(*still->av, want);
        }
        if (sound) {
            CheckSound(*still->av, want);
        }
    }
    if (played && played->av) {
        CheckPlaying(*played, want, sound);
    }
    still.reset();
    played.reset();

    failing.reset();
    if (c.fault == Fault::CutWhileOpen) {
        fs::copy_file(intact, path, fs::copy_options::overwrite_existing);
    }
    const ExportStatus status = CheckExport(path, want, sound, strike);
    // A file whose index lists what was cut is cut: its export fails as unreadable. (An IVF's
    // frame count is no length: writers leave any number there.)
    const std::string name = c.container.name;
    if (c.fault == Fault::CutBeforeOpen && name.ends_with(".mp4")) {
        EXPECT_EQ(ExportStatus::ReadFailed, status);
        EXPECT_STREQ("index past the end", media::LastMovieReadingEnd());
    }
}

INSTANTIATE_TEST_SUITE_P(Containers, CutAndUnreadableFiles, ::testing::ValuesIn(FaultCases()),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                             return test::CaseName(info.index,
                                                   std::string(info.param.container.name) + "_" +
                                                       FaultName(info.param.fault));
                         });

// Files cut in place once they are open, at several points, and one left whole: the readers that
// read before the cut and go on after it, and those that open the file again after it (the sound
// read, the player's streams, the export), each give what ffmpeg decodes from the file as it was
// opened, or fail. None crashes on a file that holds fewer streams than it did, and none answers
// with a picture or sound that is not there (a transport stream's cut last packet, a sound file
// cut inside its first frames).
const Container kCutInPlace[] = {
    {"inplace.ts", {"-c:v", "mpeg2video", "-q:v", "2", "-c:a", "mp2"}, true},
    // Packets as small as a DVD's are for its larger pictures: each picture has its time stamp.
    {"inplace.mpg",
     {"-c:v", "mpeg2video", "-q:v", "2", "-c:a", "mp2", "-packetsize", "256", "-f", "vob"},
     true},
    // The header ('moov') after the media.
    {"inplace.mp4",
     {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "alac"},
     true},
    {"inplace.webm",
     {"-c:v", "libvpx", "-deadline", "realtime", "-b:v", "400k", "-c:a", "libvorbis"},
     true},
    {"inplace.flac", {"-vn", "-c:a", "flac"}, true},
    {"inplace.wav", {"-vn", "-c:a", "pcm_s16le"}, true},
};

// Where the file is cut: to 512 bytes, inside its first packet (just past its header), or to a
// share of it; or it is left whole.
enum class CutAt { Bytes512, FirstPacket, Percent, Whole };

struct InPlaceCase {
    Container container;
    CutAt at;
    int percent = 0; // of the file left
};

void PrintTo(const InPlaceCase& c, std::ostream* out) {
    *out << c.container.name << ' ';
    switch (c.at) {
    case CutAt::Bytes512:
        *out << "cut to 512 bytes";
        break;
    case CutAt::FirstPacket:
        *out << "cut in its first packet";
        break;
    case CutAt::Percent:
        *out << "cut to " << c.percent << "%";
        break;
    case CutAt::Whole:
        *out << "whole";
        break;
    }
}

std::vector<InPlaceCase> InPlaceCases() {
    std::vector<InPlaceCase> cases;
    for (const Container& c : kCutInPlace) {
        cases.push_back({c, CutAt::Bytes512});
        cases.push_back({c, CutAt::FirstPacket});
        for (const int percent : {5, 10, 20, 25, 30, 50, 70, 95}) {
            cases.push_back({c, CutAt::Percent, percent});
        }
        cases.push_back({c, CutAt::Whole});
    }
    return cases;
}

// The bytes left of the file at `path`, of `size` bytes, cut as the case says.
int64_t BytesLeft(const InPlaceCase& c, const std::string& path, int64_t size) {
    switch (c.at) {
    case CutAt::Bytes512:
        return 512;
    case CutAt::FirstPacket: {
        const auto first = test::probeEntries(
            test::ffprobeOutput({"-of", "default=nw=1", "-read_intervals", "%+#1", "-show_entries",
                                 "packet=pos,size", path}));
        EXPECT_TRUE(first.count("pos") && first.count("size"));
        return first.count("pos") && first.count("size")
                   ? std::stoll(first.at("pos")) + std::stoll(first.at("size")) / 2
                   : size;
    }
    case CutAt::Percent:
        return size * c.percent / 100;
    case CutAt::Whole:
        break;
    }
    return size;
}

class CutInPlace : public EveryReader, public ::testing::WithParamInterface<InPlaceCase> {};

TEST_P(CutInPlace, EveryReaderGivesTheFileAsOpenedOrFails) {
    const InPlaceCase& c = GetParam();
    const std::string intact = Made(c.container);
    const std::string path = (folder.path() / c.container.name).string();
    fs::copy_file(intact, path);
    const int64_t size = int64_t(fs::file_size(path));
    const int64_t left = BytesLeft(c, path, size);
    const bool whole = c.at == CutAt::Whole;
    ASSERT_TRUE(whole || left < size);
    const Decoded want = Decode(path, true);
    ASSERT_GT(want.soundFrames, 0);
    const bool video = !want.pictures.empty();
    ASSERT_EQ(video, std::string(c.container.name).find(".flac") == std::string::npos &&
                         std::string(c.container.name).find(".wav") == std::string::npos);
    // A file left whole is not written at all: a truncation to its own size moves its time, as
    // any write over it in place does, and it would no longer be the file opened.
    const auto strike = [&] {
        if (!whole) {
            fs::resize_file(path, size_t(left));
        }
    };

    // One movie read before the cut and on after it, one first read after it, one played.
    auto begun = media::NewMovieFromFile(path);
    auto fresh = media::NewMovieFromFile(path);
    auto played = media::NewMovieFromFile(path);
    ASSERT_TRUE(begun && begun->av && fresh && fresh->av && played && played->av);
    constexpr int64_t kBegun = 1000;
    std::vector<int16_t> samples;
    media::StillImage image;
    const bool firstPicture = video && begun->av->FrameAt(PictureMicros(0), &image);
    EXPECT_EQ(video, firstPicture);
    EXPECT_TRUE(begun->av->ReadSound(0, kBegun, 0, 1, &samples));
    strike();

    const bool freshSound = CheckSound(*fresh->av, want);
    const size_t freshPictures = video ? CheckPictures(*fresh->av, want) : 0;
    const bool begunSound = CheckSound(*begun->av, want, kBegun);
    const size_t begunPictures = video ? CheckPictures(*begun->av, want) : 0;
    const media::MovieStop stop = CheckPlaying(*played, want, true);
    begun.reset();
    fresh.reset();
    played.reset();

    fs::copy_file(intact, path, fs::copy_options::overwrite_existing);
    const ExportStatus status = CheckExport(path, want, true, strike);
    if (whole) {
        EXPECT_TRUE(freshSound && begunSound);
        EXPECT_EQ(want.pictures.size(), freshPictures);
        EXPECT_EQ(want.pictures.size(), begunPictures);
        EXPECT_EQ(media::MovieStop::None, stop);
        EXPECT_EQ(ExportStatus::Done, status);
    }
}

INSTANTIATE_TEST_SUITE_P(AfterOpen, CutInPlace, ::testing::ValuesIn(InPlaceCases()),
                         test::CaseNamer{});

// Small files (a transport stream of a few pictures, sound files) cut once open at every few
// bytes: the still reader and the sound read each give what ffmpeg decodes from the file as it
// was opened, or fail. A demuxer that makes a last packet of what is left without a word, or a
// decoder that cannot decode it, gives no picture or sound that is not there.
TEST_F(EveryReader, EveryCutOfASmallFileIsSeen) {
    const std::string pictures = "nullsrc=s=64x48:r=25:d=0.24,format=rgb24,geq="
                                 "r='mod(X*4+N*50,256)':g='mod(Y*4+N*30,256)':b='mod(N*70,256)'";
    const std::string tone = "sine=frequency=440:sample_rate=8000:duration=0.5";
    const struct {
        const char* name;
        std::vector<std::string> arguments;
    } kSmall[] = {
        {"small.ts",
         {"-f", "lavfi", "-i", pictures, "-f", "lavfi", "-i", tone, "-c:v", "mpeg2video", "-q:v",
          "4", "-c:a", "mp2"}},
        {"small.flac", {"-f", "lavfi", "-i", tone, "-c:a", "flac"}},
        {"small.webm", {"-f", "lavfi", "-i", tone, "-c:a", "libvorbis"}},
    };
    constexpr int64_t kStep = 61;
    for (const auto& small : kSmall) {
        SCOPED_TRACE(small.name);
        const std::string intact = (folder.path() / small.name).string();
        std::vector<std::string> arguments = small.arguments;
        arguments.push_back(intact);
        ASSERT_TRUE(test::runFfmpeg(arguments));
        const Decoded want = Decode(intact, true);
        const int64_t size = int64_t(fs::file_size(intact));
        const std::string path =
            (folder.path() / "cut").replace_extension(fs::path(small.name).extension()).string();
        for (int64_t left = 0; left < size; left += kStep) {
            SCOPED_TRACE("cut to " + std::to_string(left) + " of " + std::to_string(size));
            fs::copy_file(intact, path, fs::copy_options::overwrite_existing);
            auto movie = media::AvMovie::OpenFile(path);
            ASSERT_TRUE(movie);
            fs::resize_file(path, size_t(left));
            if (!want.pictures.empty()) {
                CheckPictures(*movie, want);
            }
            CheckSound(*movie, want);
        }
    }
}

// The cases print as what they are, not as their bytes.
TEST(CutFileCases, PrintAsWhatTheyAre) {
    EXPECT_EQ("movie.mp4 FailFrom40", ::testing::PrintToString(FaultCases().front()));
    EXPECT_EQ("inplace.ts cut to 512 bytes", ::testing::PrintToString(InPlaceCases().front()));
    EXPECT_EQ("inplace.wav whole", ::testing::PrintToString(InPlaceCases().back()));
}

class LengthsAndEmptyExports : public ::testing::Test {
protected:
    test::TempDir folder{"stated-lengths"};
};

void PutLittle32(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + size_t(i)] = char(uint8_t(value >> (8 * i)));
    }
}

// An IVF whose header states a frame count of billions (and so a length of years) exports the
// pictures it holds, and no more; it never fills the stated length with the last one.
TEST_F(LengthsAndEmptyExports, AHeaderLengthIsNoContent) {
    const Container ivf = kContainers[6];
    ASSERT_STREQ("movie.ivf", ivf.name);
    std::string bytes = test::readFile(Made(ivf));
    ASSERT_GT(bytes.size(), 32u);
    PutLittle32(bytes, 24, 0xFFFFFFF0u); // the frame count
    const std::string path = (folder.path() / "huge-count.ivf").string();
    ASSERT_TRUE(test::writeFile(path, bytes));
    const Decoded want = Decode(path, false);
    ASSERT_EQ(size_t(kRate) * kSeconds, want.pictures.size());

    const std::string out = (folder.path() / "huge-count.mov").string();
    int reports = 0;
    // A runaway export is stopped long after the pictures were written.
    ASSERT_EQ(ExportStatus::Done, media::ExportMovie(path, out, media::MovieExportOptions{}, false,
                                                     [&](double) { return ++reports < 2000; }));
    EXPECT_EQ(want.pictures.size(), Decode(out, false).pictures.size());
}

// A source that opens but gives no picture (an animated GIF cut to half of its first picture, a
// raw HEVC stream cut before its first whole picture) exports nothing and fails, leaving no file.
TEST_F(LengthsAndEmptyExports, AnExportThatWritesNoFrameFails) {
    for (const Container& c : {kContainers[7], kContainers[8]}) {
        SCOPED_TRACE(c.name);
        const std::string intact = Made(c);
        const auto first = test::probeEntries(
            test::ffprobeOutput({"-of", "default=nw=1", "-select_streams", "v:0", "-read_intervals",
                                 "%+#1", "-show_entries", "packet=pos,size", intact}));
        ASSERT_TRUE(first.count("pos") && first.count("size"));
        const size_t cut = size_t(std::stoll(first.at("pos")) + std::stoll(first.at("size")) / 2);
        const std::string path = (folder.path() / c.name).string();
        ASSERT_TRUE(test::writeFile(path, test::readFile(intact).substr(0, cut)));
        ASSERT_TRUE(Decode(path, false).pictures.empty()) << "ffmpeg decodes no picture";

        const fs::path out = folder.path() / "empty.mov";
        EXPECT_NE(
            ExportStatus::Done,
            media::ExportMovie(path, out.string(), media::MovieExportOptions{}, false, nullptr));
        EXPECT_FALSE(fs::exists(out));
    }
}

} // namespace
} // namespace zr::media_test
