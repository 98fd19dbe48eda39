// How playing ends is decided by the file's bytes, not by whether decoding kept up with the clock:
// a movie of pictures alone, whole or cut (its index lists pictures past its end), played with a
// clock that moves in steps as the pictures come, and with one that is past the end before the
// workers have decoded a picture, ends the same way.

#include "MovieFiles.h"
#include "TakingDevice.h"

#include "platform/media/Movies.h"
#include "tests/support/CaseName.h"
#include "tests/support/MediaTools.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace zr::media_test {
namespace {

namespace fs = std::filesystem;
namespace media = zr::media;

struct PaceCase {
    const char* name;
    int percent; // of the file kept
    bool jump;   // the clock is past the end at once
    media::MovieStop want;
};

void PrintTo(const PaceCase& c, std::ostream* out) {
    *out << c.name;
}

const PaceCase kCases[] = {
    {"whole_in_steps", 100, false, media::MovieStop::None},
    {"whole_past_the_end_at_once", 100, true, media::MovieStop::None},
    {"cut_in_steps", 60, false, media::MovieStop::FileUnreadable},
    {"cut_past_the_end_at_once", 60, true, media::MovieStop::FileUnreadable},
};

class EndsByTheBytes : public TakingDeviceTest, public ::testing::WithParamInterface<PaceCase> {
protected:
    test::TempDir folder{"ends-by-the-bytes"};
};

TEST_P(EndsByTheBytes, WhateverTheClock) {
    const PaceCase& c = GetParam();
    const std::vector<std::string> arguments = {
        "-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=2", "-c:v", "mjpeg"};
    const std::string made = MadeOnceFile("pace.avi", arguments, "EndsByTheBytesTest.cpp",
                                          [&arguments](const std::string& out) {
                                              std::vector<std::string> all = arguments;
                                              all.push_back(out);
                                              return test::runFfmpeg(all);
                                          });
    ASSERT_FALSE(made.empty());
    const std::string bytes = test::readFile(made);
    const std::string path = (folder.path() / "pace.avi").string();
    ASSERT_TRUE(test::writeFile(path, bytes.substr(0, bytes.size() * size_t(c.percent) / 100)));

    auto movie = media::NewMovieFromFile(path);
    ASSERT_TRUE(movie && movie->av) << "does not open";
    if (!c.jump) {
        ASSERT_TRUE(PlayToEnd(*movie)) << "stood at " << movie->time;
    } else {
        media::StartMovie(*movie);
        now += 10 * int64_t(movie->duration) * 1000000 / movie->timeScale;
        const auto stuck = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (movie->playing && std::chrono::steady_clock::now() < stuck) {
            media::MoviesTask(*movie);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_FALSE(movie->playing) << "stood at " << movie->time;
    }
    EXPECT_EQ(c.want, movie->playStop);
}

INSTANTIATE_TEST_SUITE_P(Paces, EndsByTheBytes, ::testing::ValuesIn(kCases), test::CaseNamer{});

} // namespace
} // namespace zr::media_test
