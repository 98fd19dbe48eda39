// Window shapes coarsened for an X server: a shape within the budget is kept as it is; one over
// it fills its smallest gaps, as few as the budget needs, or, with more bands than the budget,
// is put on the finest grid that fits, each cell taken when any of its pixels is in the shape:
// all of the shape and nothing beyond its bounds or a cell from its edges.
#include "platform/qt/X11Shape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <random>
#include <tuple>
#include <vector>

namespace zr::qt {
namespace {

using Pixels = std::function<bool(int x, int y)>;

// The region of the pixels of [left, left + width) x [top, top + height) that hold.
tb::Region RegionOf(int left, int top, int width, int height, const Pixels& in) {
    std::vector<tb::Rect> rects;
    for (int y = top; y < top + height; ++y) {
        for (int x = left; x < left + width; ++x) {
            if (in(x, y))
                rects.push_back(tb::MakeRect(x, y, 1, 1));
        }
    }
    return tb::Region::FromRects(std::move(rects));
}

TEST(CoarsenShape, AShapeWithinTheBudgetIsKept) {
    const tb::Region stripes = RegionOf(0, 0, 64, 64, [](int x, int) { return x % 2 == 0; });
    EXPECT_EQ(x11::CoarsenShape(stripes, stripes.Rects().size()), stripes);
}

TEST(CoarsenShape, ACellWithAnyPixelOfTheShapeIsTakenWhole) {
    const std::vector<std::pair<const char*, Pixels>> fine = {
        {"checkerboard", [](int x, int y) { return (x + y) % 2 == 0; }},
        {"two-pixel checkerboard", [](int x, int y) { return (x / 2 + y / 2) % 2 == 0; }},
        {"one pixel in four", [](int x, int y) { return x % 2 == 0 && y % 2 == 0; }},
        {"one pixel in sixteen", [](int x, int y) { return x % 4 == 3 && y % 4 == 3; }},
    };
    for (const auto& [name, in] : fine) {
        SCOPED_TRACE(name);
        const tb::Region shape = RegionOf(0, 0, 64, 64, in);
        // Fewer rectangles than the shape has bands: only the grid can get there.
        EXPECT_EQ(x11::CoarsenShape(shape, 8), tb::Region(shape.Bounds()));
    }
}

// The coarsest grid all edges of the region that are not on the bounds lie on.
int GridOf(const tb::Region& region, const tb::Rect& bounds) {
    int grid = 1 << 15;
    const auto fit = [&](int edge, int bound) {
        while (edge != bound && edge % grid != 0)
            grid /= 2;
    };
    for (const tb::Rect& r : region.Rects()) {
        fit(r.left, bounds.left);
        fit(r.right, bounds.right);
        fit(r.top, bounds.top);
        fit(r.bottom, bounds.bottom);
    }
    return grid;
}

TEST(CoarsenShape, ShapesGoOnTheFinestGridWithinTheBudgetTheirBoundsAndACellOfTheirEdges) {
    struct Case {
        const char* name;
        int left, top, side;
        Pixels in;
        size_t budget;
        int cell; // the coarsest grid of its edges
    };
    // Discs and rings with their centre off the grid, on both sides of the origin.
    const auto disc = [](double cx, double cy, double outer, double inner) -> Pixels {
        return [=](int x, int y) {
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            return d <= outer && d >= inner;
        };
    };
    const std::vector<Case> cases = {
        {"disc", 3, 5, 301, disc(153.5, 155.5, 150, 0), 80, 4},
        {"ring", -157, -91, 299, disc(-7, 59, 149, 90), 200, 2},
        {"small budget", 0, 0, 200, disc(100, 100, 99, 40), 4, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const tb::Region shape = RegionOf(c.left, c.top, c.side, c.side, c.in);
        ASSERT_GT(shape.Rects().size(), c.budget);
        const tb::Region coarse = x11::CoarsenShape(shape, c.budget);
        EXPECT_LE(coarse.Rects().size(), std::max<size_t>(c.budget, 4));
        EXPECT_TRUE(coarse.Subtract(tb::Region(shape.Bounds())).IsEmpty());
        EXPECT_TRUE(shape.Subtract(coarse).IsEmpty());
        EXPECT_EQ(GridOf(coarse, shape.Bounds()), c.cell);
        // Each cell that adds pixels holds some of the shape's.
        const tb::Region added = coarse.Subtract(shape);
        size_t far = 0;
        for (int y = c.top - c.top % c.cell - c.cell; y < c.top + c.side; y += c.cell) {
            for (int x = c.left - c.left % c.cell - c.cell; x < c.left + c.side; x += c.cell) {
                const tb::Rect cell = tb::MakeRect(x, y, c.cell, c.cell);
                far += added.Intersects(cell) && !shape.Intersects(cell) ? 1 : 0;
            }
        }
        EXPECT_EQ(far, 0u);
    }
}

// A checkerboard of 8-pixel squares: its gaps are all alike, and every 16-pixel cell holds some
// of it.
tb::Region Checkerboard(int side) {
    std::vector<tb::Rect> squares;
    for (int y = 0; y < side; y += 8) {
        for (int x = y / 8 % 2 * 8; x < side; x += 16)
            squares.push_back(tb::MakeRect(x, y, 8, 8));
    }
    return tb::Region::FromRects(std::move(squares));
}

size_t Bands(const tb::Region& region) {
    size_t bands = 0;
    int top = INT_MIN;
    for (const tb::Rect& r : region.Rects()) {
        bands += r.top != top ? 1 : 0;
        top = r.top;
    }
    return bands;
}

// At one to four times the budget the whole shape stays, and of the pixels between its spans
// no larger a share is added than the share of its gaps that must go: far from its bounds, which
// the grid gave once every cell held some of it. What is added is spread over the shape.
TEST(CoarsenShape, AShapeAFewTimesOverTheBudgetKeepsItsForm) {
    const tb::Region noise = RegionOf(-40, 24, 256, 256, [](int x, int y) {
        return (unsigned(x * 7919 + y * 104729) >> 3) % 3 == 0;
    });
    const tb::Region board = Checkerboard(1024);
    const tb::Region screenBoard = Checkerboard(2048);
    struct Case {
        const char* name;
        const tb::Region* shape;
        size_t budget;
    };
    const size_t boardRects = board.Rects().size();
    const size_t noiseRects = noise.Rects().size();
    const std::vector<Case> cases = {
        {"checkerboard at the budget", &board, boardRects},
        {"checkerboard at twice", &board, boardRects / 2},
        {"checkerboard at three times", &board, boardRects / 3},
        {"checkerboard at four times", &board, boardRects / 4},
        {"screen-sized checkerboard at the server's budget", &screenBoard, 16384},
        {"noise at the budget", &noise, noiseRects},
        {"noise at twice", &noise, noiseRects / 2},
        {"noise at three times", &noise, noiseRects / 3},
        {"noise at four times", &noise, noiseRects / 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const tb::Region& shape = *c.shape;
        const tb::Region bounds(shape.Bounds());
        const tb::Region coarse = x11::CoarsenShape(shape, c.budget);
        EXPECT_LE(coarse.Rects().size(), c.budget);
        EXPECT_TRUE(shape.Subtract(coarse).IsEmpty());
        EXPECT_TRUE(coarse.Subtract(bounds).IsEmpty());

        const size_t rects = shape.Rects().size();
        const double gapsToGo = double(rects - c.budget) / double(rects - Bands(shape));
        const tb::Region added = coarse.Subtract(shape);
        const double outside = double(bounds.Area() - shape.Area());
        EXPECT_LE(double(added.Area()) / outside, gapsToGo + 1e-9);
        if (added.IsEmpty())
            continue;
        // Neither half of the shape takes most of what is added.
        const tb::Rect b = shape.Bounds();
        const tb::Region top(tb::MakeRect(b.left, b.top, b.Width(), b.Height() / 2));
        const double topShare = double(added.Intersect(top).Area()) / double(added.Area());
        EXPECT_GT(topShare, 0.4);
        EXPECT_LT(topShare, 0.6);
    }
}

TEST(CoarsenShape, WithoutABudgetTheShapeIsItsBounds) {
    const tb::Region disc = RegionOf(
        11, -13, 97, 97, [](int x, int y) { return std::hypot(x - 59.5, y - 35.5) <= 48; });
    EXPECT_EQ(x11::CoarsenShape(disc, 0), tb::Region(disc.Bounds()));
}

TEST(CoarsenShape, NoiseEndsWithinTheBudget) {
    const tb::Region noise = RegionOf(-33, 17, 128, 128, [](int x, int y) {
        return (unsigned(x * 7919 + y * 104729) >> 3) % 3 == 0;
    });
    for (const size_t budget : {size_t(0), size_t(5), size_t(200), size_t(2000)}) {
        const tb::Region coarse = x11::CoarsenShape(noise, budget);
        EXPECT_LE(coarse.Rects().size(), std::max<size_t>(budget, 4)) << budget;
        EXPECT_TRUE(coarse.Subtract(tb::Region(noise.Bounds())).IsEmpty()) << budget;
    }
}

// The gap filling written plainly: every gap's area in a list, the `count`-th smallest found by
// sorting a copy, then each gap below it filled and, of those equal to it, as many as are still
// needed, spread evenly in order.
tb::Region FillGapsPlainly(const tb::Region& shape, size_t budget) {
    const auto& rects = shape.Rects();
    std::vector<int64_t> areas;
    for (size_t i = 1; i < rects.size(); ++i) {
        if (rects[i].top == rects[i - 1].top)
            areas.push_back(int64_t(rects[i].left - rects[i - 1].right) * rects[i].Height());
    }
    const size_t count = rects.size() - budget;
    std::vector<int64_t> sorted = areas;
    std::sort(sorted.begin(), sorted.end());
    const int64_t largest = sorted[count - 1];
    const auto smaller =
        uint64_t(std::lower_bound(sorted.begin(), sorted.end(), largest) - sorted.begin());
    const auto ties =
        uint64_t(std::upper_bound(sorted.begin(), sorted.end(), largest) - sorted.begin()) -
        smaller;
    tb::RegionBuilder builder;
    std::vector<int> edges;
    size_t gap = 0;
    uint64_t tie = 0;
    for (size_t at = 0; at < rects.size();) {
        edges = {rects[at].left, rects[at].right};
        size_t end = at + 1;
        for (; end < rects.size() && rects[end].top == rects[at].top; ++end, ++gap) {
            bool fill = areas[gap] < largest;
            if (areas[gap] == largest) {
                fill = (tie + 1) * (count - smaller) / ties > tie * (count - smaller) / ties;
                ++tie;
            }
            if (fill) {
                edges.back() = rects[end].right;
            } else {
                edges.push_back(rects[end].left);
                edges.push_back(rects[end].right);
            }
        }
        builder.AddBand(rects[at].top, rects[at].bottom, edges);
        at = end;
    }
    return builder.Take();
}

// Shapes whose gaps are all alike, nearly alike, or of areas far apart (wide gaps in tall bands,
// past a table of small areas), at budgets from one gap filled to all but one rectangle per
// band: the same rectangles as the plain filling, ties and all.
TEST(CoarsenShape, FillsTheSameGapsAsThePlainFilling) {
    std::mt19937 random(50);
    // Bands one pixel high with narrow gaps and tall bands with wide ones, of a few widths each.
    std::vector<tb::Rect> blocks;
    for (int band = 0, top = 0; band < 40; ++band) {
        const bool tall = random() % 2 == 0;
        const int height = tall ? 128 : 1;
        for (int i = 0, x = 0; i < 12; ++i) {
            const int width = 1 + int(random() % 50);
            blocks.push_back(tb::MakeRect(x, top, width, height));
            x += width + (tall ? 700 + int(random() % 4) * 500 : 1 + int(random() % 3));
        }
        top += height;
    }
    std::bernoulli_distribution dark(0.4);
    std::vector<std::vector<bool>> noisePixels(96, std::vector<bool>(96));
    for (auto& row : noisePixels) {
        for (size_t x = 0; x < row.size(); ++x)
            row[x] = dark(random);
    }
    const std::vector<std::pair<const char*, tb::Region>> shapes = {
        {"checkerboard", RegionOf(0, 0, 96, 96, [](int x, int y) { return (x + y) % 2 == 0; })},
        {"two-pixel checkerboard",
         RegionOf(-7, 3, 96, 96, [](int x, int y) { return (x / 2 + y / 2) % 2 == 0; })},
        {"eight-pixel checkerboard", Checkerboard(256)},
        {"noise", RegionOf(0, 0, 96, 96, [&](int x, int y) { return bool(noisePixels[y][x]); })},
        {"wide and narrow gaps", tb::Region::FromRects(std::move(blocks))},
    };
    for (const auto& [name, shape] : shapes) {
        const size_t rects = shape.Rects().size();
        const size_t bands = Bands(shape);
        ASSERT_GT(rects, bands + 2) << name;
        const size_t gaps = rects - bands;
        for (const size_t budget :
             {rects - 1, rects - gaps / 2, bands + gaps / 4, bands + 1, bands}) {
            SCOPED_TRACE(::testing::Message() << name << " at " << budget);
            const tb::Region coarse = x11::CoarsenShape(shape, budget);
            EXPECT_EQ(coarse, FillGapsPlainly(shape, budget));
            EXPECT_LE(coarse.Rects().size(), budget);
        }
    }
}

tb::PixelMask MaskOf(int width, int height, const Pixels& in) {
    const size_t perRow = tb::PixelMask::WordsPerRow(width);
    std::vector<uint64_t> words(perRow * size_t(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            words[size_t(y) * perRow + size_t(x) / 64] |= uint64_t(in(x, y)) << (x % 64);
    }
    return tb::PixelMask(width, height, std::move(words));
}

// Made from a mask's rows, the shape coarsens to the same rectangles as the mask's whole region
// does: kept within the budget, its gaps filled, or on a grid; at the mask's size, moved, grown
// and shrunk (where rows of different pixels make the same band).
TEST(CoarsenShape, AMaskCoarsensAsItsRegionDoes) {
    const auto noise = [](int x, int y) {
        return (uint32_t(x) * 2654435761u ^ uint32_t(y) * 2246822519u) >> 29 < 3;
    };
    // Runs and gaps of random widths up to 150, rows repeated in bands of 1 to 3.
    std::vector<std::vector<bool>> rows;
    std::mt19937 random(66);
    while (rows.size() < 60) {
        std::vector<bool> row;
        for (bool dark = random() % 2; row.size() < 300; dark = !dark) {
            const int widest[] = {3, 10, 70, 150};
            row.insert(row.end(), 1 + random() % widest[random() % 4], dark);
        }
        rows.insert(rows.end(), 1 + random() % 3, row);
    }
    const auto widths = [&](int x, int y) { return bool(rows[size_t(y)][size_t(x)]); };
    const std::vector<std::tuple<const char*, int, int, Pixels>> masks = {
        {"checkerboard", 131, 77, [](int x, int y) { return (x + y) % 2 == 0; }},
        {"two-pixel checkerboard", 130, 64, [](int x, int y) { return (x / 2 + y / 2) % 2 == 0; }},
        {"eight-pixel checkerboard", 203, 99,
         [](int x, int y) { return (x / 8 + y / 8) % 2 == 0; }},
        {"noise", 127, 93, noise},
        {"one row", 257, 1, [](int x, int) { return x % 3 != 0; }},
        {"runs of rows between clear rows", 70, 40,
         [](int x, int y) { return y % 5 != 2 && (x + y / 5) % 4 < 3; }},
        {"one column", 1, 301, [](int, int y) { return y % 3 != 0; }},
        {"all dark", 67, 45, [](int, int) { return true; }},
        {"all clear", 67, 45, [](int, int) { return false; }},
        // Gaps of every width from 1 to past two words, across word edges, in bands of one to
        // three rows, so that one area is a tie at several widths.
        {"gaps of many widths", 300, 60, widths},
        {"one gap a row, wider each row", 200, 140,
         [](int x, int y) { return x < 3 || x >= 3 + y || (x + y) % 7 == 0; }},
        {"gaps of a word's width", 256, 9,
         [](int x, int y) { return (x / 64 + y) % 2 == 0 || x % 64 == 63 || x % 64 == 0; }},
    };
    for (const auto& [name, width, height, in] : masks) {
        const tb::PixelMask mask = MaskOf(width, height, in);
        const std::vector<tb::Rect> targets = {
            mask.Frame(),
            tb::MakeRect(-9, 13, width, height),
            tb::MakeRect(0, 0, width * 2 + 1, height * 3),
            tb::MakeRect(5, 0, width / 3 + 1, height / 2 + 1),
        };
        for (const tb::Rect& to : targets) {
            const tb::Region whole = mask.ToRegion(to);
            const size_t rects = whole.Rects().size();
            const size_t bands = Bands(whole);
            for (const size_t budget :
                 {rects + 1, rects, (rects + bands) / 2, bands, bands / 2, size_t(0)}) {
                SCOPED_TRACE(::testing::Message()
                             << name << " onto " << to.left << "," << to.top << " " << to.Width()
                             << "x" << to.Height() << " at " << budget);
                EXPECT_EQ(x11::CoarsenShape(mask, to, budget), x11::CoarsenShape(whole, budget));
            }
        }
    }
}

} // namespace
} // namespace zr::qt
