// Banded regions against a plain set of pixels: every operation on random small regions gives
// exactly the pixels the set gives, and every result keeps the banded form (so equal pixel sets
// compare equal).

#include "ToolboxTestSupport.h"

#include "platform/toolbox/QuickDraw.h"
#include "platform/toolbox/Region.h"

#include <array>
#include <random>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace zr::tb {
namespace {

using Pixels = std::set<std::pair<int, int>>; // (h, v)

// Where the random rectangles start; they reach a few pixels further.
constexpr int kLow = -3;
// Rectangles start within [kLow, kHigh] and extend up to 6 more, so every pixel lies in [−3, 19).
constexpr int kHigh = 13;
// Each property runs this many rounds from fixed seeds, so a failure repeats on every run.
constexpr int kRounds = 400;

// Rects are half-open; an empty or turned rectangle contributes no pixels.
Pixels PixelsOf(const Rect& r) {
    Pixels out;
    for (int v = r.top; v < r.bottom; ++v) {
        for (int h = r.left; h < r.right; ++h)
            out.insert({h, v});
    }
    return out;
}

// Overlapping rectangles contribute their shared pixels once, since the result is a set.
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
    // Only pixels in a or b are tested, so keep(false, false) is never consulted and pixels in
    // neither are never kept.
    Pixels either = a;
    either.insert(b.begin(), b.end());
    Pixels out;
    for (const auto& pixel : either) {
        if (keep(a.count(pixel) != 0, b.count(pixel) != 0))
            out.insert(pixel);
    }
    return out;
}

// Prints each rectangle as [left,top-right,bottom) to match half-open edges.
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
    // Index of the first rectangle of the band before the current one, and of the current band.
    size_t previousBand = 0;
    size_t band = 0;
    for (size_t i = 0; i < rects.size(); ++i) {
        const Rect& r = rects[i];
        if (r.IsEmpty())
            return ::testing::AssertionFailure() << "empty rectangle in " << Describe(region);
        if (i == 0)
            continue;
        const Rect& before = rects[i - 1];
        // Within a band every span must share the bottom and start strictly after the previous
        // span's right, so touching or overlapping spans fail.
        if (r.top == before.top) {
            if (r.bottom != before.bottom || r.left <= before.right)
                return ::testing::AssertionFailure() << "bad band in " << Describe(region);
            continue;
        }
        // Also catches a band that starts above the previous one.
        if (r.top < before.bottom)
            return ::testing::AssertionFailure() << "overlapping bands in " << Describe(region);
        previousBand = band;
        band = i;
        // Only bands that touch could have been merged, so a band after a vertical gap skips the
        // comparison.
        if (r.top != before.bottom)
            continue;
        size_t end = band;
        while (end < rects.size() && rects[end].top == r.top)
            ++end;
        // For example, [0,0-2,1) followed by [0,1-2,2) has one span of equal edges in each of two
        // touching bands and fails as unmerged.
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
    // One coordinate drawn uniformly from [kLow, kHigh].
    int Coordinate() { return std::uniform_int_distribution<int>(kLow, kHigh)(random_); }
    Rect RandomRect() {
        const int left = Coordinate();
        const int top = Coordinate();
        Rect r;
        // SetRect takes left, top, right, bottom; sizes of 0 to 6 mean empty rectangles come up
        // regularly.
        SetRect(&r, left, top, left + std::uniform_int_distribution<int>(0, 6)(random_),
                top + std::uniform_int_distribution<int>(0, 6)(random_));
        return r;
    }
    // A region of a few random rectangles, overlapping or not, and its pixels.
    std::pair<Region, Pixels> RandomRegion() {
        std::vector<Rect> rects;
        Pixels pixels;
        // A count of zero gives the empty region with no pixels.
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

    // Fixed seed: each test sees the same sequence of regions.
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
        // xor is union minus intersection, and the two results must compare equal as regions.
        EXPECT_EQ(a.Xor(b), a.Union(b).Subtract(a.Intersect(b)));
        // The union equals a exactly when b adds no pixel outside a.
        const bool bInA = Combine(pa, pb, [](bool x, bool y) { return y && !x; }).empty();
        EXPECT_EQ(a.Union(b) == a, bInA);
    }
}

TEST_F(RegionProperty, OffsetContainsIntersectsAndBounds) {
    for (int round = 0; round < kRounds; ++round) {
        auto [region, pixels] = RandomRegion();
        // The grid runs two pixels past the lowest start and eight past the highest, beyond any
        // rectangle's reach; Point takes v before h.
        for (int v = kLow - 2; v <= kHigh + 8; ++v) {
            for (int h = kLow - 2; h <= kHigh + 8; ++h)
                ASSERT_EQ(region.Contains(Point{int16_t(v), int16_t(h)}), pixels.count({h, v}) != 0)
                    << h << "," << v << " in " << Describe(region);
        }
        // The probe may be empty, in which case touches stays false.
        const Rect probe = RandomRect();
        bool touches = false;
        for (const auto& pixel : PixelsOf(probe))
            touches = touches || pixels.count(pixel);
        EXPECT_EQ(region.Intersects(probe), touches) << Describe(region);

        Rect bounds;
        for (const auto& [h, v] : pixels)
            UnionRect(bounds, MakeRect(h, v, 1, 1), &bounds);
        EXPECT_EQ(region.Bounds(), bounds);

        // Shifts of up to five pixels either way.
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
        // Multiplies in long, then divides with C++ truncation toward zero, so a value left of the
        // origin rounds toward it: (−3 × 3) / 2 gives −4.
        auto scale = [](int value, int origin, int size, int toOrigin, int toSize) {
            return toOrigin + int((long(value) - origin) * toSize / size);
        };
        Pixels expected;
        for (const auto& [h, v] : pixels) {
            Rect image;
            // A pixel's image runs from its left edge's image to its right edge's; shrinking width
            // 4 to 2 maps pixel 0 onto [0,0), so it vanishes, and pixel 1 onto [0,1).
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
    // Mapping onto an empty target, or from an empty source, yields nothing.
    EXPECT_TRUE(square.Map(frame, Rect{}).IsEmpty());
    EXPECT_TRUE(square.Map(Rect{}, frame).IsEmpty());
    Rect turned;
    SetRect(&turned, 4, 0, 0, 4);
    // SetRect leaves left 4 greater than right 0, and such a target also gives an empty region.
    EXPECT_TRUE(square.Map(frame, turned).IsEmpty());
}

TEST_F(RegionProperty, OffsetCutsWhatLeavesTheCoordinateRange) {
    // Covers columns 32760 up to 32767, the last of the 16-bit range.
    Region region(MakeRect(32760, 0, 7, 2));
    region.Offset(5, 0);
    // Moving by 5 would reach 32772; the part past 32767 is cut, leaving 2 columns.
    EXPECT_EQ(region, Region(MakeRect(32765, 0, 2, 2)));
    region.Offset(100, 0);
    // Once every column is past the range nothing is left.
    EXPECT_TRUE(region.IsEmpty());
}

class BitMapRegion : public testing::ToolboxTest {};

TEST_F(BitMapRegion, DarkPixelsOfRandomPicturesAreTheRegion) {
    std::mt19937 random(77);
    // An origin off zero checks that port coordinates, not buffer offsets, end up in the region.
    const Rect bounds = MakeRect(-2, 3, 11, 9);
    GWorldPtr world;
    ASSERT_EQ(NewGWorld(&world, 32, bounds), noErr);
    SetGWorld(world);
    for (int round = 0; round < 100; ++round) {
        Pixels dark;
        // Rows are often repeated, so that bands join.
        std::vector<bool> row(size_t(bounds.Width()));
        for (int v = bounds.top; v < bounds.bottom; ++v) {
            // Two rows in three are redrawn, so repeated rows give identical touching bands that
            // must merge; the first row starts all white.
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
        // Reading part of the port must equal the whole region cut to that part.
        EXPECT_EQ(BitMapToRegion(world, part), region.Intersect(Region(part)));
    }
    DisposeGWorld(world);
}

TEST_F(BitMapRegion, RgbRowsGiveTheRegionOfAPortOfTheirColours) {
    std::mt19937 random(78);
    // Greys on both sides of one half (the first four) and primaries, dark or light by their
    // luminance.
    const std::vector<std::array<uint8_t, 3>> palette = {
        {0, 0, 0},   {255, 255, 255}, {127, 127, 127}, {128, 128, 128},
        {255, 0, 0}, {0, 255, 0},     {0, 0, 255},     {200, 100, 50}};
    // Two whole 64-pixel words of mixed colours and a part of one.
    const Rect bounds = MakeRect(-2, 3, 139, 9);
    // 139 columns are 64 + 64 + 11.
    GWorldPtr world;
    ASSERT_EQ(NewGWorld(&world, 32, bounds), noErr);
    SetGWorld(world);
    for (int round = 0; round < 100; ++round) {
        std::vector<uint8_t> rgb;
        std::vector<size_t> row(size_t(bounds.Width()));
        for (int v = bounds.top; v < bounds.bottom; ++v) {
            // Greys alone, greys with now and then a colour, any colours.
            if (random() % 3 != 0) {
                for (size_t& colour : row) {
                    // Rounds cycle through greys only, greys with a 1-in-40 chance of any palette
                    // colour, and any colour.
                    if (round % 3 == 0 || (round % 3 == 1 && random() % 40 != 0))
                        colour = random() % 4;
                    else
                        colour = random() % palette.size();
                }
            }
            for (int h = bounds.left; h < bounds.right; ++h) {
                const auto& c = palette[row[size_t(h - bounds.left)]];
                SetCPixel(
                    int16_t(h), int16_t(v),
                    RGBColor{uint16_t(c[0] * 257), uint16_t(c[1] * 257), uint16_t(c[2] * 257)});
                // rgb holds three bytes per pixel, row after row, with no padding.
                rgb.insert(rgb.end(), c.begin(), c.end());
            }
        }
        const PixelMask mask = RgbToPixelMask(rgb.data(), bounds.Width(), bounds.Height());
        // The mask has its own frame at the origin, whatever bounds the picture came from.
        EXPECT_EQ(mask.Frame(), MakeRect(0, 0, bounds.Width(), bounds.Height()));
        // ToRegion places the mask's pixels onto the bounds.
        const Region region = mask.ToRegion(bounds);
        EXPECT_TRUE(Banded(region));
        EXPECT_EQ(region, BitMapToRegion(world, bounds));
        EXPECT_EQ(BitMapToPixelMask(world, bounds).ToRegion(bounds), region);
        // Row by row, as a reader that keeps no whole picture gives them.
        RgbMaskRows rows(bounds.Width(), bounds.Height());
        for (int v = 0; v < bounds.Height(); ++v) {
            // Take gives an empty mask until every row has arrived.
            EXPECT_TRUE(rows.Take().IsEmpty()) << "before the last row";
            rows.Add(&rgb[size_t(v) * size_t(bounds.Width()) * 3]);
        }
        rows.Add(rgb.data()); // one row too many
        // The extra row is dropped and the full picture comes out.
        EXPECT_EQ(rows.Take().ToRegion(bounds), region);
        // After one Take the rows give nothing more, even with rows added again.
        EXPECT_TRUE(rows.Take().IsEmpty());
        rows.Add(rgb.data());
        EXPECT_TRUE(rows.Take().IsEmpty());
    }
    // A null picture gives an empty mask.
    EXPECT_TRUE(RgbToPixelMask(nullptr, bounds.Width(), bounds.Height()).IsEmpty());
    DisposeGWorld(world);
}

// Masks made at a window's size from their pixels against the old path: the whole region read
// from a port, then mapped.
struct MaskCase {
    const char* name;
    int width;
    int height;
    bool (*dark)(int x, int y);
};

// Shapes given as a predicate on pixel coordinates, each at its own size.
const MaskCase kMaskCases[] = {
    {"disc", 70, 70,
     [](int x, int y) { return (x - 35) * (x - 35) + (y - 35) * (y - 35) <= 30 * 30; }},
    {"ring", 70, 70,
     [](int x, int y) {
         const int r2 = (x - 35) * (x - 35) + (y - 35) * (y - 35);
         return r2 <= 30 * 30 && r2 >= 18 * 18;
     }},
    {"stripesAcross", 66, 40, [](int, int y) { return (y / 2) % 2 == 0; }},
    {"stripesDown", 130, 20, [](int x, int) { return (x / 2) % 2 == 0; }},
    {"checkerboard", 129, 33, [](int x, int y) { return (x + y) % 2 == 0; }},
    // Runs that end on and across the edges of 64-pixel words, and the last column.
    {"wordEdges", 193, 6,
     [](int x, int y) {
         // The first run widens with y across the boundary at 64, the second starts at the last
         // pixel of the second word, and 192 is the last column.
         return (x >= 63 - y && x < 65 + y) || (x >= 127 && x < 128 + y) || x == 192;
     }},
    {"full", 64, 3, [](int, int) { return true; }},
    {"none", 65, 3, [](int, int) { return false; }},
    {"onePixel", 1, 1, [](int, int) { return true; }},
    {"column", 1, 9, [](int, int y) { return y % 3 != 1; }},
};

// Lets gtest print a case by its name.
void PrintTo(const MaskCase& c, std::ostream* out) {
    *out << c.name;
}

class MaskAtSize : public testing::ToolboxTest, public ::testing::WithParamInterface<MaskCase> {
protected:
    // Paints the same picture into a port and into packed RGB, dark as 0 bytes and light as 255.
    void SetUp() override {
        const MaskCase& c = GetParam();
        frame = MakeRect(0, 0, c.width, c.height);
        ASSERT_EQ(NewGWorld(&world, 32, frame), noErr);
        SetGWorld(world);
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const uint8_t level = c.dark(x, y) ? 0 : 255;
                SetCPixel(int16_t(x), int16_t(y),
                          c.dark(x, y) ? RGBColor{0, 0, 0} : RGBColor{0xFFFF, 0xFFFF, 0xFFFF});
                rgb.insert(rgb.end(), 3, level);
            }
        }
    }
    void TearDown() override { DisposeGWorld(world); }

    Rect frame;
    GWorldPtr world;
    std::vector<uint8_t> rgb;
};

TEST_P(MaskAtSize, GivesTheMappedRegionOfThePort) {
    const MaskCase& c = GetParam();
    const PixelMask mask = RgbToPixelMask(rgb.data(), c.width, c.height);
    const Region whole = BitMapToRegion(world, frame);
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x)
            ASSERT_EQ(mask.Test(x, y), c.dark(x, y)) << x << "," << y;
    }
    // Coordinates outside the width read as not set.
    EXPECT_FALSE(mask.Test(-1, 0));
    EXPECT_FALSE(mask.Test(c.width, 0));
    Rect turned;
    SetRect(&turned, 40, 0, 0, 40);
    // Targets that move, grow, shrink, stretch one way, reach past the 16-bit range, are empty or
    // turned.
    const Rect targets[] = {
        frame,
        MakeRect(-7, 12, c.width, c.height),               // moved
        MakeRect(3, 5, c.width * 3 + 1, c.height * 2),     // grown
        MakeRect(0, 0, c.width / 3 + 1, c.height / 2 + 1), // shrunk
        MakeRect(10, -4, c.width * 2, c.height / 3 + 1),   // wider and lower
        MakeRect(0, 0, 1, 1),                              // one pixel
        MakeRect(32700, 32700, c.width * 5, c.height * 5), // past the coordinate range
        Rect{},                                            // nothing
        turned,
    };
    for (const Rect& to : targets) {
        const Region made = mask.ToRegion(to);
        EXPECT_TRUE(Banded(made));
        // The mask must give the same region as mapping the port's whole region.
        EXPECT_EQ(made, whole.Map(frame, to))
            << "onto " << to.left << "," << to.top << " " << to.Width() << "x" << to.Height()
            << ": " << Describe(made);
        // Band by band, without the region, the same rectangles: each band whole and once.
        std::vector<Rect> visited;
        // A fatal ASSERT inside the lambda returns only from the lambda; the checks require bands
        // to be non-empty, top-down and each of one height.
        mask.VisitBands(to, [&](std::span<const Rect> band) {
            ASSERT_FALSE(band.empty());
            EXPECT_TRUE(visited.empty() || visited.back().bottom <= band.front().top);
            for (const Rect& r : band)
                EXPECT_TRUE(r.top == band.front().top && r.bottom == band.front().bottom);
            visited.insert(visited.end(), band.begin(), band.end());
        });
        EXPECT_TRUE(visited == made.Rects()) << "onto " << to.left << "," << to.top;
        // As edges, straight from the rows at the mask's own size: the same bands.
        std::vector<Rect> fromEdges;
        // Edges arrive as pairs of left and right per span, so their count must be even and
        // non-zero.
        mask.VisitEdgeBands(to, [&](int top, int bottom, std::span<const int> edges) {
            ASSERT_TRUE(!edges.empty() && edges.size() % 2 == 0);
            for (size_t i = 0; i < edges.size(); i += 2)
                fromEdges.push_back(
                    Rect{int16_t(top), int16_t(edges[i]), int16_t(bottom), int16_t(edges[i + 1])});
        });
        EXPECT_TRUE(fromEdges == made.Rects()) << "edges onto " << to.left << "," << to.top;
    }
    EXPECT_EQ(BitMapToPixelMask(world, frame).ToRegion(frame), whole);
}

INSTANTIATE_TEST_SUITE_P(Pictures, MaskAtSize, ::testing::ValuesIn(kMaskCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PixelMaskTest, SizesARectCannotHoldMakeNoMask) {
    // Zero width or negative height make an empty mask.
    EXPECT_TRUE(PixelMask(0, 4, {}).IsEmpty());
    EXPECT_TRUE(PixelMask(4, -1, {}).IsEmpty());
    // 40000 columns cannot fit the 16-bit range, so even enough words give an empty mask.
    EXPECT_TRUE(
        PixelMask(40000, 1, std::vector<uint64_t>(PixelMask::WordsPerRow(40000))).IsEmpty());
    // Too few words for the rows.
    EXPECT_TRUE(PixelMask(65, 2, std::vector<uint64_t>(3)).IsEmpty());
    EXPECT_TRUE(PixelMask().ToRegion(MakeRect(0, 0, 5, 5)).IsEmpty());
}

TEST(PixelMaskTest, MasksOfTheSamePixelsAreEqual) {
    // Bit i is column i, one word per row: row 0 sets columns 0 and 2, row 1 column 1.
    const PixelMask mask(3, 2, {0b101, 0b010});
    const PixelMask copy = mask;
    EXPECT_TRUE(copy == mask);
    EXPECT_TRUE(PixelMask(3, 2, {0b101, 0b010}) == mask);
    // Bits past the width are no pixels.
    EXPECT_TRUE(PixelMask(3, 2, {0b1101, 0b010}) == mask);
    EXPECT_FALSE(PixelMask(3, 2, {0b101, 0b011}) == mask);
    // The same bits in a different shape are a different mask.
    EXPECT_FALSE(PixelMask(2, 3, {0b01, 0b10, 0b01}) == PixelMask(3, 2, {0b101, 0b010}));
    EXPECT_FALSE(PixelMask() == mask);
    EXPECT_TRUE(PixelMask() == PixelMask());
}

TEST(PixelMaskTest, BitsPastTheWidthAreIgnored) {
    // All bits set in row 0 still give only columns 0–2.
    const PixelMask mask(3, 2, {~uint64_t(0), 0b010});
    EXPECT_EQ(mask.ToRegion(mask.Frame()),
              Region(MakeRect(0, 0, 3, 1)).Union(Region(MakeRect(1, 1, 1, 1))));
    EXPECT_FALSE(mask.Test(3, 0));
}

} // namespace
} // namespace zr::tb
