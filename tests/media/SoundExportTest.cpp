// Sound export to files and chunks, against ffmpeg's own 16-bit decode of the same files.

#include "MovieFiles.h"

#include "media/ZR_Movie.h"
#include "media/ZR_SoundResource.h"
#include "tests/support/MediaTools.h"
#include "tests/support/MovieCorpus.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

namespace zr::media_test {
namespace {

// kWave and kAiff pick the container for ExportSoundToFile; kSowt (little-endian) and kTwos are
// the sample kinds that PrepareSoundExport's format takes.
constexpr uint32_t kWave = zr::media::FourCC("WAVE");
constexpr uint32_t kAiff = zr::media::FourCC("AIFF");
constexpr uint32_t kSowt = zr::media::FourCC("sowt");
constexpr uint32_t kTwos = zr::media::FourCC("twos");

// ffmpeg's decode of the file's sound as 16-bit little-endian samples.
std::string Decoded(const std::string& path) {
    // "-vn" drops any picture stream, so the string holds only raw interleaved 16-bit samples, two
    // bytes each.
    return test::ffmpegOutput({"-i", path, "-vn", "-f", "s16le", "-acodec", "pcm_s16le", "-"});
}

// ffmpeg's decode up to the sound's own length: past it decoders give the padding of a coded
// sound's last frame (AAC), which is no part of the sound.
std::string DecodedToItsLength(const std::string& path) {
    // substr clips to ProbedSoundBytes; when the probe says more than was decoded, the whole
    // decode is kept.
    return Decoded(path).substr(0, ProbedSoundBytes(path));
}

// Reads `count` bytes at `at` as a little-endian unsigned value, shifting in from the highest byte
// down; bytes 0x40 0x1F give 0x1F40 = 8000, and count must be at most 4.
uint32_t Little(const std::string& bytes, size_t at, int count) {
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) {
        value = value << 8 | uint8_t(bytes[at + size_t(i)]);
    }
    return value;
}

// Keeps only the names of corpus files whose soundFormat is set, so that every test using this
// list has a sound to export.
std::vector<std::string> SoundFiles() {
    std::vector<std::string> names;
    for (const auto& file : MovieFiles()) {
        if (file.soundFormat) {
            names.push_back(file.name);
        }
    }
    return names;
}

// Each corpus file with sound is exported as WAVE and its canonical 44-byte header is read at
// fixed offsets: channels at 22, rate at 24, bits per sample at 34, data size at 40, samples from
// 44. For example, an 8000 Hz mono tone has 0x40 0x1F at byte 24, which reads as 8000.
TEST(SoundExport, WaveFilesHoldExactlyWhatFfmpegDecodes) {
    for (const auto& name : SoundFiles()) {
        SCOPED_TRACE(name);
        const std::string path = MoviePath(name);
        CZR_Movie movie;
        ASSERT_TRUE(movie.OpenFile(path.c_str()));
        SoundDescription sound{};
        ASSERT_TRUE(movie.GetSoundDescription(&sound));
        const std::string out = ScratchPath(name + ".wav");
        // Zero milliseconds asks for the whole sound, and a null progress means no reports and no
        // cancel.
        ASSERT_TRUE(movie.ExportSoundToFile(out.c_str(), kWave, 0, nullptr));
        const std::string file = test::readFile(out);
        ASSERT_GE(file.size(), 44u);
        EXPECT_EQ("RIFF", file.substr(0, 4));
        EXPECT_EQ("WAVE", file.substr(8, 4));
        EXPECT_EQ(uint32_t(sound.numChannels), Little(file, 22, 2));
        // sampleRate is shifted right 16 to compare with the header's whole-hertz rate.
        EXPECT_EQ(sound.sampleRate >> 16, Little(file, 24, 4));
        EXPECT_EQ(16u, Little(file, 34, 2));
        const std::string expected = DecodedToItsLength(path);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(expected.size(), Little(file, 40, 4));
        EXPECT_TRUE(expected == file.substr(44)) << "samples differ";
        // ffmpeg reads the file back as the same samples.
        EXPECT_TRUE(expected == Decoded(out));
    }
}

TEST(SoundExport, AiffFilesReadBackAsTheSameSamples) {
    // An export asked for as AIFF comes out as AIFC holding "sowt" samples, so it is checked by
    // probed rate and by ffmpeg's decode rather than by header offsets.
    for (const char* name : {"tone.aiff", "h264_aac.mp4", "mjpeg_pcm.avi"}) {
        SCOPED_TRACE(name);
        const std::string path = MoviePath(name);
        CZR_Movie movie;
        ASSERT_TRUE(movie.OpenFile(path.c_str()));
        const std::string out = ScratchPath(std::string(name) + ".aiff");
        ASSERT_TRUE(movie.ExportSoundToFile(out.c_str(), kAiff, 0, nullptr));
        const std::string file = test::readFile(out);
        EXPECT_EQ("FORM", file.substr(0, 4));
        EXPECT_EQ("AIFC", file.substr(8, 4));
        EXPECT_NE(std::string::npos, file.find("sowt"));
        const auto probed = Probe(out, "audio");
        EXPECT_EQ(Probe(path, "audio").at("sample_rate"), probed.at("sample_rate"));
        EXPECT_TRUE(DecodedToItsLength(path) == Decoded(out)) << "samples differ";
    }
}

// tone.wav is 8000 Hz mono 16-bit, so a 500 ms stretch is 4000 samples, or 8000 bytes. The movie's
// 1.5 s at 600 units a second is 900, and a partial export must leave it as it was.
TEST(SoundExport, AStretchIsTheStartAndTheMovieKeepsAllOfItsSound) {
    MovieFiles();
    const std::string path = MoviePath("tone.wav"); // 8000 Hz, 1.5 s
    const std::string whole = Decoded(path);
    CZR_Movie movie;
    ASSERT_TRUE(movie.OpenFile(path.c_str()));
    const std::string out = ScratchPath("stretch.wav");
    ASSERT_TRUE(movie.ExportSoundToFile(out.c_str(), kWave, 500, nullptr));
    EXPECT_TRUE(whole.substr(0, 8000) == test::readFile(out).substr(44));
    EXPECT_EQ(900, movie.GetDuration());
    ASSERT_TRUE(movie.ExportSoundToFile(out.c_str(), kWave, 0, nullptr));
    EXPECT_TRUE(whole == test::readFile(out).substr(44));
    // Milliseconds far past 32-bit movie time give the whole sound, not a wrapped stretch.
    ASSERT_TRUE(movie.ExportSoundToFile(out.c_str(), kWave, 4000000000u, nullptr));
    EXPECT_TRUE(whole == test::readFile(out).substr(44));
}

// AAC decodes the padding of its last frame past the sound's length: exports stop where ffprobe
// says the sound does, whatever stretch was asked for. A length only guessed from the bit rate
// (a bare AAC stream) bounds nothing: all that decodes is kept.
TEST(SoundExport, AacStopsAtTheSoundsOwnLength) {
    // guessed marks a file whose probed length comes only from the bit rate, so the whole decode
    // is expected.
    struct Case {
        std::string name;
        bool guessed;
    };
    std::vector<Case> cases = {{"short-sound.mp4", false}, {"tone.aac", true}};
    for (const auto& movie : test::corpusMovies("padding")) {
        cases.push_back({movie.name, false});
    }
    // The two named cases plus the corpus's "padding" movies must make four, so a corpus change
    // can't quietly drop cases.
    ASSERT_EQ(4u, cases.size());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = test::corpusMoviePath(c.name).string();
        const std::string decoded = Decoded(path);
        const size_t own = ProbedSoundBytes(path);
        if (!c.guessed) {
            // Without padding past the probed length, the test would pass without showing that
            // anything was cut.
            ASSERT_LT(own, decoded.size()) << "no padding to leave out";
        }
        const std::string expected = c.guessed ? decoded : decoded.substr(0, own);
        CZR_Movie movie;
        ASSERT_TRUE(movie.OpenFile(path.c_str()));
        const std::string out = ScratchPath(c.name + ".wav");
        // 60000 ms is longer than any of these sounds, so both requests must stop at the sound's
        // own length.
        for (const uint32_t milliseconds : {0u, 60000u}) {
            SCOPED_TRACE(milliseconds);
            ASSERT_TRUE(movie.ExportSoundToFile(out.c_str(), kWave, milliseconds, nullptr));
            const std::string samples = test::readFile(out).substr(44);
            EXPECT_TRUE(expected == samples) << samples.size() << " bytes of " << expected.size();
        }
        // The resource export must be bounded the same way as the file export.
        std::vector<unsigned char> resource;
        ASSERT_TRUE(movie.ExportSoundToResource(&resource));
        ZR_SoundSamples samples;
        ASSERT_TRUE(ZR_ReadSoundSamples(resource.data(), resource.size(), &samples));
        EXPECT_EQ(expected.size(), samples.bytes);
    }
}

// Records every percent it is given; Cancelled turns true once cancelAfter_ reports have come, and
// a negative cancelAfter_ never cancels.
class Observer : public ZR_ExportProgress {
public:
    explicit Observer(int cancelAfter) : cancelAfter_(cancelAfter) {}
    void Progress(int percent) override { percents.push_back(percent); }
    bool Cancelled() override { return cancelAfter_ >= 0 && int(percents.size()) >= cancelAfter_; }
    std::vector<int> percents;

private:
    int cancelAfter_;
};

TEST(SoundExport, ProgressRisesToAHundredAndACancelLeavesTheOldFile) {
    MovieFiles();
    CZR_Movie movie;
    ASSERT_TRUE(movie.OpenFile(MoviePath("h264_aac.mp4").c_str())); // 88200 samples
    const std::string out = ScratchPath("progress.wav");
    Observer watching(-1);
    ASSERT_TRUE(movie.ExportSoundToFile(out.c_str(), kWave, 0, &watching));
    ASSERT_GE(watching.percents.size(), 2u);
    EXPECT_TRUE(std::is_sorted(watching.percents.begin(), watching.percents.end()));
    EXPECT_EQ(100, watching.percents.back());
    // The export must not keep a pointer to the observer after it returns.
    EXPECT_EQ(nullptr, movie.progress);

    // "old" is written first, so the test can check that a cancelled export leaves an existing
    // file's bytes unchanged.
    ASSERT_TRUE(test::writeFile(out, "old"));
    Observer cancelling(1);
    EXPECT_FALSE(movie.ExportSoundToFile(out.c_str(), kWave, 0, &cancelling));
    EXPECT_EQ(1u, cancelling.percents.size());
    EXPECT_EQ("old", test::readFile(out));
    // A container kind other than WAVE or AIFF is refused, as is a movie with no sound.
    EXPECT_FALSE(movie.ExportSoundToFile(out.c_str(), zr::media::FourCC("MooV"), 0, nullptr));
    CZR_Movie silent;
    ASSERT_TRUE(silent.OpenFile(MoviePath("video_only.mkv").c_str()));
    EXPECT_FALSE(silent.ExportSoundToFile(out.c_str(), kWave, 0, nullptr));
}

// The size is read after the call that sets it (arguments are evaluated in any order).
std::string Chunk(unsigned char* bytes, const long& size) {
    std::unique_ptr<unsigned char[]> owned(bytes);
    return bytes ? std::string(reinterpret_cast<char*>(bytes), size_t(size)) : std::string();
}

TEST(SoundExport, ChunksInPiecesEqualOneRead) {
    for (const char* name : {"tone.wav", "tone.mp3", "h264_aac.mp4", "mjpeg_pcm.avi"}) {
        SCOPED_TRACE(name);
        const std::string path = MoviePath(name);
        const std::string whole = Decoded(path);
        CZR_Movie movie;
        ASSERT_TRUE(movie.OpenFile(path.c_str()));
        // ReadSoundChunk returns null until PrepareSoundExport has set a format.
        EXPECT_EQ(nullptr, movie.ReadSoundChunk(0, 0, nullptr, nullptr)) << "not prepared";
        const ZR_SoundFormat little{0, 0, 0, kSowt};
        ASSERT_TRUE(movie.PrepareSoundExport(&little));
        long size = 0;
        long position = -1;
        // A length of 0 reads from the start to the movie's end, and position comes back as the
        // end, in units of 1/600 s.
        const std::string one = Chunk(movie.ReadSoundChunk(0, 0, &size, &position), size);
        // Chunks cover the movie's time, which can end before a coded sound's last frame.
        SoundDescription sound{};
        ASSERT_TRUE(movie.GetSoundDescription(&sound));
        // Multiplying before dividing keeps the whole-sample count; for example, 900 units at 8000
        // Hz mono gives 900*8000/600 = 12000 samples, which is 24000 bytes.
        const size_t inTime = size_t(movie.GetDuration()) * (sound.sampleRate >> 16) / 600 * 2 *
                              size_t(sound.numChannels);
        EXPECT_TRUE(whole.substr(0, inTime) == one) << one.size() << " of " << whole.size();
        EXPECT_EQ(movie.GetDuration(), position);

        // The first 137-unit piece leaves position at 137; ReadNextSoundChunk then goes on from
        // exportPosition until it returns null at the end.
        std::string pieces = Chunk(movie.ReadSoundChunk(0, 137, &size, &position), size);
        EXPECT_EQ(137, position);
        while (unsigned char* next = movie.ReadNextSoundChunk(137, &size)) {
            pieces += Chunk(next, size);
        }
        EXPECT_TRUE(one == pieces);
        EXPECT_EQ(movie.GetDuration(), movie.exportPosition);
    }
}

TEST(SoundExport, ChunkEdgesAndFormats) {
    MovieFiles();
    const std::string path = MoviePath("tone.wav"); // 8000 Hz mono, 900 units
    const std::string whole = Decoded(path);
    CZR_Movie movie;
    ASSERT_TRUE(movie.OpenFile(path.c_str()));
    ASSERT_TRUE(movie.PrepareSoundExport(nullptr));
    long size = 0;
    long position = 0;
    // Big-endian by default.
    const std::string big = Chunk(movie.ReadSoundChunk(0, 60, &size, &position), size);
    // 60 units at 8000 Hz is 800 samples, or 1600 bytes; each byte pair is the decode's pair
    // swapped.
    ASSERT_EQ(1600u, big.size());
    for (size_t i = 0; i < big.size(); i += 2) {
        ASSERT_EQ(whole[i], big[i + 1]);
        ASSERT_EQ(whole[i + 1], big[i]);
    }
    // A chunk asked past the end stops at the end.
    const std::string tail = Chunk(movie.ReadSoundChunk(800, 500, &size, &position), size);
    // Starting at 800 units is sample 800*8000/600 = 10666, leaving 1334 samples, or 2668 bytes,
    // and position is clamped to 900.
    EXPECT_EQ((12000u - 800u * 8000u / 600u) * 2u, tail.size());
    EXPECT_EQ(900, position);
    EXPECT_EQ(nullptr, movie.ReadNextSoundChunk(100, &size));
    EXPECT_EQ(nullptr, movie.ReadSoundChunk(901, 0, &size, &position));
    // At exactly the end: a chunk of nothing.
    size = -1;
    // A read exactly at the end gives a non-null empty buffer, which unique_ptr frees.
    std::unique_ptr<unsigned char[]> atEnd(movie.ReadSoundChunk(900, 0, &size, &position));
    EXPECT_NE(nullptr, atEnd);
    EXPECT_EQ(0, size);
    EXPECT_EQ(900, position);

    // Fields run rate, bits, channels, kind, and zeros keep the movie's own values. Each 8-bit
    // sample is the high byte of the 16-bit one, so output byte 100 equals decoded byte 201.
    const ZR_SoundFormat eightBit{0, 8, 0, kTwos};
    ASSERT_TRUE(movie.PrepareSoundExport(&eightBit));
    const std::string bytes = Chunk(movie.ReadSoundChunk(0, 60, &size, nullptr), size);
    ASSERT_EQ(800u, bytes.size());
    EXPECT_EQ(whole[1], bytes[0]);
    EXPECT_EQ(whole[201], bytes[100]);

    // 60 units at 16000 Hz is 1600 frames; with two channels of two bytes that makes 6400 bytes.
    const ZR_SoundFormat doubled{16000, 16, 2, kSowt};
    ASSERT_TRUE(movie.PrepareSoundExport(&doubled));
    const std::string resampled = Chunk(movie.ReadSoundChunk(0, 60, &size, nullptr), size);
    EXPECT_EQ(1600u * 2 * 2, resampled.size());

    // 24 bits, the ima4 kind, 99 channels and a negative rate are all refused, and each refusal
    // also leaves no format prepared, so chunks read null.
    for (const ZR_SoundFormat& refused :
         {ZR_SoundFormat{0, 24, 0, 0}, ZR_SoundFormat{0, 16, 0, zr::media::FourCC("ima4")},
          ZR_SoundFormat{0, 16, 99, 0}, ZR_SoundFormat{-1, 16, 0, 0}}) {
        EXPECT_FALSE(movie.PrepareSoundExport(&refused));
        EXPECT_EQ(nullptr, movie.ReadSoundChunk(0, 60, &size, nullptr));
    }
}

} // namespace
// The resource carries a sound header at offset 20, and 0xFF at byte 40 marks it as extended. Its
// samples are 16-bit big-endian and fill the resource to its end, so they are byte-swapped back
// before being compared with ffmpeg's little-endian decode.
TEST(SoundExport, ResourcesHoldTheSamplesBehindAnExtendedHeader) {
    for (const char* name : {"tone.wav", "mjpeg_pcm.avi", "h264_aac.mp4"}) {
        SCOPED_TRACE(name);
        const std::string path = MoviePath(name);
        const std::string little = DecodedToItsLength(path);
        CZR_Movie movie;
        ASSERT_TRUE(movie.OpenFile(path.c_str()));
        SoundDescription sound{};
        ASSERT_TRUE(movie.GetSoundDescription(&sound));
        std::vector<unsigned char> resource;
        ASSERT_TRUE(movie.ExportSoundToResource(&resource));
        EXPECT_EQ(20, ZR_GetSoundHeaderOffset(resource.data(), resource.size()));
        EXPECT_EQ(0xFF, resource.at(40)) << "an extended header";
        ZR_SoundSamples samples;
        ASSERT_TRUE(ZR_ReadSoundSamples(resource.data(), resource.size(), &samples));
        EXPECT_EQ(sound.sampleRate >> 16, samples.timeScale);
        EXPECT_EQ(uint32_t(sound.numChannels) * 2, samples.frameBytes);
        EXPECT_EQ(little.size(), samples.bytes);
        EXPECT_EQ(resource.size(), samples.dataOffset + samples.bytes);
        // Big-endian samples.
        std::string swapped(resource.begin() + long(samples.dataOffset), resource.end());
        for (size_t i = 0; i + 1 < swapped.size(); i += 2) {
            std::swap(swapped[i], swapped[i + 1]);
        }
        EXPECT_TRUE(little == swapped) << "samples differ";
    }
    // The vector is preset to three bytes so the test can see that failed exports leave it
    // untouched.
    std::vector<unsigned char> resource = {1, 2, 3};
    CZR_Movie closed;
    EXPECT_FALSE(closed.ExportSoundToResource(&resource));
    CZR_Movie silent;
    ASSERT_TRUE(silent.OpenFile(MoviePath("video_only.mkv").c_str()));
    EXPECT_FALSE(silent.ExportSoundToResource(&resource));
    EXPECT_EQ(3u, resource.size()) << "left as it was";
    CZR_Movie tone;
    ASSERT_TRUE(tone.OpenFile(MoviePath("tone.wav").c_str()));
    // A null output vector is refused even for a movie that has sound.
    EXPECT_FALSE(tone.ExportSoundToResource(nullptr));
}

} // namespace zr::media_test
