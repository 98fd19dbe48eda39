// The three readers of a movie's sound (the sound read, the player on a device that takes every
// sample, the export) give the same samples of the same sources, at a device's 44.1 kHz stereo:
// mono, stereo, 5.1, 8-bit, float, and MP3, AAC and Ogg Vorbis files whose rate changes half-way
// (two files joined end to end), each against ffmpeg's decode for its length and level, and the
// movie as long as its sound.

#include "TakingDevice.h"

#include "platform/media/MovieExport.h"
#include "platform/media/Movies.h"
#include "tests/support/MediaTools.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace zr::media_test {
namespace {

namespace fs = std::filesystem;
namespace media = zr::media;

constexpr media::AudioFormat kDevice{44100, 2};

std::vector<std::string> Tone(int frequency, int rate, double seconds) {
    return {"-f", "lavfi", "-i",
            "sine=frequency=" + std::to_string(frequency) + ":sample_rate=" + std::to_string(rate) +
                ":duration=" + std::to_string(seconds)};
}

// Tones of their own on each channel, louder to the right, so that a channel mixed, swapped or
// dropped shows.
std::vector<std::string> Channels(int count, const char* layout, int rate, double seconds) {
    std::vector<std::string> arguments;
    std::string graph;
    for (int i = 0; i < count; ++i) {
        const auto tone = Tone(300 + 110 * i, rate, seconds);
        arguments.insert(arguments.end(), tone.begin(), tone.end());
        graph += "[" + std::to_string(i) + ":a]volume=" + std::to_string(1.0 + i) + "[c" +
                 std::to_string(i) + "];";
    }
    for (int i = 0; i < count; ++i) {
        graph += "[c" + std::to_string(i) + "]";
    }
    graph += "join=inputs=" + std::to_string(count) + ":channel_layout=" + layout;
    arguments.insert(arguments.end(), {"-filter_complex", graph});
    return arguments;
}

std::vector<std::string> With(std::vector<std::string> arguments,
                              const std::vector<std::string>& more) {
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

struct Source {
    std::string name;
    // ffmpeg's arguments before the output path; a second set makes a second file joined on.
    std::vector<std::string> first;
    std::vector<std::string> second;
    // Each channel of the source is heard at full level on both sides, as ffmpeg's mono decode.
    bool mono = false;
    // The movie's length is measured as its sound decodes. (Joined ADTS files are measured by
    // their first part's frames.)
    bool measured = true;
};

std::vector<Source> Sources() {
    const std::vector<std::string> mp3 = {"-c:a", "libmp3lame",     "-write_xing",
                                          "0",    "-id3v2_version", "0"};
    return {
        {"mono.wav", With(Tone(440, 44100, 2), {"-c:a", "pcm_s16le"}), {}, true},
        {"stereo.wav", With(Channels(2, "stereo", 44100, 2), {"-c:a", "pcm_s16le"}), {}, false},
        {"surround.wav", With(Channels(6, "5.1", 48000, 2), {"-c:a", "pcm_s16le"}), {}, false},
        {"eight-bit.wav", With(Tone(440, 11025, 2), {"-c:a", "pcm_u8"}), {}, true},
        {"float.wav", With(Channels(2, "stereo", 48000, 2), {"-c:a", "pcm_f32le"}), {}, false},
        {"rate-change.mp3", With(Tone(440, 44100, 1.05), mp3), With(Tone(660, 22050, 1.05), mp3),
         true},
        {"rate-change.aac", With(Tone(440, 44100, 1.05), {"-c:a", "aac"}),
         With(Tone(660, 22050, 1.05), {"-c:a", "aac"}), true, false},
        {"rate-change.ogg", With(Tone(440, 22050, 1.05), {"-c:a", "libvorbis"}),
         With(Tone(660, 44100, 1.05), {"-c:a", "libvorbis"}), true},
    };
}

// Makes the source in `folder`; empty on failure.
std::string Make(const fs::path& folder, const Source& source) {
    const fs::path path = folder / source.name;
    if (!test::runFfmpeg(With(source.first, {path.string()}))) {
        return {};
    }
    if (source.second.empty()) {
        return path.string();
    }
    const fs::path second = folder / ("second-" + source.name);
    if (!test::runFfmpeg(With(source.second, {second.string()}))) {
        return {};
    }
    const std::string joined = test::readFile(path) + test::readFile(second);
    return test::writeFile(path, joined) ? path.string() : std::string();
}

std::vector<int16_t> Samples(const std::string& bytes) {
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// ffmpeg's decode of the file's sound as 16-bit samples at the device's rate, of `channels`.
std::vector<int16_t> Decoded(const std::string& path, int channels) {
    return Samples(
        test::ffmpegOutput({"-i", path, "-vn", "-f", "s16le", "-ar", std::to_string(kDevice.rate),
                            "-ac", std::to_string(channels), "-"}));
}

// The root mean square of channel `channel` of `channels` interleaved ones.
double Level(const std::vector<int16_t>& samples, int channel, int channels) {
    double sum = 0;
    size_t count = 0;
    for (size_t i = size_t(channel); i < samples.size(); i += size_t(channels)) {
        sum += double(samples[i]) * samples[i];
        ++count;
    }
    return count ? std::sqrt(sum / double(count)) : 0;
}

class SoundReadersAgreeTest : public TakingDeviceTest {
protected:
    // The device plays 44.1 kHz stereo whatever it is asked for, as many do.
    SoundReadersAgreeTest() {
        media::SetAudioOutputMaker([this](const media::AudioFormat&, media::AudioSource& source) {
            device.source = &source;
            device.format = kDevice;
            device.taken.clear();
            return std::make_unique<TakingOutput>(device);
        });
    }

    // The sound as the sound read gives it.
    static std::vector<int16_t> Read(media::Movie& movie) {
        std::vector<int16_t> samples;
        EXPECT_TRUE(movie.av->ReadSound(0, int64_t(kDevice.rate) * 10, kDevice.rate,
                                        kDevice.channels, &samples));
        return samples;
    }

    // The sound as the player hands it to the device.
    std::vector<int16_t> Play(media::Movie& movie) {
        EXPECT_TRUE(PlayToEnd(movie)) << "stood at " << movie.time;
        EXPECT_EQ(media::MovieStop::None, movie.playStop);
        EXPECT_EQ(kDevice.rate, device.format.rate);
        EXPECT_EQ(kDevice.channels, device.format.channels);
        return device.taken;
    }

    // The sound as the export writes it, read back by ffmpeg.
    static std::vector<int16_t> Export(const std::string& path, const fs::path& out) {
        media::MovieExportOptions options;
        options.video = false;
        options.soundRate = kDevice.rate;
        options.soundChannels = kDevice.channels;
        EXPECT_EQ(media::ExportStatus::Done,
                  media::ExportMovie(path, out.string(), options, false, nullptr));
        return Samples(test::ffmpegOutput({"-i", out.string(), "-f", "s16le", "-"}));
    }
};

TEST_F(SoundReadersAgreeTest, EveryReaderGivesTheSameSamplesAtTheSameLevel) {
    test::TempDir folder("sound-readers");
    for (const Source& source : Sources()) {
        SCOPED_TRACE(source.name);
        const std::string path = Make(folder.path(), source);
        ASSERT_FALSE(path.empty());
        auto movie = media::NewMovieFromFile(path);
        ASSERT_TRUE(movie && movie->av);

        const std::vector<int16_t> read = Read(*movie);
        const std::vector<int16_t> played = Play(*movie);
        const std::vector<int16_t> exported = Export(path, folder.path() / (source.name + ".mov"));
        const int64_t frames = int64_t(read.size()) / kDevice.channels;
        EXPECT_EQ(frames, int64_t(played.size()) / kDevice.channels) << "played";
        EXPECT_EQ(frames, int64_t(exported.size()) / kDevice.channels) << "exported";
        EXPECT_TRUE(read == played) << "the player's samples differ";
        EXPECT_TRUE(read == exported) << "the export's samples differ";
        // The movie lasts as long as its sound does.
        if (source.measured) {
            EXPECT_NEAR(double(movie->duration) / movie->timeScale, double(frames) / kDevice.rate,
                        0.05);
        }

        // ffmpeg's decode: its length, and each channel's level (mono heard whole on both sides).
        const int channels = source.mono ? 1 : kDevice.channels;
        const std::vector<int16_t> decoded = Decoded(path, channels);
        const int64_t decodedFrames = int64_t(decoded.size()) / channels;
        ASSERT_GT(decodedFrames, kDevice.rate * 19 / 10);
        EXPECT_NEAR(double(decodedFrames), double(frames), kDevice.rate * 0.01);
        for (int side = 0; side < kDevice.channels; ++side) {
            const double want = Level(decoded, source.mono ? 0 : side, channels);
            ASSERT_GT(want, 1000.0) << "side " << side;
            for (const auto* samples : {&read, &played, &exported}) {
                EXPECT_NEAR(want, Level(*samples, side, kDevice.channels), want * 0.02)
                    << "side " << side;
            }
        }
    }
}

// A 16-bit mono source on two speakers carries its own samples on each, unchanged.
TEST_F(SoundReadersAgreeTest, MonoIsCarriedUnchangedOnBothSides) {
    test::TempDir folder("mono-whole");
    const std::string path = Make(folder.path(), Sources().front());
    ASSERT_FALSE(path.empty());
    auto movie = media::NewMovieFromFile(path);
    ASSERT_TRUE(movie && movie->av);
    const std::vector<int16_t> mono = Decoded(path, 1);
    const std::vector<int16_t> read = Read(*movie);
    ASSERT_EQ(mono.size() * 2, read.size());
    for (size_t i = 0; i < mono.size(); ++i) {
        if (read[2 * i] != mono[i] || read[2 * i + 1] != mono[i]) {
            FAIL() << "sample frame " << i << ": " << read[2 * i] << ", " << read[2 * i + 1]
                   << " for " << mono[i];
        }
    }
}

} // namespace
} // namespace zr::media_test
