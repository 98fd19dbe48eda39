// Which pictures of a stream read by its time stamps show, for every reader of a movie: each takes
// a frame of the stream's base rate, and one stamped well before the frame the picture before took
// is passed over. Stamps of real files' damaged and crowded streams are tried, with streams whose
// stamps do not move on at all (then counted, every picture shown) and seeks.

#include "platform/media/ShownPictures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace zr::media_test {
namespace {

using media::ShownPictures;
using Verdict = ShownPictures::Verdict;

constexpr int64_t kNone = AV_NOPTS_VALUE;

struct ShownCase {
    const char* name;
    AVRational rate;
    AVRational timeBase;
    int64_t start;
    std::vector<int64_t> stamps;
    std::string verdicts;  // one a stamp: S shown, P passed over, U stamps unusable
    int64_t endMicros = 0; // where the movie's pictures end; 0: nowhere
};

void PrintTo(const ShownCase& c, std::ostream* out) {
    *out << c.name;
}

char Letter(Verdict verdict) {
    switch (verdict) {
    case Verdict::Shown:
        return 'S';
    case Verdict::PassedOver:
        return 'P';
    case Verdict::StampsUnusable:
        return 'U';
    }
    return '?';
}

// 25 a second, stamped in milliseconds.
constexpr AVRational kMs{1, 1000};
constexpr AVRational k25{25, 1};

const ShownCase kCases[] = {
    {"every picture in its own frame", k25, kMs, 0, {0, 40, 80, 120, 160}, "SSSSS"},
    {"a start other than 0", k25, kMs, 1000, {1000, 1040, 1080}, "SSS"},
    {"frames skipped by a variable rate", k25, kMs, 0, {0, 40, 200, 240, 1000}, "SSSSS"},
    {"stamps rounded to the millisecond",
     {30000, 1001},
     kMs,
     0,
     {0, 33, 67, 100, 133, 167},
     "SSSSSS"},
    // A damaged stream's decoder gives a picture stamped before the one it gave last, then one
    // stamped as that one was (as a real file's does: 2822, 2739, 2822 at 83 a frame).
    {"a picture out of turn",
     {2500, 83},
     {1, 2500},
     166,
     {2573, 2822, 2739, 2822, 2905, 2988},
     "SSPSSS"},
    {"a stamp repeated once", k25, kMs, 0, {0, 40, 40, 80, 120}, "SSSSS"},
    // Pictures crowded into less than a frame: the third would show two frames after its time.
    {"pictures crowded into a frame",
     {117, 4},
     {1, 16000},
     0,
     {0, 80, 112, 304, 6864, 7408},
     "SSPSSS"},
    // Twice the base rate: each a frame later than its time, until one falls behind.
    {"pictures twice as fast as the rate", k25, kMs, 0, {0, 20, 40, 60, 80}, "SSSSP"},
    {"a stamp well before the last", k25, kMs, 0, {0, 40, 80, 120, 40, 160}, "SSSSPS"},
    // No stamps to judge by: counted from there on, every picture shown.
    {"stamped 0 throughout", k25, kMs, 0, {0, 0, 0, 0}, "SSUU"},
    {"no stamp", k25, kMs, 0, {0, 40, kNone, 120}, "SSUU"},
    {"the first without a stamp", k25, kMs, 0, {kNone, 40}, "UU"},
    {"stamps that go back twice in a row", k25, kMs, 0, {0, 400, 300, 200, 500}, "SSPUU"},
    // A damaged stamp past the movie's end takes no frame: the pictures after it still show.
    {"a stamp far past the end", k25, kMs, 0, {0, 40, 32847, 120, 160}, "SSPSS", 2360000},
    {"the last picture within the end", k25, kMs, 1000, {1000, 1040, 3360}, "SSS", 2360000},
    {"a picture a hair past the end", k25, kMs, 1000, {1000, 1040, 3361}, "SSP", 2360000},
};

class ShownPicturesRule : public ::testing::TestWithParam<ShownCase> {};

TEST_P(ShownPicturesRule, ShowsEachPictureUnlessStampedWellBeforeTheFrameBefore) {
    const ShownCase& c = GetParam();
    ShownPictures shown(c.rate, c.timeBase, c.start, c.endMicros);
    std::string verdicts;
    for (const int64_t stamp : c.stamps) {
        verdicts += Letter(shown.Judge(stamp));
    }
    EXPECT_EQ(verdicts, c.verdicts);
}

INSTANTIATE_TEST_SUITE_P(Stamps, ShownPicturesRule, ::testing::ValuesIn(kCases));

TEST(ShownPictures, ASeekJudgesTheNextPictureAsAFirstOne) {
    ShownPictures shown(k25, kMs, 0, 0);
    for (const int64_t stamp : {0, 0, 0}) {
        (void)shown.Judge(stamp);
    }
    ASSERT_EQ(shown.Judge(40), Verdict::StampsUnusable) << "unusable stays until a seek";
    shown.Forget();
    EXPECT_EQ(shown.Judge(400), Verdict::Shown);
    EXPECT_EQ(shown.Judge(440), Verdict::Shown);
    shown.Forget();
    EXPECT_EQ(shown.Judge(0), Verdict::Shown) << "a seek back starts from nothing";
}

TEST(ShownPictures, DamagedStampsFarApartStayNumbers) {
    ShownPictures shown(k25, kMs, 0, 0);
    EXPECT_EQ(shown.Judge(INT64_MIN + 1), Verdict::Shown);
    EXPECT_EQ(shown.Judge(INT64_MAX), Verdict::Shown);
    EXPECT_EQ(shown.Judge(0), Verdict::PassedOver);
}

TEST(ShownPictures, WithoutARateEveryPictureThatMovesOnShows) {
    ShownPictures shown;
    EXPECT_EQ(shown.Judge(0), Verdict::Shown);
    EXPECT_EQ(shown.Judge(1), Verdict::Shown);
    EXPECT_EQ(shown.Judge(1), Verdict::Shown);
    EXPECT_EQ(shown.Judge(1), Verdict::StampsUnusable);
}

struct RateCase {
    const char* name;
    AVRational base;
    AVRational average;
    AVRational want;
};

void PrintTo(const RateCase& c, std::ostream* out) {
    *out << c.name;
}

const RateCase kRates[] = {
    {"the base rate", {117, 4}, {745000, 35229}, {117, 4}},
    {"a time base taken for a rate", {1000, 1}, {30, 1}, {30, 1}},
    {"a fast camera's base", {240, 1}, {120, 1}, {240, 1}},
    {"no base: the average", {0, 0}, {24, 1}, {24, 1}},
    {"neither", {0, 0}, {0, 0}, {25, 1}},
};

class BaseRate : public ::testing::TestWithParam<RateCase> {};

TEST_P(BaseRate, IsTheRateEveryStampFallsOn) {
    const RateCase& c = GetParam();
    AVStream stream{};
    stream.r_frame_rate = c.base;
    stream.avg_frame_rate = c.average;
    stream.time_base = {1, 90000};
    const AVRational rate = media::BaseFrameRate(&stream);
    EXPECT_EQ(av_cmp_q(rate, c.want), 0) << rate.num << "/" << rate.den;
}

INSTANTIATE_TEST_SUITE_P(Streams, BaseRate, ::testing::ValuesIn(kRates));

} // namespace
} // namespace zr::media_test
