// The gaps of a mask's row found a word at a time are the clear runs between set runs that a walk
// over the row's pixels finds: the same counts by width, the same starts of gaps of each width,
// the same ends, for rows of all kinds and lengths across word edges.
#include "platform/toolbox/RowGaps.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace zr::tb {
namespace {

// A clear run as a half-open span of pixel indices, so its width is end - start.
struct Gap {
    int start;
    int end;
};

// The gaps of a row of pixels, one pixel at a time.
std::vector<Gap> GapsOf(const std::vector<bool>& pixels) {
    std::vector<Gap> gaps;
    // lastSet is the most recent set pixel, and -1 until one is seen. A gap is recorded only
    // between two set pixels, so clear pixels before the first set pixel and after the last are
    // never gaps. For pixels 1,0,0,1, lastSet is 0 when x reaches 3, and 3 > 1 records {1, 3}, a
    // gap of width 2.
    int lastSet = -1;
    for (int x = 0; x < int(pixels.size()); ++x) {
        if (!pixels[size_t(x)])
            continue;
        if (lastSet >= 0 && x > lastSet + 1)
            gaps.push_back({lastSet + 1, x});
        lastSet = x;
    }
    return gaps;
}

std::vector<uint64_t> WordsOf(const std::vector<bool>& pixels) {
    // Pixel x goes to bit x % 64 of word x / 64, low bit first. The word count rounds up, so 65
    // pixels take two words and the unused high bits of the last word stay zero.
    std::vector<uint64_t> words((pixels.size() + 63) / 64);
    for (size_t x = 0; x < pixels.size(); ++x)
        words[x / 64] |= uint64_t(pixels[x]) << (x % 64);
    return words;
}

std::vector<bool> Row(int length, const std::function<bool(int)>& set) {
    std::vector<bool> pixels(static_cast<size_t>(length));
    for (int x = 0; x < length; ++x)
        pixels[size_t(x)] = set(x);
    return pixels;
}

// Runs of set and clear pixels of random widths up to `widest`.
std::vector<bool> RandomRow(std::mt19937& random, int length, int widest) {
    // The first run is set or clear at random, and runs then alternate, each 1 to widest pixels
    // wide. The last run may overshoot the length, so resize trims it. With widest 1 the row
    // alternates pixel by pixel from a random phase.
    std::vector<bool> pixels;
    for (bool set = random() % 2; int(pixels.size()) < length; set = !set)
        pixels.insert(pixels.end(), 1 + random() % unsigned(widest), set);
    pixels.resize(size_t(length));
    return pixels;
}

void ExpectGapsOf(const std::vector<bool>& pixels) {
    const std::vector<uint64_t> words = WordsOf(pixels);
    RowGaps gaps;
    gaps.Reset(words);
    const std::vector<Gap> expected = GapsOf(pixels);

    // first is the first set pixel, end is one past the last, and runs counts set pixels whose
    // left neighbour is clear or that sit at x == 0. A row with no set pixel keeps end at 0, which
    // is the only case Empty() must report, and keeps first at 0.
    int first = 0;
    int end = 0;
    size_t runs = 0;
    for (int x = 0; x < int(pixels.size()); ++x) {
        if (!pixels[size_t(x)])
            continue;
        if (end == 0)
            first = x;
        runs += x == 0 || !pixels[size_t(x) - 1];
        end = x + 1;
    }
    EXPECT_EQ(gaps.Empty(), end == 0);
    EXPECT_EQ(gaps.First(), first);
    EXPECT_EQ(gaps.End(), end);
    EXPECT_EQ(gaps.Runs(), runs);

    std::map<int, uint64_t> byWidth;
    for (const Gap& gap : expected)
        ++byWidth[gap.end - gap.start];
    RowGaps::Widths widths;
    gaps.CountWidths(&widths);
    std::map<int, uint64_t> found;
    // Widths below kCountedWidths are tallied in counted, whose index 0 stays unread because a gap
    // is at least one pixel wide. Each wider gap appears once in wider with its width, so both
    // sources merge into one histogram to compare.
    for (int width = 1; width < RowGaps::kCountedWidths; ++width) {
        if (widths.counted[width])
            found[width] = widths.counted[width];
    }
    for (const int width : widths.wider) {
        EXPECT_GE(width, RowGaps::kCountedWidths);
        ++found[width];
    }
    EXPECT_EQ(found, byWidth);

    // Width 0 makes every gap wider. Widths past the row's length can match no gap, so both
    // outputs must come back all zero.
    for (int width = 0; width <= int(pixels.size()) + 1; ++width) {
        std::vector<uint64_t> exactly;
        std::vector<uint64_t> wider;
        gaps.StartsOfGaps(width, &exactly, &wider);
        std::vector<uint64_t> wantExactly(words.size());
        std::vector<uint64_t> wantWider(words.size());
        // Gaps narrower than width land in neither bitmap. Each start bit sits in the word of its
        // pixel, and the expected bitmaps have one word per row word.
        for (const Gap& gap : expected) {
            const int gapWidth = gap.end - gap.start;
            if (gapWidth >= width)
                (gapWidth == width ? wantExactly : wantWider)[size_t(gap.start) / 64] |=
                    uint64_t(1) << (gap.start % 64);
        }
        EXPECT_EQ(exactly, wantExactly) << "exactly " << width;
        EXPECT_EQ(wider, wantWider) << "wider than " << width;
    }
    // GapEnd, given a gap's start pixel, must give the pixel one past that gap.
    for (const Gap& gap : expected)
        EXPECT_EQ(gaps.GapEnd(gap.start), gap.end);
}

TEST(RowGaps, FindTheClearRunsBetweenSetRuns) {
    const std::vector<std::pair<std::string, std::vector<bool>>> rows = {
        {"clear", Row(130, [](int) { return false; })},
        {"set", Row(130, [](int) { return true; })},
        {"one pixel", Row(1, [](int) { return true; })},
        {"one pixel at a word's end", Row(64, [](int x) { return x == 63; })},
        {"two pixels a word apart", Row(200, [](int x) { return x == 5 || x == 69; })},
        {"checkerboard", Row(257, [](int x) { return x % 2 == 0; })},
        {"clear edges", Row(190, [](int x) { return x > 10 && x < 180 && x % 3 == 0; })},
        {"gap across a word edge", Row(128, [](int x) { return x < 60 || x > 70; })},
        {"gap of a whole word", Row(192, [](int x) { return x < 64 || x >= 128; })},
        {"gap of two words and one", Row(250, [](int x) { return x == 0 || x == 129; })},
        {"last pixel of the last word", Row(128, [](int x) { return x == 0 || x == 127; })},
    };
    for (const auto& [name, pixels] : rows) {
        SCOPED_TRACE(name);
        ExpectGapsOf(pixels);
    }
}

TEST(RowGaps, RandomRowsOfEveryLengthAndRunWidth) {
    // The fixed seed makes every run see the same 100 rows: five lengths around and past one and
    // two words, five run widths and four rows each.
    std::mt19937 random(7);
    for (const int length : {63, 64, 65, 200, 333}) {
        for (const int widest : {1, 3, 9, 40, 150}) {
            for (int i = 0; i < 4; ++i) {
                SCOPED_TRACE(::testing::Message() << length << " runs to " << widest << " #" << i);
                ExpectGapsOf(RandomRow(random, length, widest));
            }
        }
    }
}

TEST(RowGaps, AnotherRowReplacesTheFirst) {
    RowGaps gaps;
    const std::vector<uint64_t> wide = WordsOf(Row(300, [](int x) { return x % 100 == 0; }));
    gaps.Reset(wide);
    // Pixels 0, 1 and 3 are set, so there is one gap, at pixel 2, of width 1. It shows as bit 2 in
    // exactly, with nothing wider, and the end is 4. Each bitmap has one word, not the five of the
    // earlier row.
    const std::vector<uint64_t> narrow = {0b1011};
    gaps.Reset(narrow);
    std::vector<uint64_t> exactly;
    std::vector<uint64_t> wider;
    gaps.StartsOfGaps(1, &exactly, &wider);
    EXPECT_EQ(exactly, std::vector<uint64_t>{0b0100});
    EXPECT_EQ(wider, std::vector<uint64_t>{0});
    EXPECT_EQ(gaps.End(), 4);
    const std::vector<uint64_t> clear(3);
    gaps.Reset(clear);
    EXPECT_TRUE(gaps.Empty());
    // After three clear words, even width 0 finds no gap, and both bitmaps are three zero words.
    gaps.StartsOfGaps(0, &exactly, &wider);
    EXPECT_EQ(exactly, clear);
    EXPECT_EQ(wider, clear);
}

} // namespace
} // namespace zr::tb
