// The gap rule on frames made here: sound is given as decoded, every frame in its order, and
// silence goes before a frame only where the stamps jump on past the threshold and the next
// frame's stamp bears the jump out, no longer than what remains of the movie. Jitter, overlaps,
// codec block changes, one frame stamped out of turn, stamps near the limits of 64 bits and frames
// shorter than the container's unit are tried too.

#include "platform/media/SoundGaps.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace zr::media_test {
namespace {

using media::FramePtr;
using media::SoundGaps;

constexpr int kRate = 48000;
constexpr int64_t kMs = 1000; // microseconds

struct Stamped {
    int64_t stamp; // in the case's time base; AV_NOPTS_VALUE for none
    int samples;
};

struct GapRuleCase {
    const char* name;
    AVRational base;
    std::vector<Stamped> frames;
    int64_t movieMicros;
    bool counted;
    int64_t silence;   // sample frames of silence at kRate, in all
    size_t before;     // the frame the silence goes before (when there is some)
    int64_t tolerance; // sample frames the silence may stray by
};

void PrintTo(const GapRuleCase& c, std::ostream* out) {
    *out << c.name;
}

// `count` frames of `samples` each, stamped in milliseconds from `from` on as they follow one
// another, each moved by `moves` in turn.
std::vector<Stamped> InMilliseconds(int count, int samples, int64_t from,
                                    const std::vector<int64_t>& moves = {0}) {
    std::vector<Stamped> frames;
    for (int i = 0; i < count; ++i) {
        const int64_t at = from + int64_t(i) * samples * 1000 / kRate;
        frames.push_back({at + moves[size_t(i) % moves.size()], samples});
    }
    return frames;
}

std::vector<Stamped> Then(std::vector<Stamped> a, const std::vector<Stamped>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Vorbis's packets as its block sizes change: 1,024 samples, then 576 and 128 at a short block;
// stamps taken from the long blocks' count, each 448 samples off where the short ones run.
std::vector<Stamped> VorbisBlocks() {
    std::vector<Stamped> frames;
    int64_t at = 0;
    for (int i = 0; i < 60; ++i) {
        const int samples = i % 6 == 3 ? 576 : i % 6 == 4 ? 128 : 1024;
        const int64_t off = i % 6 == 4 ? 448 : 0;
        frames.push_back({(at + off) * 1000 / kRate, samples});
        at += samples;
    }
    return frames;
}

// Frames of 20 ms stamped 21 ms apart: a recording's clock running fast of its sound.
std::vector<Stamped> Drifting(int count) {
    std::vector<Stamped> frames;
    for (int i = 0; i < count; ++i) {
        frames.push_back({int64_t(i) * 21, 960});
    }
    return frames;
}

// Frames of 16 samples (a third of a millisecond) stamped in whole seconds, an hour's gap after
// the first second.
std::vector<Stamped> TinyInSeconds() {
    std::vector<Stamped> frames;
    for (int part = 0; part < 2; ++part) {
        const int64_t from = part * int64_t(3601) * kRate;
        for (int64_t at = 0; at < kRate; at += 16) {
            frames.push_back({(from + at + kRate / 2) / kRate, 16});
        }
    }
    return frames;
}

const std::vector<int64_t> kJitter = {0, 9, -4, 14, -3, 3, -8, 6, 12, -5};
const AVRational kMilliseconds{1, 1000};
constexpr int64_t kHour = 3600 * 1000 * kMs;

std::vector<GapRuleCase> Cases() {
    const auto steady = InMilliseconds(50, 960, 0);
    return {
        {"steady", kMilliseconds, steady, 2000 * kMs, false, 0, 0, 0},
        {"jitter", kMilliseconds, InMilliseconds(50, 960, 0, kJitter), 2000 * kMs, false, 0, 0, 0},
        {"overlaps", kMilliseconds, InMilliseconds(50, 960, 0, {0, 0, 0, 0, -10}), 2000 * kMs,
         false, 0, 0, 0},
        {"vorbis-blocks", kMilliseconds, VorbisBlocks(), 2000 * kMs, false, 0, 0, 0},
        {"jitter-spike", kMilliseconds,
         InMilliseconds(200, 960, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 80}), 5000 * kMs, false, 0, 0, 0},
        {"clock-drift", kMilliseconds, Drifting(200), 5000 * kMs, false, 0, 0, 0},
        {"gap", kMilliseconds, Then(InMilliseconds(25, 960, 0), InMilliseconds(25, 960, 2500)),
         5000 * kMs, false, 2 * kRate, 25, 0},
        {"gap-without-stamps-after", kMilliseconds,
         Then(InMilliseconds(25, 960, 0),
              {{2500, 960}, {AV_NOPTS_VALUE, 960}, {AV_NOPTS_VALUE, 960}}),
         5000 * kMs, false, 2 * kRate, 25, 0},
        {"one-stamp-out-of-turn", kMilliseconds,
         Then(Then(InMilliseconds(25, 960, 0), {{2500, 960}}), InMilliseconds(24, 960, 520)),
         5000 * kMs, false, 0, 0, 0},
        {"gap-at-the-end", kMilliseconds, Then(InMilliseconds(25, 960, 0), {{2500, 960}}),
         5000 * kMs, false, 0, 0, 0},
        {"gap-past-the-movie", kMilliseconds,
         Then(InMilliseconds(25, 960, 0), InMilliseconds(25, 960, int64_t(1) << 56)), 2000 * kMs,
         false, 0, 0, 0},
        {"gap-in-a-movie-of-no-length", kMilliseconds,
         Then(InMilliseconds(25, 960, 0), InMilliseconds(25, 960, 2500)), 0, false, 0, 0, 0},
        {"counted", kMilliseconds, Then(InMilliseconds(25, 960, 0), InMilliseconds(25, 960, 2500)),
         5000 * kMs, true, 0, 0, 0},
        {"stamps-at-the-limits",
         {1, 1},
         {{INT64_MIN + 1, 960}, {INT64_MAX - 1, 960}, {INT64_MAX, 960}, {-INT64_MAX, 960}},
         5000 * kMs,
         false,
         0,
         0,
         0},
        {"tiny-frames-in-seconds",
         {1, 1},
         TinyInSeconds(),
         2 * kHour,
         false,
         3600 * int64_t(kRate),
         3000,
         kRate},
    };
}

// A decoded frame of `samples` mono samples stamped `stamp`.
FramePtr Frame(int64_t stamp, int samples) {
    FramePtr frame(av_frame_alloc());
    frame->format = AV_SAMPLE_FMT_S16;
    frame->sample_rate = kRate;
    frame->nb_samples = samples;
    av_channel_layout_default(&frame->ch_layout, 1);
    EXPECT_EQ(0, av_frame_get_buffer(frame.get(), 0));
    frame->best_effort_timestamp = stamp;
    return frame;
}

class GapRule : public ::testing::TestWithParam<GapRuleCase> {};

TEST_P(GapRule, GivesEveryFrameAndSilenceOnlyForARealGap) {
    const GapRuleCase& c = GetParam();
    SoundGaps gaps;
    gaps.Start(c.base, c.counted, c.movieMicros);
    int64_t silence = 0;
    std::vector<int64_t> given; // the stamps of the frames given, in order
    size_t silenceBefore = 0;
    const auto drain = [&] {
        while (gaps.Due() > 0) {
            silence += gaps.Take();
            silenceBefore = given.size();
        }
        while (const AVFrame* out = gaps.Next()) {
            given.push_back(out->best_effort_timestamp);
        }
    };
    for (const Stamped& s : c.frames) {
        ASSERT_TRUE(gaps.Place(Frame(s.stamp, s.samples).get(), kRate));
        drain();
    }
    gaps.End();
    drain();

    ASSERT_EQ(c.frames.size(), given.size());
    for (size_t i = 0; i < given.size(); ++i) {
        EXPECT_EQ(c.frames[i].stamp, given[i]) << "frame " << i;
    }
    EXPECT_NEAR(double(c.silence), double(silence), double(c.tolerance));
    if (c.silence > 0) {
        EXPECT_EQ(c.before, silenceBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(Stamps, GapRule, ::testing::ValuesIn(Cases()), [](const auto& info) {
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
});

// Silence before a time sought is not due; a seek forgets the frame held and the silence due.
TEST(GapRuleSeek, SilenceBeforeTheTimeSoughtIsDropped) {
    SoundGaps gaps;
    gaps.Start(kMilliseconds, false, 5000 * kMs);
    for (const int64_t stamp : {0, 20, 2040, 2060}) {
        ASSERT_TRUE(gaps.Place(Frame(stamp, 960).get(), kRate));
        while (gaps.Next()) {
        }
    }
    ASSERT_EQ(2 * kRate, gaps.Due());
    gaps.NotBefore(1540 * kMs);
    EXPECT_EQ(kRate / 2, gaps.Due());

    ASSERT_TRUE(gaps.Place(Frame(5000, 960).get(), kRate));
    gaps.Forget();
    EXPECT_EQ(0, gaps.Due());
    EXPECT_EQ(nullptr, gaps.Next());
}

} // namespace
} // namespace zr::media_test
