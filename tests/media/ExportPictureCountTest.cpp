// An export writes exactly the pictures its source holds, as many as ffmpeg decodes of it: files
// shaped as writers leave them, with bytes after the movie (a transport stream with zeros after
// it, an MP4 followed by a JPEG picture), a still-picture track beside the movie's, and an AVI
// of MPEG-4 pictures and MP3 sound.

#include "platform/media/MovieExport.h"
#include "tests/support/Joined.h"
#include "tests/support/MadeOnce.h"
#include "tests/support/MediaTools.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace zr::media_test {
namespace {

namespace fs = std::filesystem;
namespace media = zr::media;

struct CountCase {
    const char* name; // the file's name
    // ffmpeg's arguments before the output path.
    std::vector<std::string> arguments;
    // Bytes put after the file: zeros, or a JPEG picture ffmpeg makes.
    size_t zeros;
    bool jpegAfter;
};

void PrintTo(const CountCase& c, std::ostream* out) {
    *out << c.name;
}

const std::vector<std::string> kPictures = {"-f", "lavfi", "-i",
                                            "testsrc=size=64x48:rate=25:duration=2.32"};
const std::vector<std::string> kTone = {"-f", "lavfi", "-i",
                                        "sine=frequency=440:sample_rate=44100:duration=2.32"};

constexpr auto& Join = zr::test::Joined<std::string>;

std::vector<CountCase> Cases() {
    return {
        {"zeros-after.ts", Join({kPictures, kTone, {"-c:v", "mpeg2video", "-c:a", "mp2"}}), 4096,
         false},
        {"jpeg-after.mp4", Join({kPictures, kTone, {"-c:v", "libx264", "-c:a", "aac"}}), 0, true},
        {"still-track.mp4",
         Join({kPictures,
               kTone,
               {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=1:duration=1", "-map", "0", "-map",
                "1", "-map", "2", "-c:v:0", "libx264", "-c:v:1", "mjpeg", "-c:a", "aac",
                "-disposition:v:1", "0"}}),
         0, false},
        {"mpeg4-mp3.avi", Join({kPictures, kTone, {"-c:v", "mpeg4", "-c:a", "libmp3lame"}}), 0,
         false},
    };
}

bool Make(const fs::path& folder, const CountCase& c) {
    const fs::path path = folder / c.name;
    if (!test::runFfmpeg(Join({c.arguments, {path.string()}}))) {
        return false;
    }
    std::string after(c.zeros, '\0');
    if (c.jpegAfter) {
        const fs::path jpeg = folder / (std::string(c.name) + ".jpg");
        if (!test::runFfmpeg(
                {"-f", "lavfi", "-i", "testsrc=size=64x48", "-frames:v", "1", jpeg.string()})) {
            return false;
        }
        after = test::readFile(jpeg);
    }
    return after.empty() || test::writeFile(path, test::readFile(path) + after);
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
        add(std::to_string(c.zeros) + (c.jpegAfter ? "+jpeg" : ""));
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

class ExportPictureCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(ExportPictureCount, TheExportHoldsThePicturesFfmpegDecodes) {
    const fs::path source = Made(GetParam().name);
    const long decoded = DecodedPictures(source);
    ASSERT_GT(decoded, 50);
    test::TempDir folder("export-picture-counts");
    const fs::path out = folder.path() / "out.mov";
    media::MovieExportOptions options;
    options.codec = media::ExportVideoCodec::Mjpeg;
    ASSERT_EQ(media::ExportStatus::Done,
              media::ExportMovie(source.string(), out.string(), options, false, nullptr));
    EXPECT_EQ(decoded, DecodedPictures(out));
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
