/*
 * Tests CZR_Gradient: the stop list, colour interpolation, fixed-length colour tables, and
 * rendering into raw pixel buffers and GWorlds. Stops are kept sorted by position, positions are
 * clamped to 0…1, and removal never goes below two stops. ColorTable builds linear and radial
 * tables, and the Render functions index those tables per pixel, writing 0xAARRGGBB bytes only
 * inside the target rectangle. The Stops helper builds a gradient from exactly the listed stops,
 * and Positions reads back their order. Colours put red in the low byte, so a stop colour of 4
 * appears as the red byte of a rendered pixel.
 */
#include "tests/support/toolbox/TestHarness.h"
#include "ui/ZR_Draw.h"
#include "ui/ZR_Gradient.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

using namespace zr::tb;

namespace {

using Table = std::vector<uint32_t>;

// Positions are read in list order, so the vector also shows whether the stops are sorted.
std::vector<float> Positions(const CZR_Gradient& g) {
    std::vector<float> out;
    for (const auto& s : g.stops)
        out.push_back(s->position);
    return out;
}

CZR_Gradient Stops(std::initializer_list<ZR_GRADIENTSTOP> stops) {
    CZR_Gradient g;
    // Clear removes the default black and white stops, so only the listed stops remain.
    g.Clear();
    for (const ZR_GRADIENTSTOP& s : stops)
        g.SetStop(s.position, s.colour);
    return g;
}

TEST(Gradient, StartsBlackToWhite) {
    CZR_Gradient g;
    ASSERT_EQ(g.stops.size(), 2u);
    EXPECT_EQ(g.stops[0]->colour, 0x000000u);
    EXPECT_EQ(g.stops[1]->colour, 0xFFFFFFu);
    // The default gradient starts with linear set to true.
    EXPECT_TRUE(g.linear);
}

TEST(Gradient, ColourBetweenStops) {
    struct Case {
        float position;
        uint32_t colour;
    } cases[] = {
        {0.5f, 0x7F7F7F}, {0.0f, 0x000000}, {-1.0f, 0x000000},
        {1.0f, 0xFFFFFF}, {2.0f, 0xFFFFFF}, {0.25f, 0x3F3F3F},
    };
    CZR_Gradient g;
    for (const Case& c : cases)
        EXPECT_EQ(g.ColorAt(c.position), c.colour) << c.position;
    // InsertStop takes the colour already shown at its position, grey 0x7F7F7F, and is placed in
    // sorted order at index 1.
    ZR_GRADIENTSTOP* grey = g.InsertStop(0.5f);
    EXPECT_EQ(grey->colour, 0x7F7F7Fu);
    EXPECT_EQ(g.stops[1].get(), grey);

    // The channel that changes most sets the steps; the others follow in proportion.
    CZR_Gradient mixed = Stops({{0, 0x000000}, {1, 0x0000C8}}); // red 200
    // Red changes by 200 and green by 100, so halfway gives red 100 and green 100 × 100 / 200 =
    // 50, which is 0x003264.
    mixed.SetStop(1, 0x0064C8);                                 // green 100 as well
    EXPECT_EQ(mixed.ColorAt(0.5f), 0x003264u);
    EXPECT_EQ(Stops({{0, 0x123456}, {1, 0x123456}}).ColorAt(0.3f), 0x123456u);
    CZR_Gradient empty;
    empty.Clear();
    // With no stops at all, every position reads as colour 0.
    EXPECT_EQ(empty.ColorAt(0.5f), 0u);
}

// Stops are held by pointer, so a stop returned by SetStop stays valid when later insertions
// re-sort the list.
TEST(Gradient, SetStopReplacesAtTheSamePositionAndKeepsOrder) {
    CZR_Gradient g;
    ZR_GRADIENTSTOP* red = g.SetStop(0.5f, 0x0000FF);
    // Setting a position that already has a stop replaces its colour and returns the same stop,
    // without adding one.
    EXPECT_EQ(g.SetStop(0.5f, 0x00FF00), red);
    EXPECT_EQ(red->colour, 0x00FF00u);
    EXPECT_EQ(Positions(g), (std::vector<float>{0, 0.5f, 1}));
    ZR_GRADIENTSTOP* quarter = g.SetStop(0.25f, 0xFF0000);
    EXPECT_EQ(g.stops[1].get(), quarter);
    EXPECT_EQ(g.stops[2].get(), red); // the held stop lives on after the sort

    // Positions stay within 0…1, NaN included, so sorting stays well defined.
    g.SetStop(std::numeric_limits<float>::quiet_NaN(), 0x010101);
    g.SetStop(7.0f, 0x020202);
    // NaN clamps to 0 and 7 clamps to 1, so both calls replace the end stops' colours and the
    // count stays at four.
    EXPECT_EQ(Positions(g), (std::vector<float>{0, 0.25f, 0.5f, 1}));
    EXPECT_EQ(g.stops[0]->colour, 0x010101u);
    EXPECT_EQ(g.stops[3]->colour, 0x020202u);
}

// RemoveStop returns the stop to select next. With two stops, or with an unknown or null pointer,
// nothing is removed and the first stop is returned. Removing a later stop returns the one before
// it, and removing the first returns the new first.
TEST(Gradient, RemoveStopNeverGoesBelowTwo) {
    CZR_Gradient two;
    ZR_GRADIENTSTOP* first = two.stops[0].get();
    EXPECT_EQ(two.RemoveStop(two.stops[1].get()), first);
    EXPECT_EQ(two.stops.size(), 2u);

    CZR_Gradient three;
    ZR_GRADIENTSTOP* middle = three.InsertStop(0.5f);
    ZR_GRADIENTSTOP* firstOfThree = three.stops[0].get();
    EXPECT_EQ(three.RemoveStop(middle), firstOfThree);
    EXPECT_EQ(Positions(three), (std::vector<float>{0, 1}));

    CZR_Gradient four;
    four.InsertStop(0.25f);
    ZR_GRADIENTSTOP* half = four.InsertStop(0.5f);
    ZR_GRADIENTSTOP* answer = four.RemoveStop(four.stops[0].get());
    EXPECT_EQ(answer, four.stops[0].get()); // the new first
    EXPECT_EQ(four.stops[0]->position, 0.25f);
    ZR_GRADIENTSTOP stranger;
    EXPECT_EQ(four.RemoveStop(&stranger), four.stops[0].get());
    EXPECT_EQ(four.RemoveStop(nullptr), four.stops[0].get());
    EXPECT_EQ(four.stops.size(), 3u);
    EXPECT_EQ(four.RemoveStop(four.stops[2].get()), half); // the one before it
}

// Assign makes new stop objects with the same positions and kind. Assigning a gradient to itself
// keeps its stops, and SetColors goes back to exactly two stops at 0 and 1.
TEST(Gradient, AssignCopiesStopsAndKind) {
    CZR_Gradient source = Stops({{0, 1}, {0.3f, 2}, {1, 3}});
    source.linear = false;
    CZR_Gradient copy;
    copy.Assign(source);
    EXPECT_EQ(Positions(copy), (std::vector<float>{0, 0.3f, 1}));
    EXPECT_FALSE(copy.linear);
    EXPECT_NE(copy.stops[1].get(), source.stops[1].get());
    copy.Assign(copy);
    EXPECT_EQ(Positions(copy), (std::vector<float>{0, 0.3f, 1}));
    copy.SetColors(5, 6);
    EXPECT_EQ(Positions(copy), (std::vector<float>{0, 1}));
    EXPECT_EQ(copy.stops[1]->colour, 6u);
}

// The channel with the largest change sets the number of one-unit bands. In the linear table the
// last band never reaches the end colour, while the radial table always ends on the last stop's
// colour. In the first case, the byte changing by 4 runs 0, 1, 2, 3 and the byte changing by 2
// follows as 0, 0, 1, 1.
TEST(Gradient, ColourTables) {
    struct Case {
        const char* name;
        CZR_Gradient gradient;
        int length;
        Table linear;
        Table radial;
    };
    Case cases[] = {
        {"two stops, two channels",
         Stops({{0, 0x000000}, {1, 0x000204}}),
         4,
         {0x000000, 0x000001, 0x000102, 0x000103},
         {0x000000, 0x000001, 0x000102, 0x000204}},
        {"three stops up and down",
         Stops({{0, 0}, {0.5f, 4}, {1, 0}}),
         8,
         {0, 1, 2, 3, 4, 3, 2, 1},
         {0, 1, 2, 3, 4, 3, 2, 0}},
        {"inner stops fill both ends",
         Stops({{0.25f, 2}, {0.75f, 0}}),
         8,
         {2, 2, 2, 2, 1, 1, 0, 0},
         {2, 2, 2, 2, 1, 1, 0, 0}},
        {"equal colours", Stops({{0, 9}, {1, 9}}), 4, {9, 9, 9, 9}, {9, 9, 9, 9}},
        {"one step over many entries",
         Stops({{0, 0}, {1, 1}}),
         5,
         {0, 0, 0, 0, 0},
         {0, 0, 0, 0, 1}},
        // Bands under one entry wide: each entry takes the last band that starts on it.
        {"more steps than entries",
         Stops({{0, 0}, {1, 0xFF}}),
         3,
         {0x2A, 0x7F, 0xD4},
         {0x00, 0x7F, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Passing false selects the linear table and true the radial one.
        EXPECT_EQ(c.gradient.ColorTable(c.length, false), c.linear);
        EXPECT_EQ(c.gradient.ColorTable(c.length, true), c.radial);
    }
}

TEST(Gradient, BlackToWhiteOver256Entries) {
    CZR_Gradient g;
    const Table linear = g.ColorTable(256, false);
    const Table radial = g.ColorTable(256, true);
    EXPECT_EQ(linear[0], 0u);
    EXPECT_EQ(radial[0], 0u);
    EXPECT_EQ(linear[255], 0xFEFEFEu);
    EXPECT_EQ(radial[255], 0xFFFFFFu);
    // 255 one-unit bands; band 127 covers entries 127 and 128.
    EXPECT_EQ(linear[126], 0x7E7E7Eu);
    EXPECT_EQ(linear[127], 0x7F7F7Fu);
    EXPECT_EQ(linear[128], 0x7F7F7Fu);
    EXPECT_EQ(linear[129], 0x808080u);
    int doubled = 0;
    for (size_t i = 1; i < linear.size(); ++i)
        doubled += linear[i] == linear[i - 1];
    // 255 bands over 256 entries leave exactly one repeated pair, entries 127 and 128.
    EXPECT_EQ(doubled, 1);
}

// Pixels as 0xAARRGGBB read from the A, R, G, B bytes.
class GradientRender : public testing::Test {
protected:
    static constexpr int kWidth = 8;
    static constexpr int kHeight = 4;
    static constexpr uint32_t kUntouched = 0x11111111;

    // Every byte starts as 0x11, so any pixel the renderer does not write reads back as
    // kUntouched.
    GradientRender() { std::fill(buffer_.begin(), buffer_.end(), uint8_t(0x11)); }
    uint32_t At(int x, int y) const {
        // Each row is kWidth × 4 bytes: the same stride the render calls are given.
        const uint8_t* p = &buffer_[size_t(y * kWidth * 4 + x * 4)];
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    }
    uint8_t* Pixels() { return buffer_.data(); }

    std::vector<uint8_t> buffer_ = std::vector<uint8_t>(kWidth * kHeight * 4);
};

// The origin is relative to the rectangle's top-left corner. Each pixel takes the table entry for
// its distance along the angle from the origin, clamped to the table: 90 degrees runs downward,
// and -90 runs upward, so every pixel clamps to 0.
TEST_F(GradientRender, LinearFollowsTheAngle) {
    const CZR_Gradient g = Stops({{0, 0}, {1, 4}}); // red 0…4: the entry is the red byte
    struct Case {
        float angle;
        int ox, oy;
        uint8_t red[2][4]; // rows 1 and 2, columns 2 to 5
    } cases[] = {
        {0, 0, 0, {{0, 1, 2, 3}, {0, 1, 2, 3}}},
        {0, 2, 0, {{0, 0, 0, 1}, {0, 0, 0, 1}}}, // origin moved right: left part clamps to 0
        {90, 0, 0, {{0, 0, 0, 0}, {1, 1, 1, 1}}},
        {-90, 0, 0, {{0, 0, 0, 0}, {0, 0, 0, 0}}},
        {180, 3, 0, {{3, 2, 1, 0}, {3, 2, 1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        std::fill(buffer_.begin(), buffer_.end(), uint8_t(0x11));
        Rect r;
        SetRect(&r, 2, 1, 6, 3); // 4 × 2 inside the 8 × 4 buffer
        g.RenderLinear(Pixels(), kWidth * 4, &r, c.angle, 1.0f, c.ox, c.oy);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                // Pixels outside the rectangle must keep the fill, so rendering is clipped to r.
                const bool inside = x >= 2 && x < 6 && y >= 1 && y < 3;
                const uint32_t expected =
                    inside ? 0xFF000000u | uint32_t(c.red[y - 1][x - 2]) << 16 : kUntouched;
                EXPECT_EQ(At(x, y), expected) << x << "," << y;
            }
    }
}

TEST_F(GradientRender, RadialAndTheKindSwitch) {
    CZR_Gradient g = Stops({{0, 0}, {1, 4}});
    g.linear = false;
    Rect r;
    SetRect(&r, 0, 0, 8, 4); // L = 4, centre (4, 2)
    // Pixels farther from the centre take later entries, and those beyond the table's length, such
    // as the corners, take the last entry, 4.
    g.Render(Pixels(), kWidth * 4, &r, false);
    // Table 0, 1, 2, 4: the radial table ends on the last stop's colour.
    const uint8_t radial[4][8] = {{4, 4, 4, 2, 2, 2, 4, 4},
                                  {4, 4, 2, 1, 1, 1, 2, 4},
                                  {4, 4, 2, 1, 0, 1, 2, 4},
                                  {4, 4, 2, 1, 1, 1, 2, 4}};
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            EXPECT_EQ(At(x, y), 0xFF000000u | uint32_t(radial[y][x]) << 16) << x << "," << y;

    // The linear table of 8 entries for 0…4 is 0, 0, 1, 1, 2, 2, 3, 3, so column 7 gets 3.
    g.Render(Pixels(), kWidth * 4, &r, true); // forced linear: one entry per column, L = 8
    EXPECT_EQ(At(0, 3), 0xFF000000u);
    EXPECT_EQ(At(7, 0), 0xFF030000u);
}

// Each call leaves a table length of zero: radial at half of width 1, a width of 0, and 8 × 0.1 =
// 0.8. No pixel is written.
TEST_F(GradientRender, TooNarrowDrawsNothing) {
    CZR_Gradient g;
    Rect r;
    SetRect(&r, 0, 0, 1, 4); // radial at scale 0.5: no entry
    g.linear = false;
    g.Render(Pixels(), kWidth * 4, &r, false);
    SetRect(&r, 0, 0, 0, 4);
    g.Render(Pixels(), kWidth * 4, &r, true);
    SetRect(&r, 0, 0, 8, 4);
    g.RenderLinear(Pixels(), kWidth * 4, &r, 0, 0.1f, 0, 0); // L = 0
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            EXPECT_EQ(At(x, y), kUntouched);
}

// Extreme arguments still give each pixel an entry of a table of bounded size.
TEST_F(GradientRender, ExtremeArgumentsStayInTheTable) {
    const CZR_Gradient g = Stops({{0, 0}, {1, 4}});
    Rect r;
    SetRect(&r, 0, 0, 8, 4);
    struct Case {
        const char* name;
        std::function<void()> render;
        uint32_t corner; // pixel (7, 3)
    } cases[] = {
        {"NaN angle", [&] { g.RenderLinear(Pixels(), kWidth * 4, &r, NAN, 1, 0, 0); }, 0xFF000000},
        {"huge scale", [&] { g.RenderLinear(Pixels(), kWidth * 4, &r, 0, 1e30f, 0, 0); },
         0xFF000000},
        {"origin far right", [&] { g.RenderLinear(Pixels(), kWidth * 4, &r, 0, 1, INT_MAX, 0); },
         0xFF000000},
        {"origin far left", [&] { g.RenderLinear(Pixels(), kWidth * 4, &r, 0, 1, INT_MIN, 0); },
         0xFF030000},
        {"centre far away", [&] { g.RenderRadial(Pixels(), kWidth * 4, &r, INT_MAX, INT_MIN, 1); },
         0xFF040000},
        {"NaN radial scale", [&] { g.RenderRadial(Pixels(), kWidth * 4, &r, 0, 0, NAN); },
         kUntouched},
    };
    for (const Case& c : cases) {
        std::fill(buffer_.begin(), buffer_.end(), uint8_t(0x11));
        c.render();
        EXPECT_EQ(At(7, 3), c.corner) << c.name;
    }
}

TEST(GradientWorld, RendersOnlyInsideTheWorld) {
    TestHarness harness;
    GWorldPtr world;
    ASSERT_TRUE(ZR_NewGWorld(&world, 4, 2, 32));
    CZR_Gradient g = Stops({{0, 0}, {1, 8}});
    Rect r;
    SetRect(&r, 0, 0, 8, 6); // larger than the world
    // The 8 × 6 rectangle is clipped to the 4 × 2 world. The linear table for 0…8 over 8 entries
    // gives column x the value x.
    g.RenderToGWorld(&world, &r, true);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(GetPixel32(world, x, 1), 0xFF000000u | uint32_t(x) << 16);

    // A radial gradient 32 × 24: L = 16, the corners (distance 20) take the last entry.
    GWorldPtr big;
    ASSERT_TRUE(ZR_NewGWorld(&big, 32, 24, 32));
    CZR_Gradient radial = Stops({{0, 0x000000}, {1, 0x0000FF}});
    radial.linear = false;
    SetRect(&r, 0, 0, 32, 24);
    radial.RenderToGWorld(&big, &r, false);
    // Stop colour 0x0000FF has red in its low byte, so the rendered pixel is 0xFFFF0000.
    const uint32_t last = 0xFFFF0000;
    EXPECT_EQ(GetPixel32(big, 0, 0), last);
    EXPECT_EQ(GetPixel32(big, 31, 23), last);
    EXPECT_EQ(GetPixel32(big, 0, 23), last);
    EXPECT_EQ(GetPixel32(big, 16, 12), 0xFF000000u);
    // Disposing each world returns true.
    EXPECT_TRUE(ZR_DisposeGWorld(&world));
    EXPECT_TRUE(ZR_DisposeGWorld(&big));
}

} // namespace
