// MP4 and QuickTime files of two tracks whose header (the 'moov' box, where every track is
// described) follows the media, their reads failing with EIO from each byte of the header in
// turn: not one opens, whichever track's description the failure fell in, and none exports; the
// intact file opens with both tracks.

#include "platform/media/AvMovie.h"
#include "platform/media/MovieExport.h"
#include "tests/support/CaseName.h"
#include "tests/support/FailingReads.h"
#include "tests/support/MediaTools.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace zr::media_test {
namespace {

namespace fs = std::filesystem;
namespace media = zr::media;

struct HeaderLast {
    const char* name;
    std::vector<std::string> arguments; // ffmpeg's, after the inputs
};

void PrintTo(const HeaderLast& c, std::ostream* out) {
    *out << c.name;
}

const std::vector<std::string> kInputs = {
    "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=1",
    "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=1",
    "-f", "lavfi", "-i", "sine=frequency=660:sample_rate=48000:duration=1"};

const HeaderLast kHeaderLast[] = {
    {"h264-aac.mp4",
     {"-map", "0:v", "-map", "1:a", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
      "yuv420p", "-c:a", "aac"}},
    {"mjpeg-pcm.mov",
     {"-map", "0:v", "-map", "1:a", "-c:v", "mjpeg", "-pix_fmt", "yuvj420p", "-c:a", "pcm_s16le"}},
    {"mpeg4-aac.3gp",
     {"-map", "0:v", "-map", "1:a", "-c:v", "mpeg4", "-c:a", "aac", "-ar", "44100"}},
    // Two sound tracks and no picture.
    {"ac3-aac.mp4", {"-map", "2:a", "-map", "1:a", "-c:a:0", "ac3", "-c:a:1", "aac"}},
};

uint64_t BigEndian(const std::string& bytes, size_t at, int count) {
    uint64_t value = 0;
    for (int i = 0; i < count; ++i) {
        value = value << 8 | uint8_t(bytes[at + size_t(i)]);
    }
    return value;
}

// Where the top-level 'moov' box starts and ends; {0, 0} when there is none.
std::pair<int64_t, int64_t> MovieBox(const std::string& bytes) {
    for (size_t at = 0; at + 8 <= bytes.size();) {
        uint64_t length = BigEndian(bytes, at, 4);
        if (length == 1 && at + 16 <= bytes.size()) {
            length = BigEndian(bytes, at + 8, 8);
        }
        length = length == 0 ? bytes.size() - at : length;
        if (length < 8) {
            break;
        }
        if (bytes.compare(at + 4, 4, "moov") == 0) {
            return {int64_t(at), int64_t(at + length)};
        }
        at += size_t(length);
    }
    return {0, 0};
}

class HeaderAfterMedia : public ::testing::TestWithParam<HeaderLast> {
protected:
    // The file, made here, and where its header lies.
    std::string Make() {
        const std::string path = (folder.path() / GetParam().name).string();
        std::vector<std::string> arguments = kInputs;
        arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
        arguments.push_back(path);
        EXPECT_TRUE(test::runFfmpeg(arguments));
        box = MovieBox(test::readFile(path));
        EXPECT_LT(box.first, box.second);
        EXPECT_EQ(int64_t(fs::file_size(path)), box.second) << "the header ends the file";
        return path;
    }

    test::TempDir folder{"header-last"};
    std::pair<int64_t, int64_t> box;
};

TEST_P(HeaderAfterMedia, AReadErrorAnywhereInTheHeaderRefusesTheMovie) {
    const std::string path = Make();
    const auto intact = media::AvMovie::OpenFile(path);
    ASSERT_TRUE(intact);
    ASSERT_EQ(2u, intact->Tracks().size());
    std::vector<int64_t> opened;
    for (int64_t from = box.first; from < box.second; ++from) {
        const test::FailingReads failing(path, from);
        if (media::AvMovie::OpenFile(path)) {
            opened.push_back(from);
        }
    }
    ASSERT_TRUE(opened.empty()) << opened.size() << " of " << box.second - box.first
                                << " opened, the first failing from byte " << opened.front()
                                << " (header at " << box.first << ")";

    // The last track's description: the export fails too, leaving nothing.
    const test::FailingReads failing(path, box.second - 64);
    const fs::path out = folder.path() / "export.mov";
    EXPECT_NE(media::ExportStatus::Done,
              media::ExportMovie(path, out.string(), media::MovieExportOptions{}, false, nullptr));
    EXPECT_FALSE(fs::exists(out));
}

INSTANTIATE_TEST_SUITE_P(Files, HeaderAfterMedia, ::testing::ValuesIn(kHeaderLast),
                         test::CaseNamer{});

} // namespace
} // namespace zr::media_test
