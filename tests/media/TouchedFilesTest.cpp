// A movie file whose time alone moves while it plays (a backup or sync tool touching it, its own
// bytes written back in place) is the file it was: playing goes on to its end with all its sound,
// the still reader and the sound read go on. A file whose content changed at the same size is
// another file's bytes all the same, and no reader reads it on.

#include "MovieFiles.h"
#include "TakingDevice.h"

#include "platform/media/AvMovie.h"
#include "platform/media/Movies.h"
#include "tests/support/CaseName.h"
#include "tests/support/MediaTools.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace zr::media_test {
namespace {

namespace fs = std::filesystem;
namespace media = zr::media;

enum class Change { Touched, OwnBytesWrittenBack, ContentChanged };

struct TouchCase {
    const char* name;
    Change change;
    bool whole; // every reader reads on to the end
};

void PrintTo(const TouchCase& c, std::ostream* out) {
    *out << c.name;
}

const TouchCase kCases[] = {
    {"touched", Change::Touched, true},
    {"own_bytes_written_back", Change::OwnBytesWrittenBack, true},
    {"content_changed", Change::ContentChanged, false},
};

// Writes `bytes` over the file in place, from its start, without truncating it.
bool WriteInPlace(const std::string& path, const std::string& bytes) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(file.flush());
}

class TouchedFiles : public TakingDeviceTest, public ::testing::WithParamInterface<TouchCase> {
protected:
    // The file's time moves on by a minute (and its bytes are written back, or changed).
    void Strike(const std::string& path, const std::string& bytes) {
        const TouchCase& c = GetParam();
        if (c.change == Change::OwnBytesWrittenBack) {
            ASSERT_TRUE(WriteInPlace(path, bytes));
        } else if (c.change == Change::ContentChanged) {
            std::string changed = bytes;
            for (size_t at = changed.size() / 3; at < changed.size() * 2 / 3; ++at) {
                changed[at] = char(~changed[at]);
            }
            ASSERT_TRUE(WriteInPlace(path, changed));
        }
        fs::last_write_time(path, fs::last_write_time(path) + std::chrono::minutes(1));
    }

    test::TempDir folder{"touched-files"};
};

TEST_P(TouchedFiles, ReadOnWhileTheirContentIsTheSame) {
    const TouchCase& c = GetParam();
    const std::vector<std::string> arguments = {
        "-f",       "lavfi",   "-i",      "testsrc=size=64x48:rate=25:duration=3",
        "-f",       "lavfi",   "-i",      "sine=frequency=440:sample_rate=48000:duration=3",
        "-c:v",     "libx264", "-preset", "ultrafast",
        "-pix_fmt", "yuv420p", "-c:a",    "aac"};
    const std::string made = MadeOnceFile("touched.mp4", arguments, "TouchedFilesTest.cpp",
                                          [&arguments](const std::string& out) {
                                              std::vector<std::string> all = arguments;
                                              all.push_back(out);
                                              return test::runFfmpeg(all);
                                          });
    ASSERT_FALSE(made.empty());
    const std::string path = (folder.path() / "touched.mp4").string();
    fs::copy_file(made, path);
    const std::string bytes = test::readFile(path);
    const int64_t soundFrames =
        int64_t(test::ffmpegOutput({"-i", path, "-vn", "-f", "s16le", "-ac", "1", "-"}).size()) / 2;
    ASSERT_GT(soundFrames, 0);

    auto still = media::NewMovieFromFile(path);
    auto played = media::NewMovieFromFile(path);
    ASSERT_TRUE(still && still->av && played && played->av);
    media::StillImage image;
    ASSERT_TRUE(still->av->FrameAt(0, &image));
    std::vector<int16_t> begun;
    ASSERT_TRUE(still->av->ReadSound(0, 1000, 0, 1, &begun));

    // A second into playing, the file is struck.
    bool struck = false;
    ASSERT_TRUE(PlayToEnd(*played, [&](int) {
        if (!struck && played->time >= played->timeScale) {
            struck = true;
            Strike(path, bytes);
        }
    }));
    ASSERT_TRUE(struck);
    EXPECT_EQ(c.whole ? media::MovieStop::None : media::MovieStop::FileUnreadable,
              played->playStop);
    if (c.whole) {
        EXPECT_EQ(soundFrames, device.Frames()) << "played";
    }
    EXPECT_EQ(c.whole, still->av->FrameAt(2800000, &image)) << "FrameAt";
    std::vector<int16_t> rest;
    EXPECT_EQ(c.whole, still->av->ReadSound(1000, soundFrames, 0, 1, &rest)) << "ReadSound";
    if (c.whole) {
        EXPECT_EQ(soundFrames - 1000, int64_t(rest.size()));
    }
    // A movie opened now reads the file as it is now.
    auto fresh = media::NewMovieFromFile(path);
    ASSERT_TRUE(!c.whole || (fresh && fresh->av));
}

INSTANTIATE_TEST_SUITE_P(Changes, TouchedFiles, ::testing::ValuesIn(kCases), test::CaseNamer{});

} // namespace
} // namespace zr::media_test
