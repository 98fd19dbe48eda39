/*
 * Tests the QuickDraw layer by drawing into an 8×6, 32-bit off-screen world or into window ports,
 * then reading pixels back and comparing them with expected pictures. The DrawTest fixture makes a
 * fresh world current before each test and frees it after, so colour, pen, clip and renderer
 * settings one test changes are its own to reset. Window-port tests cover the lazily allocated
 * ("blank") backing store, resizes that keep shared pixels and fill the rest white, and clamping
 * of window geometry to the 16-bit coordinate range. A small region test checks set operations,
 * offsetting and mapping.
 */
#include "ToolboxTestSupport.h"

#include "platform/toolbox/QuickDraw.h"
#include "platform/toolbox/Windows.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace zr::tb {
namespace {

using testing::ToolboxTest;

// Packed 32-bit pixels with alpha in the high byte, as GetPixel32 returns them; Picture maps only
// these exact values to letters.
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kRed = 0xFFFF0000;

// Each test starts with its own 8 wide by 6 high world as the current port; MakeRect takes left,
// top, width, height.
class DrawTest : public ToolboxTest {
protected:
    void SetUp() override {
        // ASSERT in SetUp ends the test before any drawing if the world cannot be made.
        ASSERT_EQ(NewGWorld(&world, 32, MakeRect(0, 0, 8, 6)), noErr);
        SetGWorld(world);
    }
    void TearDown() override { DisposeGWorld(world); }

    // The world as rows of characters: '.' white, '#' black, 'r' red, '?' anything else.
    std::vector<std::string> Picture(GWorldPtr port) const {
        // Walks the port's own bounds, so it also works for window ports of any size; each string
        // is one row v, each character one column h.
        Rect b = GetPortBounds(port);
        std::vector<std::string> rows;
        for (int v = b.top; v < b.bottom; ++v) {
            std::string row;
            for (int h = b.left; h < b.right; ++h) {
                uint32_t p = GetPixel32(port, h, v);
                row += p == kWhite ? '.' : p == kBlack ? '#' : p == kRed ? 'r' : '?';
            }
            rows.push_back(row);
        }
        return rows;
    }
    GWorldPtr world;
};

TEST_F(DrawTest, NewWorldIsWhiteWithBlackOnWhiteColours) {
    EXPECT_EQ(Picture(world), std::vector<std::string>(6, "........"));
    RGBColor fore, back;
    GetForeColor(&fore);
    GetBackColor(&back);
    EXPECT_EQ(fore, (RGBColor{0, 0, 0}));
    EXPECT_EQ(back, (RGBColor{0xFFFF, 0xFFFF, 0xFFFF}));
    // Eight pixels of four bytes each, with no padding at this width.
    EXPECT_EQ(GetPixRowBytes(world), 32);
    // Bytes are A, R, G, B in memory.
    RGBForeColor({0x1200, 0x3400, 0x5600});
    // Each 16-bit component's high byte becomes the pixel byte, so 0x1200 lands as 0x12, and alpha
    // is 0xFF.
    PaintRect(MakeRect(0, 0, 1, 1));
    const uint8_t* px = GetPixBaseAddr(world);
    EXPECT_EQ(px[0], 0xFF);
    EXPECT_EQ(px[1], 0x12);
    EXPECT_EQ(px[2], 0x34);
    EXPECT_EQ(px[3], 0x56);
    GWorldPtr bad;
    // Only depth 32 is accepted, and an empty bounds rectangle is refused as well.
    EXPECT_EQ(NewGWorld(&bad, 8, MakeRect(0, 0, 4, 4)), paramErr);
    EXPECT_EQ(NewGWorld(&bad, 32, Rect{}), paramErr);
}

TEST_F(DrawTest, ShapesPenModesAndClipping) {
    // A one-pixel outline of columns 1–4 and rows 1–4, leaving the inside white.
    FrameRect(MakeRect(1, 1, 4, 4));
    ForeColor(redColor);
    PaintRect(MakeRect(5, 0, 2, 2));
    EXPECT_EQ(Picture(world), (std::vector<std::string>{".....rr.", ".####rr.", ".#..#...",
                                                        ".#..#...", ".####...", "........"}));
    // In xor mode white paint flips each pixel: white becomes black and black becomes white, so
    // row 1 ".##" in columns 0–2 turns into "#..".
    PenMode(patXor);
    ForeColor(whiteColor);
    PaintRect(MakeRect(0, 0, 3, 3)); // xor white inverts
    BackColor(redColor);
    // PenNormal puts the mode back to copy but leaves the red back colour, which EraseRect then
    // fills with.
    PenNormal();
    ClipRect(MakeRect(6, 3, 2, 3));
    EraseRect(MakeRect(0, 0, 8, 6)); // only the clip area
    // The clip limits the erase to columns 6–7 of rows 3–5; everything drawn before stays outside
    // it.
    EXPECT_EQ(Picture(world), (std::vector<std::string>{"###..rr.", "#..##rr.", "#.#.#...",
                                                        ".#..#.rr", ".####.rr", "......rr"}));
}

TEST_F(DrawTest, LinesAndPixels) {
    MoveTo(0, 0);
    // Both ends are drawn: the diagonal sets (0,0) through (3,3), then row 3 runs from column 3 to
    // 7.
    LineTo(3, 3);
    LineTo(7, 3);
    SetCPixel(7, 5, {0xFFFF, 0, 0});
    SetCPixel(20, 20, {0, 0, 0}); // outside: nothing
    RGBColor c;
    GetCPixel(7, 5, &c);
    EXPECT_EQ(c, (RGBColor{0xFFFF, 0, 0}));
    EXPECT_EQ(Picture(world), (std::vector<std::string>{"#.......", ".#......", "..#.....",
                                                        "...#####", "........", ".......r"}));
    Point pen;
    GetPen(&pen);
    // Point holds v before h, so the pen sits at h 7, v 3, where the last LineTo ended.
    EXPECT_EQ(pen, (Point{3, 7}));
}

TEST_F(DrawTest, CopyBitsScalesAndHonoursTheMask) {
    GWorldPtr src;
    // A 2×2 source: black at its top left, red at its bottom right, white elsewhere.
    NewGWorld(&src, 32, MakeRect(0, 0, 2, 2));
    SetGWorld(src);
    ForeColor(blackColor);
    PaintRect(MakeRect(0, 0, 1, 1));
    ForeColor(redColor);
    PaintRect(MakeRect(1, 1, 1, 1));
    SetGWorld(world);
    // Scaling 2 to 4 turns each source pixel into a 2×2 block at the destination.
    CopyBits(src, world, MakeRect(0, 0, 2, 2), MakeRect(0, 0, 4, 4), srcCopy, nullptr);
    Region mask(MakeRect(4, 0, 2, 6));
    // The destination is columns 4–7, rows 2–5, but the mask keeps only columns 4–5, so just the
    // left half of the scaled image arrives.
    CopyBits(src, world, MakeRect(0, 0, 2, 2), MakeRect(4, 2, 4, 4), srcCopy, &mask);
    EXPECT_EQ(Picture(world), (std::vector<std::string>{"##......", "##......", "..rr##..",
                                                        "..rr##..", "........", "........"}));
    DisposeGWorld(src);
}

TEST_F(DrawTest, BitMapToRegionTakesTheDarkPixels) {
    // Black fills columns 2–4 of rows 1–2, six pixels; with the dark grey pixel the region holds
    // seven.
    PaintRect(MakeRect(2, 1, 3, 2));
    SetCPixel(7, 5, {0x2000, 0x2000, 0x2000}); // dark grey counts
    SetCPixel(0, 5, {0xC000, 0xC000, 0xC000}); // light grey does not
    Region r = BitMapToRegion(world, GetPortBounds(world));
    EXPECT_EQ(r.Area(), 7);
    // The dark pixel at (7,5) stretches the bounds to right 8 and bottom 6.
    EXPECT_EQ(r.Bounds(), MakeRect(2, 1, 6, 5));
    EXPECT_TRUE(r.Contains(Point{5, 7}));
    EXPECT_FALSE(r.Contains(Point{5, 0}));
}

TEST_F(DrawTest, TextGoesToTheRendererWithThePortsStyleAndMovesThePen) {
    MoveTo(2, 10);
    DrawText("abc"); // no renderer: measured, not drawn
    Point pen;
    GetPen(&pen);
    // With no renderer the pen still advances, here by 18 for three characters.
    EXPECT_EQ(pen.h, 20);
    std::vector<std::pair<std::string, TextStyle>> drawn;
    // A draw callback and a measure callback; the draw callback captures this test's locals by
    // reference.
    SetTextRenderer({[&](GrafPtr port, Point at, const std::string& text, const TextStyle& style) {
                         EXPECT_EQ(port, world);
                         // The renderer receives the pen position as Point{v 10, h 20}.
                         EXPECT_EQ(at, (Point{10, 20}));
                         drawn.push_back({text, style});
                     },
                     [](const std::string& text, const TextStyle& style) {
                         return int(text.size()) * style.size / 2;
                     }});
    TextFont(kFontIDApplication);
    TextSize(10);
    TextFace(bold);
    ForeColor(redColor);
    DrawText("Version 1.7");
    GetPen(&pen);
    // The measure callback gives 11 characters × size 10 / 2 = 55.
    EXPECT_EQ(pen.h, 20 + 55);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].first, "Version 1.7");
    EXPECT_EQ(drawn[0].second.size, 10);
    EXPECT_EQ(drawn[0].second.face, bold);
    EXPECT_EQ(drawn[0].second.color, (RGBColor{0xFFFF, 0, 0}));
    // TextWidth also goes through the measure callback: 2 × 10 / 2 = 10.
    EXPECT_EQ(TextWidth("ab"), 10);
    // Clears the renderer so no later drawing calls lambdas that refer to this test's locals.
    SetTextRenderer({});
}

TEST(RegionTest, SetOperationsKeepExactPixelSets) {
    Region a(MakeRect(0, 0, 4, 4));
    Region b(MakeRect(2, 2, 4, 4));
    // Two 16-pixel squares sharing a 2×2 corner: union 16 + 16 − 4 = 28, subtract 12, xor 24.
    EXPECT_EQ(a.Union(b).Area(), 28);
    EXPECT_EQ(a.Intersect(b), Region(MakeRect(2, 2, 2, 2)));
    EXPECT_EQ(a.Subtract(b).Area(), 12);
    EXPECT_EQ(a.Xor(b).Area(), 24);
    EXPECT_TRUE(a.Subtract(a).IsEmpty());
    EXPECT_EQ(a.Union(b).Bounds(), MakeRect(0, 0, 6, 6));
    // 100 pixels minus the 36-pixel hole leaves 64, with (5,5) in the hole and (1,1) on the ring.
    Region ring = Region(MakeRect(0, 0, 10, 10)).Subtract(Region(MakeRect(2, 2, 6, 6)));
    EXPECT_FALSE(ring.Contains(Point{5, 5}));
    EXPECT_TRUE(ring.Contains(Point{1, 1}));
    Region moved = ring;
    OffsetRgn(&moved, 5, -5);
    EXPECT_EQ(moved.Bounds(), MakeRect(5, -5, 10, 10));
    Region scaled = ring.Map(MakeRect(0, 0, 10, 10), MakeRect(0, 0, 20, 20));
    // Doubling both axes multiplies every pixel's area by four.
    EXPECT_EQ(scaled.Area(), ring.Area() * 4);
    // Rect{} lists top, left, bottom, right, so this rectangle has zero height and its region
    // equals the default empty one.
    EXPECT_TRUE(EqualRgn(Region(), Region(Rect{5, 5, 5, 9})));
}

TEST_F(DrawTest, WindowPortsFollowTheContentSize) {
    WindowRef w;
    CreateNewWindow(kDocumentWindowClass, 0, MakeRect(10, 30, 20, 10), &w);
    GrafPtr port = GetWindowPort(w);
    // The port uses local coordinates with origin 0,0, while the window's content sits at left 10,
    // top 30.
    EXPECT_EQ(GetPortBounds(port), MakeRect(0, 0, 20, 10));
    EXPECT_EQ(GetWindowFromPort(port), w);
    SizeWindow(w, 30, 12, true);
    EXPECT_EQ(GetPortBounds(port), MakeRect(0, 0, 30, 12));
    SetPortWindowPort(w);
    Point p{2, 3};
    LocalToGlobal(&p);
    // The conversion adds the content's top 30 to v and its left 10 to h.
    EXPECT_EQ(p, (Point{32, 13}));
    GlobalToLocal(&p);
    EXPECT_EQ(p, (Point{2, 3}));
    DisposeWindow(w);
    // Disposing the window invalidates its port.
    EXPECT_FALSE(IsValidPort(port));
}

// A window's port holds no bytes until something draws into it or asks for them: it reads white
// at any size until then, and the first drawing keeps the rest of it white.
TEST_F(DrawTest, WindowPortsStayBlankUntilDrawnInto) {
    WindowRef w;
    CreateNewWindow(kDocumentWindowClass, 0, MakeRect(10, 30, 5, 4), &w);
    GrafPtr port = GetWindowPort(w);
    // A new window port starts blank.
    EXPECT_TRUE(IsPortBlank(port));
    EXPECT_EQ(Picture(port), std::vector<std::string>(4, "....."));
    SizeWindow(w, 7, 3, true);
    // Resizing a blank port keeps it blank and only changes the size it reads back at.
    EXPECT_TRUE(IsPortBlank(port));
    EXPECT_EQ(Picture(port), std::vector<std::string>(3, "......."));
    SetPortWindowPort(w);
    RGBForeColor({0xFFFF, 0, 0});
    PaintRect(MakeRect(1, 1, 2, 1));
    EXPECT_FALSE(IsPortBlank(port));
    EXPECT_EQ(Picture(port), (std::vector<std::string>{".......", ".rr....", "......."}));
    // Makes the world current again before the window and its port go away.
    SetGWorld(world);
    DisposeWindow(w);
}

// Asked for, a blank port's bytes are white, and the port is blank no more.
TEST_F(DrawTest, ABlankPortsBytesAreMadeWhiteWhenAskedFor) {
    WindowRef w;
    CreateNewWindow(kDocumentWindowClass, 0, MakeRect(10, 30, 3, 2), &w);
    GrafPtr port = GetWindowPort(w);
    // Building a region needs the port's bytes, so the blank port gets white bytes, hence an empty
    // region, and stops being blank.
    EXPECT_TRUE(BitMapToRegion(port, MakeRect(0, 0, 3, 2)).IsEmpty());
    EXPECT_FALSE(IsPortBlank(port));
    DisposeWindow(w);
    CreateNewWindow(kDocumentWindowClass, 0, MakeRect(10, 30, 3, 2), &w);
    port = GetWindowPort(w);
    // A second, fresh window, since the first one is no longer blank.
    const uint8_t* bytes = GetPixBaseAddr(port);
    ASSERT_NE(bytes, nullptr);
    EXPECT_FALSE(IsPortBlank(port));
    // 3 × 2 pixels of 4 bytes, every one 0xFF.
    EXPECT_TRUE(std::all_of(bytes, bytes + 3 * 2 * 4, [](uint8_t b) { return b == 0xFF; }));
    EXPECT_FALSE(IsPortBlank(world));
    DisposeWindow(w);
}

TEST_F(DrawTest, AResizedPortKeepsTheSharedPixelsAndFillsTheRestWhite) {
    WindowRef w;
    CreateNewWindow(kDocumentWindowClass, 0, MakeRect(10, 30, 4, 3), &w);
    GrafPtr port = GetWindowPort(w);
    // Each pixel gets its own opaque value, v × 16 + h in the low byte.
    for (int v = 0; v < 3; ++v)
        for (int h = 0; h < 4; ++h)
            SetPixel32(port, h, v, 0xFF000000u | uint32_t(v * 16 + h));
    SizeWindow(w, 6, 2, true);
    EXPECT_EQ(GetPortBounds(port), MakeRect(0, 0, 6, 2));
    for (int v = 0; v < 2; ++v) {
        for (int h = 0; h < 6; ++h) {
            // Columns 0–3 of rows 0–1 are shared by both sizes and keep their values; columns 4–5
            // are new and white.
            const uint32_t expected = h < 4 ? 0xFF000000u | uint32_t(v * 16 + h) : 0xFFFFFFFFu;
            EXPECT_EQ(GetPixel32(port, h, v), expected) << h << "," << v;
        }
    }
    // A zero width leaves no pixels to share, so growing back to 2×2 yields only white.
    SizeWindow(w, 0, 5, true);
    SizeWindow(w, 2, 2, true);
    EXPECT_EQ(GetPixel32(port, 1, 1), 0xFFFFFFFFu);
    DisposeWindow(w);
}

// A resize moves the kept rows within the port's block: every way the width and height can
// change keeps exactly the pixels both sizes share and makes the rest white, one resize after
// another.
TEST_F(DrawTest, ResizesKeepThePixelsBothSizesShareInEveryDirection) {
    // Each step changes width, height or both in a different direction from the one before,
    // including zero sizes.
    const struct {
        int width, height;
        const char* what;
    } steps[] = {
        {7, 5, "start"},
        {13, 9, "wider and taller"},
        {13, 20, "taller only"},
        {4, 22, "narrower, taller"},
        {11, 3, "wider, shorter"},
        {11, 1, "shorter only"},
        {2, 2, "narrower and shorter"},
        {0, 4, "no width"},
        {6, 6, "from nothing"},
        {6, 0, "no height"},
        {9, 3, "again"},
    };
    WindowRef w;
    CreateNewWindow(kDocumentWindowClass, 0, MakeRect(10, 30, steps[0].width, steps[0].height), &w);
    GrafPtr port = GetWindowPort(w);
    // What each pixel should hold: each step paints its own pattern over the whole port.
    std::vector<uint32_t> expected;
    // The size of the previous step; starting at zero makes the first step expect an all-white
    // port.
    int width = 0, height = 0;
    for (size_t step = 0; step < std::size(steps); ++step) {
        const auto& s = steps[step];
        SizeWindow(w, s.width, s.height, true);
        ASSERT_EQ(GetPortBounds(port), MakeRect(0, 0, s.width, s.height)) << s.what;
        // Starts white at the new size, then copies the overlap from the old pattern using the old
        // row width as stride.
        std::vector<uint32_t> next(size_t(s.width) * size_t(s.height), 0xFFFFFFFFu);
        for (int v = 0; v < std::min(height, s.height); ++v)
            for (int h = 0; h < std::min(width, s.width); ++h)
                next[size_t(v) * size_t(s.width) + size_t(h)] =
                    expected[size_t(v) * size_t(width) + size_t(h)];
        for (int v = 0; v < s.height; ++v)
            for (int h = 0; h < s.width; ++h)
                ASSERT_EQ(GetPixel32(port, h, v), next[size_t(v) * size_t(s.width) + size_t(h)])
                    << s.what << " at " << h << "," << v;
        width = s.width;
        height = s.height;
        for (int v = 0; v < height; ++v) {
            for (int h = 0; h < width; ++h) {
                // step, v and h in separate bytes give every step and pixel a distinct value,
                // since no size reaches 256.
                const uint32_t value = 0xFF000000u | uint32_t(step << 16 | v << 8 | h);
                SetPixel32(port, h, v, value);
                // next becomes the record of what was just painted, for the following step.
                next[size_t(v) * size_t(width) + size_t(h)] = value;
            }
        }
        expected = std::move(next);
    }
    DisposeWindow(w);
}

// Ports of many megabytes (backed by huge pages where the system gives them) keep what both
// sizes share and start white, growing and shrinking across that size.
TEST_F(DrawTest, LargePortsKeepTheirPixelsThroughResizes) {
    const struct {
        int width, height;
    } steps[] = {{600, 500}, {1500, 1000}, {2100, 1300}, {1200, 900}, {2400, 1800}, {500, 400}};
    WindowRef w;
    CreateNewWindow(kDocumentWindowClass, 0, MakeRect(10, 30, steps[0].width, steps[0].height), &w);
    GrafPtr port = GetWindowPort(w);
    int width = 0, height = 0;
    // v × 4099 + h stays below 2^24 at these sizes and so does step << 20, so the xor never
    // reaches the alpha byte.
    const auto pattern = [](int step, int h, int v) {
        return 0xFF000000u | (uint32_t(step << 20) ^ uint32_t(v * 4099 + h));
    };
    for (int step = 0; step < int(std::size(steps)); ++step) {
        const auto& s = steps[step];
        SizeWindow(w, s.width, s.height, true);
        ASSERT_EQ(GetPortBounds(port), MakeRect(0, 0, s.width, s.height));
        const uint8_t* base = GetPixBaseAddr(port);
        // Rows are addressed by GetPixRowBytes, not by width × 4.
        const long rowBytes = GetPixRowBytes(port);
        for (int v = 0; v < s.height; ++v) {
            const uint8_t* row = base + v * rowBytes;
            for (int h = 0; h < s.width; ++h) {
                const uint32_t want =
                    h < width && v < height ? pattern(step - 1, h, v) : 0xFFFFFFFFu;
                // Bytes are read in memory order A, R, G, B into one value.
                const uint32_t got = uint32_t(row[h * 4]) << 24 | uint32_t(row[h * 4 + 1]) << 16 |
                                     uint32_t(row[h * 4 + 2]) << 8 | row[h * 4 + 3];
                ASSERT_EQ(want, got) << "step " << step << " at " << h << "," << v;
            }
        }
        uint8_t* out = GetPixBaseAddr(port);
        for (int v = 0; v < s.height; ++v) {
            for (int h = 0; h < s.width; ++h) {
                const uint32_t value = pattern(step, h, v);
                uint8_t* p = out + v * rowBytes + h * 4;
                p[0] = uint8_t(value >> 24);
                p[1] = uint8_t(value >> 16);
                p[2] = uint8_t(value >> 8);
                p[3] = uint8_t(value);
            }
        }
        width = s.width;
        height = s.height;
    }
    DisposeWindow(w);
}

// Coordinates are 16-bit: extreme sizes and origins are held where every edge still fits.
TEST_F(DrawTest, ExtremeSizesAndOriginsStayWithinTheCoordinateRange) {
    WindowRef w;
    CreateNewWindow(kDocumentWindowClass, 0, MakeRect(100, 200, 20, 10), &w);
    // Reads the content rectangle in global coordinates after each move or resize.
    const auto content = [&] {
        Rect r;
        GetWindowBounds(w, kWindowContentRgn, &r);
        return r;
    };
    const struct {
        int h, v;
        Rect expected; // top, left, bottom, right
    } moves[] = {
        {INT32_MAX, INT32_MIN, Rect{INT16_MIN, INT16_MAX - 20, INT16_MIN + 10, INT16_MAX}},
        {INT32_MIN, INT32_MAX, Rect{INT16_MAX - 10, INT16_MIN, INT16_MAX, INT16_MIN + 20}},
        {40000, -40000, Rect{INT16_MIN, INT16_MAX - 20, INT16_MIN + 10, INT16_MAX}},
        {32000, 32100, Rect{32100, 32000, 32110, 32020}},
    };
    for (const auto& move : moves) {
        MoveWindow(w, move.h, move.v, false);
        EXPECT_EQ(content(), move.expected) << move.h << "," << move.v;
    }
    const struct {
        int width, height;
        Rect expected;
    } sizes[] = {
        {INT32_MAX, INT32_MAX, Rect{32100, 32000, INT16_MAX, INT16_MAX}},
        {INT32_MIN, -1, Rect{32100, 32000, 32100, 32000}},
        {30, 40, Rect{32100, 32000, 32140, 32030}},
    };
    // Any negative width or height gives a zero size at the same origin.
    for (const auto& size : sizes) {
        SizeWindow(w, size.width, size.height, true);
        EXPECT_EQ(content(), size.expected) << size.width << "," << size.height;
        // The port bounds follow the clamped content size.
        EXPECT_EQ(GetPortBounds(GetWindowPort(w)),
                  MakeRect(0, 0, size.expected.Width(), size.expected.Height()));
    }
    DisposeWindow(w);
}

} // namespace
} // namespace zr::tb
