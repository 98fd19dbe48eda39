// Window shapes coarsened for an X server: a shape within the budget is kept as it is, and one
// over it is put on the finest grid that fits, each cell taken when any of its pixels is in the
// shape: all of the shape and nothing beyond its bounds or a cell from its edges.
#include "platform/qt/X11Shape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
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
        EXPECT_EQ(x11::CoarsenShape(shape, 16), tb::Region(shape.Bounds()));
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

} // namespace
} // namespace zr::qt
