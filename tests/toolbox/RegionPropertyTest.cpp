// Banded regions against a plain set of pixels: every operation on random small regions gives
// exactly the pixels the set gives, and every result keeps the banded form (so equal pixel sets
// compare equal).

#include "ToolboxTestSupport.h"

#include "platform/toolbox/QuickDraw.h"
#include "platform/toolbox/Region.h"

#include <array>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace zr::tb {
namespace {

using Pixels = std::set<std::pair<int, int>>; // (h, v)

// Where the random rectangles start; they reach a few pixels further.
constexpr int kLow = -3;
constexpr int kHigh = 13;
constexpr int kRounds = 400;

Pixels PixelsOf(const Rect& r) {
    Pixels out;
    for (int v = r.top; v < r.bottom; ++v) {
        for (int h = r.left; h < r.right; ++h)
            out.insert({h, v});
    }
    return out;
}

Pixels PixelsOf(const Region& region) {
    Pixels out;
    for (const Rect& r : region.Rects()) {
        const Pixels part = PixelsOf(r);
        out.insert(part.begin(), part.end());
    }
    return out;
}

// The pixels of a or b for which keep(in a, in b) holds.
template <class Keep> Pixels Combine(const Pixels& a, const Pixels& b, Keep keep) {
    Pixels either = a;
    either.insert(b.begin(), b.end());
    Pixels out;
    for (const auto& pixel : either) {
        if (keep(a.count(pixel) != 0, b.count(pixel) != 0))
            out.insert(pixel);
    }
    return out;
}

std::string Describe(const Region& region) {
    std::ostringstream out;
    for (const Rect& r : region.Rects())
        out << "[" << r.left << "," << r.top << "-" << r.right << "," << r.bottom << ")";
    return out.str();
}

// The banded form: bands top down without overlap, spans left to right with gaps, and no two
// touching bands with the same spans.
::testing::AssertionResult Banded(const Region& region) {
    const std::vector<Rect>& rects = region.Rects();
    size_t previousBand = 0;
    size_t band = 0;
    for (size_t i = 0; i < rects.size(); ++i) {
        const Rect& r = rects[i];
        if (r.IsEmpty())
            return ::testing::AssertionFailure() << "empty rectangle in " << Describe(region);
        if (i == 0)
            continue;
        const Rect& before = rects[i - 1];
        if (r.top == before.top) {
            if (r.bottom != before.bottom || r.left <= before.right)
                return ::testing::AssertionFailure() << "bad band in " << Describe(region);
            continue;
        }
        if (r.top < before.bottom)
            return ::testing::AssertionFailure() << "overlapping bands in " << Describe(region);
        previousBand = band;
        band = i;
        if (r.top != before.bottom)
            continue;
        size_t end = band;
        while (end < rects.size() && rects[end].top == r.top)
            ++end;
        bool same = end - band == band - previousBand;
        for (size_t k = 0; same && k < end - band; ++k) {
            same = rects[previousBand + k].left == rects[band + k].left &&
                   rects[previousBand + k].right == rects[band + k].right;
        }
        if (same)
            return ::testing::AssertionFailure() << "unmerged bands in " << Describe(region);
    }
    return ::testing::AssertionSuccess();
}

class RegionProperty : public ::testing::Test {
protected:
    int Coordinate() { return std::uniform_int_distribution<int>(kLow, kHigh)(random_); }
    Rect RandomRect() {
        const int left = Coordinate();
        const int top = Coordinate();
        Rect r;
        SetRect(&r, left, top, left + std::uniform_int_distribution<int>(0, 6)(random_),
                top + std::uniform_int_distribution<int>(0, 6)(random_));
        return r;
    }
    // A region of a few random rectangles, overlapping or not, and its pixels.
    std::pair<Region, Pixels> RandomRegion() {
        std::vector<Rect> rects;
        Pixels pixels;
        const int count = std::uniform_int_distribution<int>(0, 6)(random_);
        for (int i = 0; i < count; ++i) {
            rects.push_back(RandomRect());
            const Pixels part = PixelsOf(rects.back());
            pixels.insert(part.begin(), part.end());
        }
        return {Region::FromRects(rects), pixels};
    }
    void ExpectSame(const Region& region, const Pixels& expected, const char* what) {
        EXPECT_TRUE(Banded(region)) << what;
        EXPECT_EQ(PixelsOf(region), expected) << what << ": " << Describe(region);
        EXPECT_EQ(region.Area(), long(expected.size())) << what;
    }

    std::mt19937 random_{20240611};
};

TEST_F(RegionProperty, RectanglesBuildTheirUnion) {
    for (int round = 0; round < kRounds; ++round) {
        auto [region, pixels] = RandomRegion();
        ExpectSame(region, pixels, "from rectangles");
        // Any order of the same rectangles gives the same rectangles.
        std::vector<Rect> reversed(region.Rects().rbegin(), region.Rects().rend());
        EXPECT_EQ(Region::FromRects(reversed), region);
    }
}

TEST_F(RegionProperty, SetOperationsGiveTheSetsPixels) {
    for (int round = 0; round < kRounds; ++round) {
        auto [a, pa] = RandomRegion();
        auto [b, pb] = RandomRegion();
        ExpectSame(a.Union(b), Combine(pa, pb, [](bool x, bool y) { return x || y; }), "union");
        ExpectSame(a.Intersect(b), Combine(pa, pb, [](bool x, bool y) { return x && y; }),
                   "intersect");
        ExpectSame(a.Subtract(b), Combine(pa, pb, [](bool x, bool y) { return x && !y; }),
                   "subtract");
        ExpectSame(a.Xor(b), Combine(pa, pb, [](bool x, bool y) { return x != y; }), "xor");
        // Equal sets are equal regions, however they were made.
        EXPECT_EQ(a.Union(b), b.Union(a));
        EXPECT_EQ(a.Xor(b), a.Union(b).Subtract(a.Intersect(b)));
        const bool bInA = Combine(pa, pb, [](bool x, bool y) { return y && !x; }).empty();
        EXPECT_EQ(a.Union(b) == a, bInA);
    }
}

TEST_F(RegionProperty, OffsetContainsIntersectsAndBounds) {
    for (int round = 0; round < kRounds; ++round) {
        auto [region, pixels] = RandomRegion();
        for (int v = kLow - 2; v <= kHigh + 8; ++v) {
            for (int h = kLow - 2; h <= kHigh + 8; ++h)
                ASSERT_EQ(region.Contains(Point{int16_t(v), int16_t(h)}), pixels.count({h, v}) != 0)
                    << h << "," << v << " in " << Describe(region);
        }
        const Rect probe = RandomRect();
        bool touches = false;
        for (const auto& pixel : PixelsOf(probe))
            touches = touches || pixels.count(pixel);
        EXPECT_EQ(region.Intersects(probe), touches) << Describe(region);

        Rect bounds;
        for (const auto& [h, v] : pixels)
            UnionRect(bounds, MakeRect(h, v, 1, 1), &bounds);
        EXPECT_EQ(region.Bounds(), bounds);

        const int dh = std::uniform_int_distribution<int>(-5, 5)(random_);
        const int dv = std::uniform_int_distribution<int>(-5, 5)(random_);
        Pixels moved;
        for (const auto& [h, v] : pixels)
            moved.insert({h + dh, v + dv});
        Region offset = region;
        offset.Offset(dh, dv);
        ExpectSame(offset, moved, "offset");
    }
}

// Scaling maps each pixel onto the rectangle between the images of its edges.
TEST_F(RegionProperty, MapScalesEveryPixelsEdges) {
    for (int round = 0; round < kRounds; ++round) {
        auto [region, pixels] = RandomRegion();
        const Rect from =
            MakeRect(Coordinate(), Coordinate(), std::uniform_int_distribution<int>(1, 12)(random_),
                     std::uniform_int_distribution<int>(1, 12)(random_));
        const Rect to =
            MakeRect(Coordinate(), Coordinate(), std::uniform_int_distribution<int>(1, 30)(random_),
                     std::uniform_int_distribution<int>(1, 30)(random_));
        auto scale = [](int value, int origin, int size, int toOrigin, int toSize) {
            return toOrigin + int((long(value) - origin) * toSize / size);
        };
        Pixels expected;
        for (const auto& [h, v] : pixels) {
            Rect image;
            SetRect(&image, scale(h, from.left, from.Width(), to.left, to.Width()),
                    scale(v, from.top, from.Height(), to.top, to.Height()),
                    scale(h + 1, from.left, from.Width(), to.left, to.Width()),
                    scale(v + 1, from.top, from.Height(), to.top, to.Height()));
            const Pixels part = PixelsOf(image);
            expected.insert(part.begin(), part.end());
        }
        const Region mapped = region.Map(from, to);
        EXPECT_TRUE(Banded(mapped));
        EXPECT_EQ(PixelsOf(mapped), expected)
            << Describe(region) << " onto " << to.Width() << "x" << to.Height();
    }
}

TEST_F(RegionProperty, MapOntoNothingOrTurnedIsEmpty) {
    const Region square(MakeRect(0, 0, 4, 4));
    const Rect frame = MakeRect(0, 0, 4, 4);
    EXPECT_TRUE(square.Map(frame, Rect{}).IsEmpty());
    EXPECT_TRUE(square.Map(Rect{}, frame).IsEmpty());
    Rect turned;
    SetRect(&turned, 4, 0, 0, 4);
    EXPECT_TRUE(square.Map(frame, turned).IsEmpty());
}

TEST_F(RegionProperty, OffsetCutsWhatLeavesTheCoordinateRange) {
    Region region(MakeRect(32760, 0, 7, 2));
    region.Offset(5, 0);
    EXPECT_EQ(region, Region(MakeRect(32765, 0, 2, 2)));
    region.Offset(100, 0);
    EXPECT_TRUE(region.IsEmpty());
}

class BitMapRegion : public testing::ToolboxTest {};

TEST_F(BitMapRegion, DarkPixelsOfRandomPicturesAreTheRegion) {
    std::mt19937 random(77);
    const Rect bounds = MakeRect(-2, 3, 11, 9);
    GWorldPtr world;
    ASSERT_EQ(NewGWorld(&world, 32, bounds), noErr);
    SetGWorld(world);
    for (int round = 0; round < 100; ++round) {
        Pixels dark;
        // Rows are often repeated, so that bands join.
        std::vector<bool> row(size_t(bounds.Width()));
        for (int v = bounds.top; v < bounds.bottom; ++v) {
            if (random() % 3 != 0) {
                for (size_t i = 0; i < row.size(); ++i)
                    row[i] = random() % 2;
            }
            for (int h = bounds.left; h < bounds.right; ++h) {
                const bool black = row[size_t(h - bounds.left)];
                SetCPixel(int16_t(h), int16_t(v),
                          black ? RGBColor{0, 0, 0} : RGBColor{0xFFFF, 0xFFFF, 0xFFFF});
                if (black)
                    dark.insert({h, v});
            }
        }
        const Region region = BitMapToRegion(world, bounds);
        EXPECT_TRUE(Banded(region));
        EXPECT_EQ(PixelsOf(region), dark);
        // A part of the picture gives the dark pixels inside it.
        const Rect part = MakeRect(0, 5, 4, 3);
        EXPECT_EQ(BitMapToRegion(world, part), region.Intersect(Region(part)));
    }
    DisposeGWorld(world);
}

TEST_F(BitMapRegion, RgbRowsGiveTheRegionOfAPortOfTheirColours) {
    std::mt19937 random(78);
    // Greys on both sides of one half and primaries, dark or light by their luminance.
    const std::vector<std::array<uint8_t, 3>> palette = {
        {0, 0, 0},   {255, 255, 255}, {127, 127, 127}, {128, 128, 128},
        {255, 0, 0}, {0, 255, 0},     {0, 0, 255},     {200, 100, 50}};
    const Rect bounds = MakeRect(-2, 3, 11, 9);
    GWorldPtr world;
    ASSERT_EQ(NewGWorld(&world, 32, bounds), noErr);
    SetGWorld(world);
    for (int round = 0; round < 100; ++round) {
        std::vector<uint8_t> rgb;
        std::vector<size_t> row(size_t(bounds.Width()));
        for (int v = bounds.top; v < bounds.bottom; ++v) {
            if (random() % 3 != 0) {
                for (size_t& colour : row)
                    colour = random() % palette.size();
            }
            for (int h = bounds.left; h < bounds.right; ++h) {
                const auto& c = palette[row[size_t(h - bounds.left)]];
                SetCPixel(
                    int16_t(h), int16_t(v),
                    RGBColor{uint16_t(c[0] * 257), uint16_t(c[1] * 257), uint16_t(c[2] * 257)});
                rgb.insert(rgb.end(), c.begin(), c.end());
            }
        }
        const Region region = RgbToRegion(rgb.data(), bounds);
        EXPECT_TRUE(Banded(region));
        EXPECT_EQ(region, BitMapToRegion(world, bounds));
    }
    EXPECT_TRUE(RgbToRegion(nullptr, bounds).IsEmpty());
    DisposeGWorld(world);
}

} // namespace
} // namespace zr::tb
