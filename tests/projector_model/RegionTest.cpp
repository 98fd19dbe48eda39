/*
 * Turns small text masks into 24-bit images, runs BuildMaskRegion on them with a key colour, and
 * checks the rectangle list, the packed region data and that the rectangles cover exactly the
 * pixels that differ from the key. The region library is tested the same way: rectangle handles,
 * the combine modes, and union, subtraction and xor against plain pixel sets built from random
 * rectangles. Covered is the shared reference: it turns any rectangle list into the set of pixels
 * it covers, so each expectation is checked both as rectangles and as pixels. ExpectBanded checks
 * the band ordering that every set operation must produce.
 */
#include "projector_model/ZR_Region.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// '#' a black pixel (window), '.' a white one (key); other letters name one-off colours.
void MaskImage(CZR_Image& image, const std::vector<std::string>& rows) {
    // Width comes from the first row and height from the row count, so every row must be as long
    // as the first and the list must not be empty. An ASSERT here returns only from this helper,
    // not from the calling test.
    ASSERT_TRUE(image.Create(int(rows[0].size()), int(rows.size()), 24, nullptr, false));
    // Pixels are written straight through, three bytes each, with no gap at the end of a row.
    unsigned char* p = image.pixels;
    for (const std::string& row : rows) {
        for (char c : row) {
            // Only '.' is white; '#' and every other letter start out black.
            const unsigned char v = c == '.' ? 255 : 0;
            p[0] = p[1] = p[2] = v;
            // 'o' ends up as 255,255,254, which differs from a white key in one byte and so must
            // count as window, not key.
            if (c == 'o') { // white but for one byte
                p[0] = p[1] = 255;
                p[2] = 254;
            }
            p += 3;
        }
    }
}

// Returns a copy, so the comparison does not depend on the list staying alive.
std::vector<ZR_RECT> Rects(const CZR_RectList& list) {
    return list.rects;
}

// Reads four bytes little-endian, lowest byte first: the bytes 20 00 00 00 give 32.
int32_t Int32At(const unsigned char* data, size_t offset) {
    return int32_t(uint32_t(data[offset]) | uint32_t(data[offset + 1]) << 8 |
                   uint32_t(data[offset + 2]) << 16 | uint32_t(data[offset + 3]) << 24);
}

// The pixels a rectangle list covers, as "x,y" keys.
std::set<std::pair<int, int>> Covered(const std::vector<ZR_RECT>& rects) {
    // Rectangles are half-open, with right and bottom excluded: {0,0,3,1} covers (0,0), (1,0) and
    // (2,0). The set keeps a pixel once even when rectangles overlap.
    std::set<std::pair<int, int>> out;
    for (const ZR_RECT& r : rects) {
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                out.insert({x, y});
            }
        }
    }
    return out;
}

TEST(MaskRegion, RectanglesOfSmallMasks) {
    // Expected rectangles are {left, top, right, bottom}, one for each horizontal run of window
    // pixels in each row, in row order. Runs with the same left and right in consecutive rows join
    // only when they are next to each other in the list. The single column joins into {0,0,1,2},
    // but the ring's side runs stay apart because another run sits between them.
    const struct {
        const char* name;
        std::vector<std::string> rows;
        std::vector<ZR_RECT> rects;
    } cases[] = {
        {"black with a white centre",
         {"###", "#.#", "###"},
         {{0, 0, 3, 1}, {0, 1, 1, 2}, {2, 1, 3, 2}, {0, 2, 3, 3}}},
        {"cross", {".#.", "###", ".#."}, {{1, 0, 2, 1}, {0, 1, 3, 2}, {1, 2, 2, 3}}},
        {"ring",
         {"####", "#..#", "#..#", "####"},
         {{0, 0, 4, 1}, {0, 1, 1, 2}, {3, 1, 4, 2}, {0, 2, 1, 3}, {3, 2, 4, 3}, {0, 3, 4, 4}}},
        {"all white", {"....", "....", "...."}, {}},
        {"one column with a gap", {"#", "#", ".", "#", "#"}, {{0, 0, 1, 2}, {0, 3, 1, 5}}},
        {"one row", {"##.#."}, {{0, 0, 2, 1}, {3, 0, 4, 1}}},
        {"rows apart keep apart", {".##.", "....", ".##."}, {{1, 0, 3, 1}, {1, 2, 3, 3}}},
        {"a pixel one byte off white", {"..o."}, {{2, 0, 3, 1}}},
        {"long runs of several colours",
         {"....####..", "#########.", "o...#####.", "##o####.##"},
         {{4, 0, 8, 1}, {0, 1, 9, 2}, {0, 2, 1, 3}, {4, 2, 9, 3}, {0, 3, 7, 4}, {8, 3, 10, 4}}},
    };
    // In "long runs", the 'o' pixels count as window: row 2 "o...#####." gives {0,2,1,3} and
    // {4,2,9,3}.
    for (const auto& c : cases) {
        CZR_Image image;
        MaskImage(image, c.rows);
        CZR_RectList list;
        int32_t length = 0;
        // A white key (255,255,255) leaves white pixels out of the region.
        auto data = BuildMaskRegion(list, image, 255, 255, 255, &length);
        ASSERT_TRUE(data) << c.name;
        EXPECT_EQ(c.rects, Rects(list)) << c.name;
        // The data is a 32-byte header followed by 16 bytes for each rectangle. Four rectangles
        // give 32 + 64 = 96.
        EXPECT_EQ(int32_t(c.rects.size()) * 16 + 32, length) << c.name;
        // The list covers exactly the pixels that are not the key colour.
        std::set<std::pair<int, int>> window;
        // Builds the expected pixel set from the text: any character but '.' is window, 'o'
        // included.
        for (size_t y = 0; y < c.rows.size(); ++y) {
            for (size_t x = 0; x < c.rows[y].size(); ++x) {
                if (c.rows[y][x] != '.') {
                    window.insert({int(x), int(y)});
                }
            }
        }
        EXPECT_EQ(window, Covered(list.rects)) << c.name;
    }
}

// A fully black 100×50 image merges into a single rectangle, so the length is 32 + 16 = 48.
TEST(MaskRegion, AllBlackIsOneRectangle) {
    CZR_Image image;
    ASSERT_TRUE(image.Create(100, 50, 24, nullptr, false));
    image.Fill(0);
    CZR_RectList list;
    int32_t length = 0;
    auto data = BuildMaskRegion(list, image, 255, 255, 255, &length);
    ASSERT_EQ(48, length);
    EXPECT_EQ((std::vector<ZR_RECT>{{0, 0, 100, 50}}), list.rects);
}

TEST(MaskRegion, RegionDataLayout) {
    CZR_Image image;
    MaskImage(image, {"###", "#.#", "###"});
    CZR_RectList list;
    int32_t length = 0;
    auto data = BuildMaskRegion(list, image, 255, 255, 255, &length);
    ASSERT_EQ(32 + 4 * 16, length);
    // The ints are the 32-byte header size, a type value, the count 4, the 64 rectangle bytes (4 ×
    // 16) and the bounding box {0,0,3,3}. The four rectangles follow in list order.
    const std::vector<int32_t> expected = {32, 1, 4, 64, 0, 0, 3, 3, 0, 0, 3, 1,
                                           0,  1, 1, 2,  2, 1, 3, 2, 0, 2, 3, 3};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(expected[i], Int32At(data.get(), i * 4)) << "int " << i;
    }
    // The lowest byte comes first: 32 is stored as 0x20 followed by zeros.
    EXPECT_EQ(0x20, data[0]);
    EXPECT_EQ(0x00, data[1]) << "little-endian";

    // An empty list still writes a header. Its bounding box is inverted, with left and top at
    // 65535 and right and bottom at 0, at byte offsets 16 to 28.
    CZR_RectList empty;
    std::vector<unsigned char> header(32);
    empty.GetRegionData(header.data());
    EXPECT_EQ(65535, Int32At(header.data(), 16));
    EXPECT_EQ(65535, Int32At(header.data(), 20));
    EXPECT_EQ(0, Int32At(header.data(), 24));
    EXPECT_EQ(0, Int32At(header.data(), 28));
}

TEST(MaskRegion, OtherKeyColoursAndDepths) {
    CZR_Image image;
    MaskImage(image, {"#..", "..."});
    CZR_RectList list;
    int32_t length = 0;
    // With a black key, the '#' pixel is left out and the white pixels form the region. The rows
    // "#.." and "..." give {1,0,3,1} and {0,1,3,2}, which do not join because their left edges
    // differ.
    auto data = BuildMaskRegion(list, image, 0, 0, 0, &length);
    ASSERT_TRUE(data);
    EXPECT_EQ((std::vector<ZR_RECT>{{1, 0, 3, 1}, {0, 1, 3, 2}}), list.rects) << "black is the key";

    // A 32-bit image yields no data at all.
    CZR_Image rgba;
    ASSERT_TRUE(rgba.Create(2, 2, 32, nullptr, false));
    CZR_RectList other;
    EXPECT_EQ(nullptr, BuildMaskRegion(other, rgba, 255, 255, 255, &length));
}

TEST(RectList, MergeVerticalJoinsNeighboursInTheList) {
    CZR_RectList list;
    // The pairs {0,0,2,1}/{0,1,2,2} and {3,1,4,2}/{3,2,4,3} each share left and right and touch
    // vertically, and each pair is adjacent in the list.
    list.rects = {{0, 0, 2, 1}, {0, 1, 2, 2}, {3, 1, 4, 2}, {3, 2, 4, 3}};
    list.MergeVertical();
    EXPECT_EQ((std::vector<ZR_RECT>{{0, 0, 2, 2}, {3, 1, 4, 3}}), list.rects);
    list.DeleteAll();
    EXPECT_EQ(0u, list.Count());
}

// Lets Handle release records made by ZR_CreateRectRgn through ZR_DisposeRegionHandle when it goes
// out of scope.
struct HandleDeleter {
    void operator()(ZR_RegionHandleRecord* h) const { ZR_DisposeRegionHandle(h); }
};
using Handle = std::unique_ptr<ZR_RegionHandleRecord, HandleDeleter>;

// Borrows the region inside the handle's object; the handle keeps ownership.
ZR_REGION* RegionOf(const Handle& h) {
    return h->object->region.get();
}

// Copies the first count rectangles out of the region's array.
std::vector<ZR_RECT> RectsOf(const ZR_REGION* r) {
    return std::vector<ZR_RECT>(r->rects.get(), r->rects.get() + r->count);
}

TEST(RegionLibrary, RectangleRegionsAndTheirData) {
    // The corners are given swapped, (10,20) then (0,5), and the region stores them ordered as
    // {0,5,10,20}.
    Handle h(ZR_CreateRectRgn(10, 20, 0, 5));
    ASSERT_TRUE(h);
    EXPECT_EQ((std::vector<ZR_RECT>{{0, 5, 10, 20}}), RectsOf(RegionOf(h)));
    EXPECT_EQ((ZR_RECT{0, 5, 10, 20}), RegionOf(h)->extents);
    EXPECT_EQ(kRegionSimple, ZR_GetRegionType(h->object.get()));

    // Passing size 0 and a null buffer asks only for the needed size: 32 + 16 for one rectangle. A
    // 47-byte buffer is too small and gives 0, and so does a null handle.
    EXPECT_EQ(48, ZR_GetRegionData(h.get(), 0, nullptr));
    std::vector<unsigned char> buffer(48);
    EXPECT_EQ(0, ZR_GetRegionData(h.get(), 47, buffer.data()));
    ASSERT_EQ(48, ZR_GetRegionData(h.get(), 48, buffer.data()));
    // Offset 8 holds the count, 1. Offset 28 holds the bounding box's bottom, 20.
    EXPECT_EQ(1, Int32At(buffer.data(), 8));
    EXPECT_EQ(20, Int32At(buffer.data(), 28));
    EXPECT_EQ(0, ZR_GetRegionData(nullptr, 48, buffer.data()));

    // A zero-width rectangle, 3 to 3, makes the region empty, and its data shrinks to the bare
    // 32-byte header.
    ASSERT_TRUE(ZR_SetRectRgn(h.get(), 3, 0, 3, 9));
    EXPECT_EQ(kRegionEmpty, ZR_GetRegionType(h->object.get()));
    EXPECT_EQ(32, ZR_GetRegionData(h.get(), 0, nullptr));
}

TEST(RegionLibrary, CombineModes) {
    Handle destination(ZR_CreateRectRgn(0, 0, 2, 2));
    Handle a(ZR_CreateRectRgn(0, 0, 4, 4));
    Handle b(ZR_CreateRectRgn(2, 2, 6, 6));
    // For the mode numbers 1, 2 and 4, the call reports kRegionSimple and the destination keeps
    // its own {0,0,2,2}.
    for (int mode : {1, 2, 4}) {
        EXPECT_EQ(kRegionSimple, ZR_CombineRgn(destination.get(), a.get(), b.get(), mode)) << mode;
        EXPECT_EQ((std::vector<ZR_RECT>{{0, 0, 2, 2}}), RectsOf(RegionOf(destination))) << mode;
    }
    EXPECT_EQ(kRegionSimple, ZR_CombineRgn(destination.get(), a.get(), nullptr, kCombineCopy));
    EXPECT_EQ(RectsOf(RegionOf(a)), RectsOf(RegionOf(destination)));
    // Xor of {0,0,4,4} and {2,2,6,6} gives three bands. Rows 0–2 hold 0..4, rows 2–4 hold 0..2 and
    // 4..6, and rows 4–6 hold 2..6.
    EXPECT_EQ(kRegionSimple, ZR_CombineRgn(destination.get(), a.get(), b.get(), kCombineXor));
    EXPECT_EQ((std::vector<ZR_RECT>{{0, 0, 4, 2}, {0, 2, 2, 4}, {4, 2, 6, 4}, {2, 4, 6, 6}}),
              RectsOf(RegionOf(destination)));
    // A region xored with itself is empty. Xor with no second region, or any call with no
    // destination, gives kRegionError; a copy needs no second region.
    EXPECT_EQ(kRegionEmpty, ZR_CombineRgn(destination.get(), a.get(), a.get(), kCombineXor));
    EXPECT_EQ(kRegionError, ZR_CombineRgn(destination.get(), a.get(), nullptr, kCombineXor));
    EXPECT_EQ(kRegionError, ZR_CombineRgn(nullptr, a.get(), b.get(), kCombineCopy));
}

// Builds a banded region as the union of rectangles.
std::unique_ptr<ZR_REGION> FromRects(const std::vector<ZR_RECT>& rects) {
    // Each rectangle is wrapped in a one-rectangle region and unioned into the accumulator in
    // place. The destination is also the first source, so the union must work when the two alias.
    std::unique_ptr<ZR_REGION> region(ZR_AllocRegion(1));
    for (const ZR_RECT& r : rects) {
        std::unique_ptr<ZR_REGION> one(ZR_AllocRegion(1));
        one->rects[0] = r;
        one->count = 1;
        one->extents = r;
        ZR_UnionRegion(region.get(), region.get(), one.get());
    }
    return region;
}

// Sorted by top then left; one band shares top and bottom; inside a band no overlap or touch.
void ExpectBanded(const ZR_REGION* r, const std::string& where) {
    // Every rectangle must be non-empty. Rectangles in one band share top and bottom and run left
    // to right with a gap, since touching ones would have been joined. A new band starts at or
    // below the previous band's bottom.
    for (int32_t i = 0; i < r->count; ++i) {
        const ZR_RECT& a = r->rects[i];
        EXPECT_LT(a.left, a.right) << where;
        EXPECT_LT(a.top, a.bottom) << where;
        if (i == 0) {
            continue;
        }
        const ZR_RECT& p = r->rects[i - 1];
        if (p.top == a.top) {
            EXPECT_EQ(p.bottom, a.bottom) << where;
            EXPECT_LT(p.right, a.left) << where;
        } else {
            EXPECT_LE(p.bottom, a.top) << where;
        }
    }
}

TEST(RegionLibrary, SetOperationsMatchPixelSets) {
    // The fixed seed makes every run draw the same 300 rounds. Each side gets 1 to 5 rectangles
    // with left and top in 0..13 and sides of 1 to 6, so coordinates stay below 20.
    std::mt19937 random(5106);
    auto randomRects = [&] {
        std::vector<ZR_RECT> rects;
        const int n = 1 + int(random() % 5);
        for (int i = 0; i < n; ++i) {
            const int l = int(random() % 14);
            const int t = int(random() % 14);
            rects.push_back({l, t, l + 1 + int(random() % 6), t + 1 + int(random() % 6)});
        }
        return rects;
    };
    for (int round = 0; round < 300; ++round) {
        const auto ra = randomRects();
        const auto rb = randomRects();
        auto a = FromRects(ra);
        auto b = FromRects(rb);
        const auto pa = Covered(ra);
        const auto pb = Covered(rb);
        // Checks FromRects itself first, so a later mismatch points at the set operation rather
        // than the setup.
        ASSERT_EQ(pa, Covered(RectsOf(a.get())));
        // The reference answers are computed on pixels: union is pa plus pb, diff is pa minus pb,
        // and sym is the pixels in exactly one of them.
        std::set<std::pair<int, int>> uni = pa, diff, sym;
        uni.insert(pb.begin(), pb.end());
        for (const auto& p : pa) {
            if (!pb.count(p)) {
                diff.insert(p);
                sym.insert(p);
            }
        }
        for (const auto& p : pb) {
            if (!pa.count(p)) {
                sym.insert(p);
            }
        }
        // One output region is reused; each operation must replace its earlier contents.
        std::unique_ptr<ZR_REGION> out(ZR_AllocRegion(0));
        const std::string where = "round " + std::to_string(round);
        ZR_UnionRegion(out.get(), a.get(), b.get());
        EXPECT_EQ(uni, Covered(RectsOf(out.get()))) << "union, " << where;
        ExpectBanded(out.get(), "union, " + where);
        ZR_SubtractRegion(out.get(), a.get(), b.get());
        EXPECT_EQ(diff, Covered(RectsOf(out.get()))) << "subtraction, " << where;
        ExpectBanded(out.get(), "subtraction, " + where);
        ZR_XorRegion(out.get(), a.get(), b.get());
        EXPECT_EQ(sym, Covered(RectsOf(out.get()))) << "xor, " << where;
        ExpectBanded(out.get(), "xor, " + where);
    }
}

TEST(RegionLibrary, RoomGrowsEvenFromNothing) {
    // A region allocated with room for zero rectangles must still grow when asked.
    std::unique_ptr<ZR_REGION> region(ZR_AllocRegion(0));
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(ZR_RegionEnsureRoom(region.get()));
        // Writing rects at count is only valid after ZR_RegionEnsureRoom has made room for one
        // more. The ten rectangles are {2i,0,2i+1,1}, so the last right edge is 19.
        region->rects[region->count++] = {i * 2, 0, i * 2 + 1, 1};
    }
    // The extents are recomputed from the rectangles: {0,0,19,1}.
    ZR_RegionSetExtents(region.get());
    EXPECT_EQ((ZR_RECT{0, 0, 19, 1}), region->extents);
    std::unique_ptr<ZR_REGION> copy(ZR_AllocRegion(0));
    ZR_CopyRegion(copy.get(), region.get());
    EXPECT_EQ(RectsOf(region.get()), RectsOf(copy.get()));
}

} // namespace
