// WAVs whose header states any rate, from 1 Hz to 384 kHz, give the same sound through the sound
// read, the player and the export, each at the rate asked for and as long as the file's samples
// last at their own rate.

#include "TakingDevice.h"

#include "platform/media/MovieExport.h"
#include "platform/media/Movies.h"
#include "tests/support/MediaTools.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace zr::media_test {
namespace {

namespace fs = std::filesystem;
namespace media = zr::media;

void PutLittle(std::string& bytes, uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
        bytes += char(uint8_t(value >> (8 * i)));
    }
}

// A 16-bit PCM WAV stating `rate`, of `frames` sample frames of a sawtooth on each channel.
std::string Wav(int rate, int channels, int frames) {
    const uint32_t data = uint32_t(frames * channels * 2);
    std::string bytes = "RIFF";
    PutLittle(bytes, 36 + data, 4);
    bytes += "WAVEfmt ";
    PutLittle(bytes, 16, 4);
    PutLittle(bytes, 1, 2); // PCM
    PutLittle(bytes, uint32_t(channels), 2);
    PutLittle(bytes, uint32_t(rate), 4);
    PutLittle(bytes, uint32_t(rate * channels * 2), 4);
    PutLittle(bytes, uint32_t(channels * 2), 2);
    PutLittle(bytes, 16, 2);
    bytes += "data";
    PutLittle(bytes, data, 4);
    for (int i = 0; i < frames * channels; ++i) {
        PutLittle(bytes, uint32_t(uint16_t(int16_t(i * 997 % 20000 - 10000))), 2);
    }
    return bytes;
}

struct Rates {
    const char* name;
    int stated;
    int channels;
    int frames; // at the stated rate: enough for the resampler's filter to be filled
    int rate;   // asked for, as the device plays it
};

void PrintTo(const Rates& r, std::ostream* out) {
    *out << r.name;
}

class SoundRatesTest : public TakingDeviceTest, public ::testing::WithParamInterface<Rates> {
protected:
    // The device plays the rate of the case whatever it is asked for.
    SoundRatesTest() {
        media::SetAudioOutputMaker([this](const media::AudioFormat&, media::AudioSource& source) {
            device.source = &source;
            device.format = {GetParam().rate, 2};
            device.taken.clear();
            return std::make_unique<TakingOutput>(device);
        });
    }
};

TEST_P(SoundRatesTest, EveryReaderGivesTheSoundAtTheRateAsked) {
    const Rates& c = GetParam();
    test::TempDir folder("sound-rates");
    const fs::path path = folder.path() / "stated.wav";
    ASSERT_TRUE(test::writeFile(path, Wav(c.stated, c.channels, c.frames)));
    const int64_t want = int64_t(c.frames) * c.rate / c.stated;
    auto movie = media::NewMovieFromFile(path.string());
    ASSERT_TRUE(movie && movie->av);

    std::vector<int16_t> read;
    EXPECT_TRUE(movie->av->ReadSound(0, want + c.rate, c.rate, 2, &read));
    EXPECT_EQ(want, int64_t(read.size()) / 2) << "read";

    ASSERT_TRUE(PlayToEnd(*movie)) << "stood at " << movie->time;
    EXPECT_EQ(media::MovieStop::None, movie->playStop);
    EXPECT_EQ(want, device.Frames()) << "played";
    EXPECT_TRUE(read == device.taken) << "the player's samples differ";

    media::MovieExportOptions options;
    options.video = false;
    options.soundRate = c.rate;
    options.soundChannels = 2;
    const fs::path out = folder.path() / "exported.mov";
    ASSERT_EQ(media::ExportStatus::Done,
              media::ExportMovie(path.string(), out.string(), options, false, nullptr));
    const std::string bytes = test::ffmpegOutput({"-i", out.string(), "-f", "s16le", "-"});
    std::vector<int16_t> exported(bytes.size() / 2);
    std::memcpy(exported.data(), bytes.data(), exported.size() * 2);
    EXPECT_EQ(want, int64_t(exported.size()) / 2) << "exported";
    EXPECT_TRUE(read == exported) << "the export's samples differ";
}

INSTANTIATE_TEST_SUITE_P(StatedRates, SoundRatesTest,
                         ::testing::Values(Rates{"1 Hz up to 48 kHz", 1, 1, 32, 48000},
                                           Rates{"2 Hz up to 44.1 kHz", 2, 2, 40, 44100},
                                           Rates{"8 kHz up to 48 kHz", 8000, 1, 16000, 48000},
                                           Rates{"44.1 kHz as it is", 44100, 2, 88200, 44100},
                                           Rates{"384 kHz down to 8 kHz", 384000, 2, 768000,
                                                 8000}));

} // namespace
} // namespace zr::media_test
