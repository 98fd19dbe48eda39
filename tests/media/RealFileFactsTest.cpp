// The real files runner's own judgements, on bytes made here: whether a format's header states the
// length a cut falls short of, where a decode holds runs of digital silence, and how much sound an
// export holds at the source's rate.

#include "RealFileReaders.h"
#include "RealFiles.h"

#include "tests/support/MediaTools.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zr::media_test {
namespace {

std::string Little(uint32_t value) {
    return {char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
}

std::string Big(uint32_t value) {
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

std::string Wav(uint32_t form, uint32_t data) {
    return "RIFF" + Little(form) + "WAVE" + "fmt " + Little(16) + std::string(16, '\0') + "data" +
           Little(data) + std::string(64, '\0');
}

std::string Caf(uint64_t data) {
    return "caff" + std::string(4, '\0') + "desc" + Big(0) + Big(32) + std::string(32, '\0') +
           "data" + Big(uint32_t(data >> 32)) + Big(uint32_t(data)) + std::string(16, '\0');
}

// An EBML header, then a Segment whose size takes `size` (its length marker included).
std::string Matroska(const std::string& size) {
    return std::string("\x1A\x45\xDF\xA3\x80", 5) + std::string("\x18\x53\x80\x67", 4) + size +
           std::string(32, '\0');
}

// STREAMINFO with a total of `total` samples, after an ID3v2 tag of `tag` bytes when not 0.
std::string Flac(uint32_t total, size_t tag) {
    std::string id3;
    if (tag > 0) {
        id3 = std::string("ID3\x04\x00\x00", 6) + char(0) + char(0) + char(tag >> 7 & 0x7F) +
              char(tag & 0x7F) + std::string(tag, '\0');
    }
    std::string info(34, '\0');
    info[13] = 0x10;
    const std::string count = Big(total);
    info.replace(14, 4, count);
    return id3 + "fLaC" + std::string("\x80\x00\x00\x22", 4) + info;
}

struct StatedCase {
    const char* what;
    const char* container;
    std::string bytes;
    bool states;
};

TEST(RealFileFacts, AFormatStatesALengthWhereItsHeaderDoes) {
    const std::string frame("\xFF\xFB\x90\x00", 4);
    const StatedCase cases[] = {
        {"a WAV file's sizes", "wav", Wav(1000, 900), true},
        {"a WAV file streamed, form 0", "wav", Wav(0, 900), false},
        {"a WAV file streamed, data all ones", "wav", Wav(1000, 0xFFFFFFFF), false},
        {"an RF64 file (sizes in ds64)", "wav", "RF64" + Little(0xFFFFFFFF) + "WAVE", true},
        {"a CAF file's data size", "caf", Caf(4096), true},
        {"a CAF file still being written", "caf", Caf(UINT64_MAX), false},
        {"an AU file's data size", "au", ".snd" + Big(24) + Big(4096), true},
        {"an AU file of unknown size", "au", ".snd" + Big(24) + Big(0xFFFFFFFF), false},
        {"a Matroska segment of a size", "matroska,webm",
         Matroska(std::string("\x10\x00\x10\x00", 4)), true},
        {"a live Matroska segment", "matroska,webm",
         Matroska(std::string("\x01\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8)), false},
        {"a FLAC total", "flac", Flac(44100, 0), true},
        {"a FLAC total after a large tag", "flac", Flac(44100, 3000), true},
        {"a FLAC stream of unknown total", "flac", Flac(0, 0), false},
        {"an MP3 file with an Info frame", "mp3", frame + std::string(32, '\0') + "Info", true},
        {"an MP3 file of plain frames", "mp3", frame + std::string(400, '\0'), false},
        {"a WavPack total", "wv", "wvpk" + Little(100) + Little(0x410) + Little(44100), true},
        {"a WavPack stream of unknown total", "wv",
         "wvpk" + Little(100) + Little(0x410) + Little(0xFFFFFFFF), false},
        {"an MP4 file", "mov,mp4,m4a,3gp,3g2,mj2", "", true},
        {"an Ogg file", "ogg", "", true},
        {"a transport stream", "mpegts", "", false},
        {"an ADTS stream", "aac", "", false},
        {"what ffprobe read none of", "", "", false},
    };
    for (const StatedCase& c : cases) {
        RealFile file;
        file.container = c.container;
        EXPECT_EQ(c.states, StatesLength(file, c.bytes)) << c.what;
    }
}

struct SilenceCase {
    const char* what;
    std::vector<int16_t> samples;                  // stereo
    std::vector<std::pair<int64_t, int64_t>> runs; // start and length, of at least 3 frames
};

TEST(RealFileFacts, SilentRunsAreEveryChannelAtZeroForLongEnough) {
    const SilenceCase cases[] = {
        {"none", {1, 1, 2, 2, 3, 3, 4, 4}, {}},
        {"too short", {1, 1, 0, 0, 0, 0, 4, 4}, {}},
        {"inside", {1, 1, 0, 0, 0, 0, 0, 0, 4, 4}, {{1, 3}}},
        {"one channel sounding", {1, 1, 0, 5, 0, 5, 0, 5, 4, 4}, {}},
        {"at the start and the end",
         {0, 0, 0, 0, 0, 0, 7, 7, 0, 0, 0, 0, 0, 0, 0, 0},
         {{0, 3}, {4, 4}}},
    };
    for (const SilenceCase& c : cases) {
        std::vector<std::pair<int64_t, int64_t>> runs;
        for (const SilentRun& run : SilentRuns(c.samples, 2, 3)) {
            runs.emplace_back(run.start, run.length);
        }
        EXPECT_EQ(c.runs, runs) << c.what;
    }
}

// An export writes sound of a rate above its highest at that rate: counted at the source's rate,
// it holds all the source's sample frames, as ffmpeg counts them at it.
TEST(RealFileFacts, AnExportsSoundIsCountedAtTheRateAsked) {
    struct RateCase {
        int rate;      // the source's
        int countedAt; // 0: as written
        int64_t want;  // of a quarter of a second
    };
    const RateCase cases[] = {
        {44100, 44100, 11025},
        {44100, 0, 11025},
        {384000, 384000, 96000},
        {384000, 0, 48000}, // written at 192 kHz
    };
    const test::TempDir folder("export-rates");
    for (const RateCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz counted at " + std::to_string(c.countedAt));
        const std::string path = (folder.path() / "tone.wav").string();
        ASSERT_TRUE(
            test::runFfmpeg({"-y", "-f", "lavfi", "-i",
                             "sine=sample_rate=" + std::to_string(c.rate) + ":duration=0.25",
                             "-c:a", "pcm_s16le", path}));
        EXPECT_EQ(c.rate, FfmpegDecodes(path, {"0:a"}).soundRate);
        const test::TempDir out("export-rates-out");
        const ReaderRun run = RunExport(path, out.path(), c.countedAt);
        EXPECT_FALSE(run.failed) << run.reason;
        EXPECT_EQ(c.want, run.sampleFrames);
    }
}

} // namespace
} // namespace zr::media_test
