// The sound read of a movie whose sound track is damaged: FLAC frames in Matroska overwritten
// with zeros from one frame on. A few damaged frames are skipped and the read goes on; damage that
// goes on fails the read past it (and every read on from there), keeping what came before it,
// while a read that ends before it succeeds.

#include "MovieFiles.h"

#include "platform/media/AvMovie.h"
#include "tests/support/MediaTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace zr::media_test {
namespace {

namespace media = zr::media;

constexpr int kSeconds = 20;
constexpr int64_t kFrameSamples = 1152; // a FLAC frame's samples
constexpr size_t kFirstDamaged = 100;   // the first frame overwritten
constexpr int64_t kBefore = 90 * 1152;  // sample frames well before the damage
constexpr int64_t kWhole = 44100 * 30;  // more than the sound lasts

// A mono FLAC movie in Matroska whose frames from kFirstDamaged on, `damaged` of them, are
// overwritten with zeros where their data lies (the blocks around them stay whole).
std::string DamagedSoundMovie(const std::string& name, size_t damaged) {
    const std::string path = ScratchPath(name);
    EXPECT_TRUE(test::runFfmpeg(
        {"-f", "lavfi", "-i",
         "sine=frequency=440:sample_rate=44100:duration=" + std::to_string(kSeconds), "-c:a",
         "flac", "-frame_size", std::to_string(kFrameSamples), path}));
    const std::vector<std::pair<long, long>> where = PacketPlaces(path, "a");
    EXPECT_GT(where.size(), kFirstDamaged);
    std::ifstream in(path, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    in.close();
    const std::string sync = "\xff\xf8"; // where a FLAC frame starts
    for (size_t i = kFirstDamaged; i < std::min(where.size(), kFirstDamaged + damaged); ++i) {
        const size_t at = bytes.find(sync, size_t(where[i].first));
        EXPECT_LT(at, size_t(where[i].first) + 64) << "frame " << i;
        bytes.replace(at, size_t(where[i].second), size_t(where[i].second), '\0');
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), std::streamsize(bytes.size()));
    return path;
}

struct DamageCase {
    const char* name;
    size_t damaged; // frames in a row
    bool goesOn;    // the sound cannot go on past them
};

void PrintTo(const DamageCase& c, std::ostream* out) {
    *out << c.damaged << " frames damaged" << (c.goesOn ? ", too many to go on" : "");
}

class DamagedSound : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedSound, ReadsBeforeTheDamageSucceedAndReadsPastDamageThatGoesOnFail) {
    const DamageCase& c = GetParam();
    const auto movie =
        media::AvMovie::OpenFile(DamagedSoundMovie(std::string(c.name) + ".mkv", c.damaged));
    ASSERT_TRUE(movie);

    std::vector<int16_t> samples;
    EXPECT_TRUE(movie->ReadSound(0, kBefore, 0, 1, &samples));
    EXPECT_EQ(kBefore, int64_t(samples.size()));

    // Read again from the start, through the damage to the end.
    EXPECT_EQ(!c.goesOn, movie->ReadSound(0, kWhole, 0, 1, &samples));
    const int64_t intact = int64_t(kFirstDamaged) * kFrameSamples;
    if (c.goesOn) {
        // What came before the damage is kept, and nothing past it.
        EXPECT_GE(int64_t(samples.size()), intact - kFrameSamples);
        EXPECT_LE(int64_t(samples.size()), intact);
        // The failure stays: reading on does not resume past the gap.
        const int64_t cursor = int64_t(samples.size());
        EXPECT_FALSE(movie->ReadSound(cursor, kWhole, 0, 1, &samples));
        EXPECT_TRUE(samples.empty());
    } else {
        // The frames after the damaged ones are read too.
        EXPECT_GT(int64_t(samples.size()),
                  int64_t(kSeconds) * 44100 - int64_t(c.damaged + 2) * kFrameSamples);
    }

    // A read that ends before the damage starts the sound again and succeeds.
    EXPECT_TRUE(movie->ReadSound(0, kBefore, 0, 1, &samples));
    EXPECT_EQ(kBefore, int64_t(samples.size()));
}

INSTANTIATE_TEST_SUITE_P(Runs, DamagedSound,
                         ::testing::Values(DamageCase{"one_frame", 1, false},
                                           DamageCase{"short_run", 40, false},
                                           DamageCase{"goes_on", 300, true},
                                           DamageCase{"to_the_end", 1000, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zr::media_test
