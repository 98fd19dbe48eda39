// The Vorbis and Opus files of the corpus of real files (../shared/media-corpus beside the
// checkout, with what ffmpeg decodes of each in its manifest.tsv) that ffmpeg reads without a
// word: every reader of their sound (the sound read, the player on a device that takes every
// sample, the export) gives as many sample frames as ffmpeg decodes. Codec block-size changes and
// millisecond stamps never become silence. An MP4 stating its sound's length exports up to there,
// sample for sample as ffmpeg decodes it: its start is trimmed once, and only the padding of its
// last frame, past the end it states, is left out.

#include "TakingDevice.h"

#include "platform/media/MovieExport.h"
#include "platform/media/Movies.h"
#include "tests/support/MediaTools.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zr::media_test {
namespace {

namespace fs = std::filesystem;
namespace media = zr::media;

// How many sample frames a reader may give more or fewer than ffmpeg: none. Both take the sound
// as the decoder gives it, its own start and end trimming done.
constexpr int64_t kFramesSlack = 0;
// Where a file states its sound's length, the export ends there, up to a frame (20 ms of Opus)
// before the end of what ffmpeg decodes.
constexpr double kStatedEndSeconds = 0.02;

fs::path CorpusFolder() {
#ifdef ZR_MEDIA_CORPUS
    return ZR_MEDIA_CORPUS;
#else
    return fs::path(ZR_SOURCE_DIR).parent_path() / "shared" / "media-corpus";
#endif
}

// A file the reading rule refuses though ffmpeg reads it whole: ten bytes lie between its first
// two Ogg pages. That is no matter of the sound's timing; its whole sound is read all the same.
const char* const kRefusedByTheReadingRule = "androidx__ogg_bear_vorbis_gap.ogg";

struct CorpusSound {
    std::string name;
    int rate = 0;
    int64_t frames = 0;        // what ffmpeg decodes
    bool lengthStated = false; // an MP4's track duration (kStatedEndSeconds)
};

// The manifest's Vorbis and Opus files that ffmpeg decodes without a word.
std::vector<CorpusSound> VorbisAndOpus() {
    std::ifstream manifest(CorpusFolder() / "manifest.tsv");
    std::vector<CorpusSound> sounds;
    for (std::string line; std::getline(manifest, line);) {
        std::vector<std::string> columns;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, '\t');) {
            columns.push_back(cell);
        }
        // name, origin, path_in_origin, bytes, sha256, container, audio, video, sample_frames,
        // pictures, ffmpeg_quiet; audio as codec/rate/channels.
        if (columns.size() < 11 || columns[10] != "yes" || columns[0] == kRefusedByTheReadingRule ||
            (columns[6].rfind("vorbis/", 0) != 0 && columns[6].rfind("opus/", 0) != 0)) {
            continue;
        }
        const std::string rate = columns[6].substr(columns[6].find('/') + 1);
        sounds.push_back({columns[0], std::stoi(rate), std::stoll(columns[8]),
                          columns[5].rfind("mov,mp4", 0) == 0});
    }
    return sounds;
}

class SoundCorpusCounts : public TakingDeviceTest {};

TEST_F(SoundCorpusCounts, EveryReaderGivesWhatFfmpegDecodes) {
    const std::vector<CorpusSound> sounds = VorbisAndOpus();
    if (sounds.empty()) {
        GTEST_SKIP() << "no corpus of real files at " << CorpusFolder();
    }
    test::TempDir folder("sound-corpus");
    for (const CorpusSound& sound : sounds) {
        SCOPED_TRACE(sound.name);
        const std::string path = (CorpusFolder() / "files" / sound.name).string();
        auto movie = media::NewMovieFromFile(path);
        ASSERT_TRUE(movie && movie->av);

        std::vector<int16_t> read;
        EXPECT_TRUE(movie->av->ReadSound(0, sound.frames * 2 + sound.rate, 0, 1, &read));
        EXPECT_NEAR(sound.frames, int64_t(read.size()), kFramesSlack) << "read";

        ASSERT_TRUE(PlayToEnd(*movie)) << "stood at " << movie->time;
        EXPECT_EQ(media::MovieStop::None, movie->playStop);
        EXPECT_EQ(sound.rate, device.format.rate);
        EXPECT_NEAR(sound.frames, device.Frames(), kFramesSlack) << "played";

        const fs::path out = folder.path() / (sound.name + ".mov");
        media::MovieExportOptions options;
        options.video = false;
        options.soundRate = sound.rate;
        options.soundChannels = 1;
        EXPECT_EQ(media::ExportStatus::Done,
                  media::ExportMovie(path, out.string(), options, false, nullptr));
        const std::string samples = test::ffmpegOutput({"-i", out.string(), "-f", "s16le", "-"});
        const auto exported = int64_t(samples.size()) / 2;
        if (sound.lengthStated) {
            EXPECT_LE(exported, sound.frames) << "exported";
            EXPECT_NEAR(double(sound.frames), double(exported), kStatedEndSeconds * sound.rate)
                << "exported";
            // Its start trimmed once, as ffmpeg trims it: sample for sample ffmpeg's decode.
            const std::string decoded =
                test::ffmpegOutput({"-i", path, "-ac", "1", "-f", "s16le", "-"});
            EXPECT_EQ(0, decoded.compare(0, samples.size(), samples)) << "exported samples";
        } else {
            EXPECT_NEAR(sound.frames, exported, kFramesSlack) << "exported";
        }
    }
}

} // namespace
} // namespace zr::media_test
