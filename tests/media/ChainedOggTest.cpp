// Ogg links joined end to end (as `cat a.ogg b.ogg` joins them, as radio streams are recorded),
// each link counting its time from 0 at a rate and channel count of its own: the movie lasts the
// sound ffmpeg decodes of all of them, every reader gives it, the player plays it to its end and
// stops, and a time sought in a later link plays that link's sound from there.

#include "MovieFiles.h"
#include "TakingDevice.h"

#include "platform/media/MovieExport.h"
#include "platform/media/Movies.h"
#include "tests/support/CaseName.h"
#include "tests/support/MediaTools.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace zr::media_test {
namespace {

namespace fs = std::filesystem;
namespace media = zr::media;

// One link: a tone of its own pitch, so that which link plays can be heard; its granule positions
// begin `offset` seconds past 0, as in a recording begun in the middle of a broadcast.
struct Link {
    int rate;
    int channels;
    double seconds;
    int frequency;
    int offset = 0;
};

struct ChainCase {
    const char* name;
    std::vector<Link> links;
};

void PrintTo(const ChainCase& c, std::ostream* out) {
    *out << c.name;
}

const ChainCase kChains[] = {
    {"rate_down", {{44100, 1, 1.0, 440}, {22050, 1, 0.5, 660}}},
    {"rate_up", {{22050, 1, 0.5, 440}, {48000, 1, 1.0, 660}}},
    {"mono_then_stereo", {{44100, 1, 1.0, 440}, {44100, 2, 0.7, 660}}},
    {"stereo_then_mono", {{32000, 2, 0.8, 440}, {44100, 1, 0.6, 660}}},
    {"three_links", {{32000, 1, 0.6, 440}, {44100, 1, 0.4, 660}, {16000, 1, 0.8, 880}}},
    // The last link's sound fits on one page.
    {"last_link_of_one_page", {{44100, 1, 1.0, 440}, {22050, 1, 0.05, 660}}},
    {"second_link_begun_past_zero", {{44100, 1, 1.0, 440}, {22050, 1, 0.8, 660, 30}}},
};

std::string LinkBytes(const Link& link) {
    return test::ffmpegOutput({"-f", "lavfi", "-i",
                               "sine=frequency=" + std::to_string(link.frequency) +
                                   ":sample_rate=" + std::to_string(link.rate) +
                                   ":duration=" + std::to_string(link.seconds),
                               "-ac", std::to_string(link.channels), "-output_ts_offset",
                               std::to_string(link.offset), "-c:a", "libvorbis", "-f", "ogg", "-"});
}

// Made once per build folder; empty when ffmpeg could not make a link.
std::string Made(const ChainCase& c) {
    const std::string path = ScratchPath(std::string("chain-") + c.name + ".ogg");
    if (fs::exists(path)) {
        return path;
    }
    std::string bytes;
    for (const Link& link : c.links) {
        const std::string made = LinkBytes(link);
        if (made.empty()) {
            return {};
        }
        bytes += made;
    }
    return test::writeFile(path, bytes) ? path : std::string();
}

// ffmpeg's decode of the whole file, mono at `rate`.
std::vector<int16_t> Decoded(const std::string& path, int rate) {
    const std::string bytes = test::ffmpegOutput(
        {"-i", path, "-f", "s16le", "-ac", "1", "-ar", std::to_string(rate), "-"});
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// The pitch of channel 0 of `channels` interleaved ones over `frames` sample frames from `from`,
// by its rising zero crossings.
double Pitch(const std::vector<int16_t>& samples, int channels, int rate, size_t from,
             size_t frames) {
    int rising = 0;
    const size_t step = size_t(channels);
    for (size_t i = from + 1; i < from + frames && i * step < samples.size(); ++i) {
        rising += samples[(i - 1) * step] < 0 && samples[i * step] >= 0;
    }
    return double(rising) * rate / double(frames);
}

class ChainedOgg : public TakingDeviceTest, public ::testing::WithParamInterface<ChainCase> {
protected:
    test::TempDir folder{"chained-ogg"};
};

TEST_P(ChainedOgg, LastsItsLinksAndEveryReaderGivesThemWhole) {
    const ChainCase& c = GetParam();
    const std::string path = Made(c);
    ASSERT_FALSE(path.empty());
    const int rate = c.links.front().rate;
    const int64_t decoded = int64_t(Decoded(path, rate).size());
    double stated = 0;
    for (const Link& link : c.links) {
        stated += link.seconds;
    }
    ASSERT_NEAR(stated, double(decoded) / rate, 0.05) << "ffmpeg's decode";

    auto movie = media::NewMovieFromFile(path);
    ASSERT_TRUE(movie && movie->av) << "does not open";
    EXPECT_NEAR(double(decoded) / rate, double(movie->duration) / movie->timeScale, 0.05)
        << "duration";
    std::vector<int16_t> read;
    EXPECT_TRUE(movie->av->ReadSound(0, int64_t(rate) * 60, rate, 1, &read)) << "ReadSound";
    // Each change of rate is converted on its own, its rounding a few samples off ffmpeg's.
    EXPECT_NEAR(double(decoded), double(read.size()), rate / 1000.0) << "ReadSound";

    ASSERT_TRUE(PlayToEnd(*movie)) << "stood at " << movie->time;
    EXPECT_EQ(media::MovieStop::None, movie->playStop);
    EXPECT_NEAR(double(decoded) / rate, double(device.Frames()) / device.format.rate, 0.002)
        << "played";
    movie.reset();

    media::MovieExportOptions options;
    options.video = false;
    options.soundChannels = 1;
    const std::string out = (folder.path() / "export.mov").string();
    ASSERT_EQ(media::ExportStatus::Done, media::ExportMovie(path, out, options, false, nullptr));
    const auto exported = Probe(out, "audio");
    ASSERT_TRUE(exported.count("sample_rate"));
    const int exportedRate = std::stoi(exported.at("sample_rate"));
    EXPECT_NEAR(double(decoded) / rate,
                double(Decoded(out, exportedRate).size()) / double(exportedRate), 0.002)
        << "exported";
}

// A time in the last link plays that link's tone from there to its end: the links' times start
// again from 0, so no time stamp of the file tells where it lies.
TEST_P(ChainedOgg, ATimeInTheLastLinkPlaysItFromThere) {
    const ChainCase& c = GetParam();
    const std::string path = Made(c);
    ASSERT_FALSE(path.empty());
    const Link& last = c.links.back();
    if (last.seconds < 0.2) {
        GTEST_SKIP() << "its last link is too short to be sought into";
    }
    double before = 0;
    for (size_t i = 0; i + 1 < c.links.size(); ++i) {
        before += c.links[i].seconds;
    }
    const int rate = c.links.front().rate;
    const int64_t decoded = int64_t(Decoded(path, rate).size());
    auto movie = media::NewMovieFromFile(path);
    ASSERT_TRUE(movie && movie->av);
    const double from = before + last.seconds / 4;
    media::SetMovieTime(*movie, int32_t(std::lround(from * movie->timeScale)));
    ASSERT_TRUE(PlayToEnd(*movie)) << "stood at " << movie->time;
    EXPECT_EQ(media::MovieStop::None, movie->playStop);
    const int played = device.format.rate;
    EXPECT_NEAR(double(decoded) / rate - from, double(device.Frames()) / played, 0.03)
        << "played from the time sought to the end";
    const auto frames = size_t(played / 10);
    ASSERT_GT(size_t(device.Frames()), frames);
    EXPECT_NEAR(last.frequency, Pitch(device.taken, device.format.channels, played, 0, frames), 30)
        << "the tone first heard";
}

INSTANTIATE_TEST_SUITE_P(Links, ChainedOgg, ::testing::ValuesIn(kChains),
                         [](const ::testing::TestParamInfo<ChainCase>& info) {
                             return test::CaseName(info.index, info.param.name);
                         });

} // namespace
} // namespace zr::media_test
