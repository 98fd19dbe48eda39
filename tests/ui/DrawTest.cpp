/*
 * Tests the drawing helpers: 32-bit offscreen worlds, quarter-turn and free pixel rotation,
 * rectangle rotation, block fills, raw pixel drawing by depth, text placement, colour strings,
 * brightness and applying fonts to the port. The fixture makes worlds through World or WorldOf and
 * keeps each one in worlds_ so that its destructor disposes them all. Tests read whole images back
 * through Pixels as grids indexed [y][x] and compare them in one step. Destination worlds are
 * often pre-filled with zeros so that any pixel a call leaves alone shows as 0.
 */
#include "tests/support/toolbox/TestHarness.h"
#include "ui/ZR_Draw.h"
#include "ui/ZR_Font.h"

#include <gtest/gtest.h>

#include <climits>
#include <numbers>
#include <vector>

using namespace zr::tb;

namespace {

using Grid = std::vector<std::vector<uint32_t>>;

class DrawTest : public testing::Test {
protected:
    // Each world made here is kept until the test ends and disposed there, so tests leave freeing
    // to the fixture; a failed creation is reported but the world is still recorded.
    GWorldPtr World(int width, int height) {
        GWorldPtr world;
        EXPECT_TRUE(ZR_NewGWorld(&world, width, height, 32));
        worlds_.push_back(world);
        return world;
    }
    // A world holding the grid's values as pixels.
    GWorldPtr WorldOf(const Grid& grid) {
        // Width comes from the first row and height from the row count, so the grid must be
        // non-empty and rectangular: {{1,2,3},{4,5,6}} gives a world 3 wide and 2 high.
        GWorldPtr world = World(int(grid[0].size()), int(grid.size()));
        for (size_t y = 0; y < grid.size(); ++y)
            for (size_t x = 0; x < grid[y].size(); ++x)
                SetPixel32(world, int(x), int(y), grid[y][x]);
        return world;
    }
    // Reads from x and y starting at 0 for the bounds' width and height, so the grid has as many
    // rows as the world is high.
    static Grid Pixels(GWorldPtr world) {
        const Rect bounds = GetPortBounds(world);
        Grid grid(size_t(bounds.Height()), std::vector<uint32_t>(size_t(bounds.Width())));
        for (int y = 0; y < bounds.Height(); ++y)
            for (int x = 0; x < bounds.Width(); ++x)
                grid[size_t(y)][size_t(x)] = GetPixel32(world, x, y);
        return grid;
    }
    // Each dispose is checked, so a world the code under test left unusable fails the test here.
    ~DrawTest() override {
        for (GWorldPtr& w : worlds_)
            EXPECT_TRUE(ZR_DisposeGWorld(&w));
    }

    TestHarness harness_;
    std::vector<GWorldPtr> worlds_;
};

// A new world must not become the current port, must start white, must paint in opaque black
// (alpha in the top byte), and must refuse a depth other than 32.
TEST_F(DrawTest, NewWorldDrawsBlackOnWhiteAndKeepsTheCurrentPort) {
    GWorldPtr before = World(1, 1);
    SetPort(before);
    GWorldPtr world = World(7, 100);
    GrafPtr current;
    GetPort(&current);
    EXPECT_EQ(current, before);
    EXPECT_EQ(GetPortBounds(world).Width(), 7);
    EXPECT_EQ(GetPortBounds(world).Height(), 100);
    EXPECT_EQ(GetPixel32(world, 6, 99), 0xFFFFFFFFu);

    SetPort(world);
    RGBColor fore, back;
    GetForeColor(&fore);
    GetBackColor(&back);
    EXPECT_EQ(fore, (RGBColor{0, 0, 0}));
    EXPECT_EQ(back, (RGBColor{65535, 65535, 65535}));
    PaintRect(MakeRect(0, 0, 1, 1));
    EXPECT_EQ(GetPixel32(world, 0, 0), 0xFF000000u);

    GWorldPtr refused;
    EXPECT_FALSE(ZR_NewGWorld(&refused, 4, 4, 8));
}

// For 90 degrees each destination row is a source column read from bottom to top: wide's column 0
// (1 above 4) becomes {4, 1}. Negative angles turn the other way, so -270 equals 90, and an angle
// that is not a quarter turn leaves the destination as it was.
TEST_F(DrawTest, QuarterAndHalfTurns) {
    const Grid wide = {{1, 2, 3}, {4, 5, 6}};
    const Grid square = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
    struct Case {
        const char* name;
        Grid source;
        int degrees;
        Grid expected;
    } cases[] = {
        {"2x1 by 90", {{0xA, 0xB}}, 90, {{0xA}, {0xB}}},
        {"2x1 by 270", {{0xA, 0xB}}, 270, {{0xB}, {0xA}}},
        {"3x2 by 90", wide, 90, {{4, 1}, {5, 2}, {6, 3}}},
        {"3x2 by -270", wide, -270, {{4, 1}, {5, 2}, {6, 3}}},
        {"3x2 by 270", wide, 270, {{3, 6}, {2, 5}, {1, 4}}},
        {"3x2 by -90", wide, -90, {{3, 6}, {2, 5}, {1, 4}}},
        {"3x2 by 180", wide, 180, {{6, 5, 4}, {3, 2, 1}}},
        {"3x2 by -180", wide, -180, {{6, 5, 4}, {3, 2, 1}}},
        {"4x4 by 90", square, 90, {{13, 9, 5, 1}, {14, 10, 6, 2}, {15, 11, 7, 3}, {16, 12, 8, 4}}},
        {"4x4 by 45 copies nothing", square, 45, Grid(4, std::vector<uint32_t>(4, 0))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GWorldPtr src = WorldOf(c.source);
        // The destination takes the expected result's size and starts as zeros.
        GWorldPtr dst =
            WorldOf(Grid(c.expected.size(), std::vector<uint32_t>(c.expected[0].size())));
        const Rect srcRect = GetPortBounds(src);
        const Rect dstRect = GetPortBounds(dst);
        ZR_RotatePixels90(&src, &srcRect, &dst, &dstRect, c.degrees);
        EXPECT_EQ(Pixels(dst), c.expected);
    }
}

// Rectangles larger than the worlds they describe are refused instead of read or written
// outside the pixels.
TEST_F(DrawTest, RotationsRefuseRectanglesLargerThanTheirWorlds) {
    // The source world is 3 by 2 and the destination 2 by 2; each case names one rectangle that
    // reaches past its world.
    const Grid source = {{1, 2, 3}, {4, 5, 6}};
    const Grid untouched = {{0, 0}, {0, 0}};
    struct Case {
        const char* name;
        Rect srcRect, dstRect;
        int degrees;
    } cases[] = {
        {"destination too short", MakeRect(0, 0, 3, 2), MakeRect(0, 0, 2, 3), 90},
        {"source rectangle too wide", MakeRect(0, 0, 9, 2), MakeRect(0, 0, 2, 2), 180},
        {"claimed destination too high", MakeRect(0, 0, 3, 2), MakeRect(0, 0, 2, 9), 270},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GWorldPtr src = WorldOf(source);
        GWorldPtr dst = WorldOf(untouched);
        ZR_RotatePixels90(&src, &c.srcRect, &dst, &c.dstRect, c.degrees);
        EXPECT_EQ(Pixels(dst), untouched);
        // Free rotation is checked with the same rectangles and must also leave every destination
        // pixel at 0.
        ZR_RotatePixels(&src, &c.srcRect, &dst, &c.dstRect, 0.5);
        EXPECT_EQ(Pixels(dst), untouched);
    }
}

TEST_F(DrawTest, FreeRotationMapsAboutTheCentres) {
    const Grid square = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
    struct Case {
        const char* name;
        double radians;
        Grid expected;
    } cases[] = {
        {"no turn", 0, square},
        // A quarter turn lands one column to the right of the quarter-turn copy; the first
        // column, which no source pixel reaches, keeps its contents (0).
        {"quarter turn",
         std::numbers::pi / 2,
         {{0, 13, 9, 5}, {0, 14, 10, 6}, {0, 15, 11, 7}, {0, 16, 12, 8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GWorldPtr src = WorldOf(square);
        GWorldPtr dst = WorldOf(Grid(4, std::vector<uint32_t>(4, 0)));
        const Rect r = GetPortBounds(src);
        ZR_RotatePixels(&src, &r, &dst, &r, c.radians);
        EXPECT_EQ(Pixels(dst), c.expected);
    }
}

// With 50 and 25 the results match mirroring inside a 100 by 50 area: 180 maps left 0 and right 10
// to 100 − 10 = 90 and 100, and 90 maps rows 0..20 to columns 50 − 20 = 30 through 50. Angles
// other than quarter turns, here 45 and 0, leave the rectangle unchanged.
TEST_F(DrawTest, RotateRectTable) {
    struct Case {
        int degrees;
        int left, top, right, bottom;
    } cases[] = {
        {90, 30, 0, 50, 10},     {-270, 30, 0, 50, 10}, {180, 90, 30, 100, 50},
        {-180, 90, 30, 100, 50}, {270, 0, 90, 20, 100}, {-90, 0, 90, 20, 100},
        {45, 0, 0, 10, 20},      {0, 0, 0, 10, 20},
    };
    for (const Case& c : cases) {
        Rect r;
        SetRect(&r, 0, 0, 10, 20);
        ZR_RotateRect(&r, 50, 25, c.degrees);
        Rect expected;
        SetRect(&expected, c.left, c.top, c.right, c.bottom);
        EXPECT_EQ(r, expected) << c.degrees;
    }
    // Half sizes with fractions are cut toward zero.
    Rect r;
    SetRect(&r, 0, 0, 10, 20);
    // The expected numbers fit doubling first and cutting after: 2 × 50.7 = 101.4 gives 101, so
    // left is 101 − 10 = 91, and 2 × 25.7 gives 51, so top is 51 − 20 = 31.
    ZR_RotateRect(&r, 50.7, 25.7, 180);
    Rect expected;
    SetRect(&expected, 91, 31, 101, 51);
    EXPECT_EQ(r, expected);
    // Results beyond the 16-bit range of rectangles are kept at its ends.
    SetRect(&r, 0, 0, 10, 20);
    // A quarter turn puts the columns at 2 × (−1e9) − 20 through 2 × (−1e9), which both end at
    // −32768, while the rows stay inside the range at 0 through 10.
    ZR_RotateRect(&r, 1e9, -1e9, 90);
    SetRect(&expected, -32768, 0, -32768, 10);
    EXPECT_EQ(r, expected);
}

// Each fill covers a block starting at the top-left corner, columns then rows, and every pixel
// outside it must keep kBefore; gray sets all three colour channels to the level with opaque
// alpha.
TEST_F(DrawTest, FillsTouchOnlyTheirBlock) {
    constexpr uint32_t kBefore = 0x11223344;
    struct Case {
        const char* name;
        void (*fill)(GWorldPtr, int, int);
        uint32_t inside;
    } cases[] = {
        {"clear", ZR_ClearGWorldPixels, 0x00000000},
        {"whiten", ZR_WhitenGWorldPixels, 0xFFFFFFFF},
        {"gray", [](GWorldPtr w, int x, int y) { ZR_GrayGWorldPixels(w, x, y, 0x80); }, 0xFF808080},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GWorldPtr world = WorldOf(Grid(3, std::vector<uint32_t>(4, kBefore)));
        c.fill(world, 2, 2);
        EXPECT_EQ(Pixels(world), (Grid{{c.inside, c.inside, kBefore, kBefore},
                                       {c.inside, c.inside, kBefore, kBefore},
                                       {kBefore, kBefore, kBefore, kBefore}}));
        // A block larger than the world is cut to it.
        c.fill(world, 1000, 1000);
        EXPECT_EQ(Pixels(world), Grid(3, std::vector<uint32_t>(4, c.inside)));
    }
}

// Bytes are compared instead of 32-bit values so the expected layout does not depend on the host's
// byte order. The 8 passed is the row stride in bytes, so of each 8-byte row only the first pixel
// is written and the other 4 bytes stay 0.
TEST_F(DrawTest, GrayPixelsWriteAlphaRedGreenBlueInMemoryOrder) {
    uint8_t bytes[2 * 8] = {};
    ZR_GrayPixels(reinterpret_cast<uint32_t*>(bytes), 8, 1, 2, 0x40);
    const uint8_t expected[16] = {0xFF, 0x40, 0x40, 0x40, 0, 0, 0, 0,
                                  0xFF, 0x40, 0x40, 0x40, 0, 0, 0, 0};
    EXPECT_EQ(0, memcmp(bytes, expected, sizeof bytes));
}

// At 24 bits each pixel takes three bytes in red, green, blue order and becomes opaque; in the 1
// case a byte of 0 draws black and 7 draws white, and a depth of 8 leaves the pixels alone. In
// every case the current port must be the same after the call.
TEST_F(DrawTest, DrawPixelsByDepth) {
    const uint8_t rgb[] = {0xFF, 0x00, 0x80, 0x01, 0x02, 0x03};
    const uint8_t mono[] = {0, 7};
    struct Case {
        const char* name;
        const uint8_t* data;
        int bits;
        Grid expected;
    } cases[] = {
        {"24 bits", rgb, 24, {{0xFFFF0080, 0xFF010203}}},
        {"1 byte per pixel", mono, 1, {{0xFF000000, 0xFFFFFFFF}}},
        {"8 bits draws nothing", rgb, 8, {{0x12345678, 0x12345678}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GWorldPtr current = World(1, 1);
        SetPort(current);
        GWorldPtr world = WorldOf({{0x12345678, 0x12345678}});
        ZR_DrawPixels(c.data, 2, 1, c.bits, &world);
        EXPECT_EQ(Pixels(world), c.expected);
        GrafPtr after;
        GetPort(&after);
        EXPECT_EQ(after, current);
    }
}

// Point lists the vertical coordinate first: after bottom-centred drawing the pen sits at the
// rectangle's bottom, 50, and at 48 + 24 across. ZR_DrawText is given the horizontal position
// first, so the pen ends at 4 down and 3 + 2 × 6 across.
TEST_F(DrawTest, TextInRectIsCentredOnTheBottom) {
    GWorldPtr world = World(100, 60);
    SetPort(world);
    MoveTo(1, 1);
    Rect r;
    SetRect(&r, 10, 5, 110, 50);
    ZR_DrawTextInRect("abcd", 4, &r, 0); // no alignment: nothing
    Point pen;
    GetPen(&pen);
    EXPECT_EQ(pen, (Point{1, 1}));
    // Without a text renderer a byte measures 6 pixels: 24 wide, starting at 10 + 50 − 12.
    ZR_DrawTextInRect("abcd", 4, &r, kZR_TextAlignBottomCenter);
    GetPen(&pen);
    EXPECT_EQ(pen, (Point{50, 48 + 24}));
    ZR_DrawText(3, 4, "ab", 2);
    GetPen(&pen);
    EXPECT_EQ(pen, (Point{4, 3 + 12}));
}

// The lowest byte is written first, so 0x00336699 reads "#996633", and the top byte is ignored.
// The return value is the full length, 7, even when the buffer holds only "#99" and its
// terminator.
TEST(DrawColours, ColorToString) {
    struct Case {
        unsigned colour;
        const char* text;
    } cases[] = {{0x00336699, "#996633"}, {0, "#000000"}, {0xFFFFFFFF, "#ffffff"}};
    for (const Case& c : cases) {
        char buffer[16];
        EXPECT_EQ(ZR_ColorToString(c.colour, buffer, sizeof buffer), 7);
        EXPECT_STREQ(buffer, c.text);
    }
    char small[4];
    EXPECT_EQ(ZR_ColorToString(0x00336699, small, sizeof small), 7);
    EXPECT_STREQ(small, "#99");
}

// The tests fit an offset of percent × 127 / 100 rounded down, added to each channel and held
// within 0 to 255: 50% gives 63, so 0x80 becomes 0xBF and 0xFF stays 0xFF. The result is both
// returned and written back, with its top byte cleared. INT_MAX and INT_MIN must clamp rather than
// wrap.
TEST(DrawColours, AdjustBrightnessClampsEachChannel) {
    struct Case {
        unsigned colour;
        int percent;
        unsigned expected;
    } cases[] = {
        {0x00FF8000, 50, 0x00FFBF3F},    // offset 63
        {0x00FF8000, -50, 0x00BF4000},   // offset −64 (floor)
        {0x00FF8000, 100, 0x00FFFF7F},   // offset 127
        {0xAA102030, 0, 0x00102030},     // top byte cleared
        {0x00808080, -1000, 0x00000000}, // clamped at 0
        {0x00808080, 1000, 0x00FFFFFF},  // clamped at 255
        {0x00808080, INT_MAX, 0x00FFFFFF}, {0x00808080, INT_MIN, 0x00000000},
    };
    for (const Case& c : cases) {
        unsigned colour = c.colour;
        EXPECT_EQ(ZR_AdjustColorBrightness(&colour, c.percent), c.expected) << c.percent;
        EXPECT_EQ(colour, c.expected);
    }
}

} // namespace

// The flags pick parts of the font: 1 sets the family, 2 the size and 4 the style, and 7 sets all
// three. The port is reset to system, 9 and underline for every row, and calling with a null font
// and all flags must change nothing. The renderer is replaced so that DrawText records the style
// it receives, and it is cleared at the end so later tests measure and draw without it.
TEST_F(DrawTest, ApplyFontPutsTheChosenPartsOfTheFontIntoThePort) {
    CZR_Font font;
    font.SetFamily(kFontIDApplication);
    font.SetSize(18);
    font.SetStyle(bold | italic);
    struct Row {
        int flags;
        int16_t font;
        int16_t size;
        uint8_t face;
    };
    const Row rows[] = {
        {0, kFontIDSystem, 9, underline},           {1, kFontIDApplication, 9, underline},
        {2, kFontIDSystem, 18, underline},          {4, kFontIDSystem, 9, bold | italic},
        {7, kFontIDApplication, 18, bold | italic},
    };
    TextStyle used;
    SetTextRenderer(
        {[&](GrafPtr, Point, const std::string&, const TextStyle& style) { used = style; },
         [](const std::string&, const TextStyle&) { return 0; }});
    for (const Row& row : rows) {
        SetPort(World(4, 4));
        TextFont(kFontIDSystem);
        TextSize(9);
        TextFace(underline);
        ZR_ApplyFont(&font, row.flags);
        ZR_ApplyFont(nullptr, 7);
        DrawText("x");
        EXPECT_EQ(used.font, row.font) << row.flags;
        EXPECT_EQ(used.size, row.size) << row.flags;
        EXPECT_EQ(used.face, row.face) << row.flags;
    }
    SetTextRenderer({});
}
