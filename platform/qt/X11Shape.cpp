#include "platform/qt/X11Shape.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace zr::qt::x11 {

namespace {

// The server's clipping work on mapping or restacking a shaped window grows with the square of
// its rectangles: at this many it takes a fraction of a second, at a million many minutes.
constexpr size_t kServerBudget = 16384;
// The fixed part of a shape request of rectangles, in bytes.
constexpr size_t kShapeRectanglesHeader = 16;
constexpr size_t kRectangleBytes = 8;

int FloorDiv(int a, int b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Adds a cell row's runs of taken cells, cut to the bounds, as one band.
void AddCellRow(tb::RegionBuilder& builder, const std::vector<uint8_t>& taken, int firstColumn,
                int top, int cell, const tb::Rect& bounds) {
    std::vector<int> edges;
    for (size_t c = 0; c < taken.size(); ++c) {
        if (!taken[c])
            continue;
        const int left = std::max((firstColumn + int(c)) * cell, int(bounds.left));
        const int right = std::min((firstColumn + int(c) + 1) * cell, int(bounds.right));
        if (!edges.empty() && edges.back() == left)
            edges.back() = right;
        else
            edges.insert(edges.end(), {left, right});
    }
    builder.AddBand(std::max(top, int(bounds.top)), std::min(top + cell, int(bounds.bottom)),
                    edges);
}

tb::Region SnapToGrid(const tb::Region& shape, int cell) {
    const tb::Rect bounds = shape.Bounds();
    const int firstColumn = FloorDiv(bounds.left, cell);
    const int columns = FloorDiv(bounds.right - 1, cell) - firstColumn + 1;
    tb::RegionBuilder builder;
    std::vector<uint8_t> taken(size_t(columns), 0);
    int row = FloorDiv(bounds.top, cell);
    const auto& rects = shape.Rects();
    for (size_t at = 0; at < rects.size();) {
        // One band: its rectangles share their rows.
        size_t end = at;
        while (end < rects.size() && rects[end].top == rects[at].top)
            ++end;
        const int lastRow = FloorDiv(rects[at].bottom - 1, cell);
        for (int bandRow = FloorDiv(rects[at].top, cell); bandRow <= lastRow; ++bandRow) {
            if (bandRow != row) {
                AddCellRow(builder, taken, firstColumn, row * cell, cell, bounds);
                std::fill(taken.begin(), taken.end(), 0);
                row = bandRow;
            }
            for (size_t i = at; i < end; ++i) {
                const int last = FloorDiv(rects[i].right - 1, cell) - firstColumn;
                for (int c = FloorDiv(rects[i].left, cell) - firstColumn; c <= last; ++c)
                    taken[size_t(c)] = 1;
            }
        }
        at = end;
    }
    AddCellRow(builder, taken, firstColumn, row * cell, cell, bounds);
    return builder.Take();
}

// The bands of banded rectangles: each band's rectangles share its top, and no two bands do.
size_t BandCount(const std::vector<tb::Rect>& rects) {
    size_t bands = 0;
    for (size_t i = 0; i < rects.size(); ++i)
        bands += i == 0 || rects[i].top != rects[i - 1].top ? 1 : 0;
    return bands;
}

// The area of the gap before rects[i], which shares its band with rects[i - 1].
int64_t GapArea(const std::vector<tb::Rect>& rects, size_t i) {
    return int64_t(rects[i].left - rects[i - 1].right) * (rects[i].bottom - rects[i].top);
}

// Gaps of areas below this are counted in a table; a fine mask's gaps all are.
constexpr int64_t kCountedAreas = 1 << 16;

// Which gaps are filled: those smaller than `largest`, and of the `ties` as small as it,
// `tiesFilled` spread evenly over the shape rather than all at its top.
struct GapChoice {
    int64_t largest = 0;
    uint64_t ties = 0;
    uint64_t tiesFilled = 0;
};

// The choice that fills the `count` smallest gaps. Small areas are counted in a table; only the
// gaps past it, when the choice reaches them, are copied and partly sorted.
GapChoice ChooseGaps(const std::vector<tb::Rect>& rects, size_t count) {
    std::vector<uint32_t> counts(size_t(kCountedAreas), 0);
    for (size_t i = 1; i < rects.size(); ++i) {
        if (rects[i].top != rects[i - 1].top)
            continue;
        const int64_t area = GapArea(rects, i);
        if (area < kCountedAreas)
            ++counts[size_t(area)];
    }
    uint64_t smaller = 0;
    for (size_t area = 0; area < counts.size(); ++area) {
        if (smaller + counts[area] >= count)
            return {int64_t(area), counts[area], count - smaller};
        smaller += counts[area];
    }
    std::vector<int64_t> large;
    for (size_t i = 1; i < rects.size(); ++i) {
        if (rects[i].top == rects[i - 1].top && GapArea(rects, i) >= kCountedAreas)
            large.push_back(GapArea(rects, i));
    }
    const auto nth = large.begin() + ptrdiff_t(count - smaller - 1);
    std::nth_element(large.begin(), nth, large.end());
    const int64_t largest = *nth;
    smaller += uint64_t(
        std::count_if(large.begin(), large.end(), [&](int64_t area) { return area < largest; }));
    const auto ties = uint64_t(std::count(large.begin(), large.end(), largest));
    return {largest, ties, count - smaller};
}

// The shape with its smallest gaps within bands filled, one rectangle fewer for each, until
// `budget` rectangles remain. Needs at least one rectangle per band: `budget` no less than the
// shape's bands.
tb::Region FillGaps(const tb::Region& shape, size_t budget) {
    const auto& rects = shape.Rects();
    const GapChoice choice = ChooseGaps(rects, rects.size() - budget);
    tb::RegionBuilder builder;
    builder.Reserve(budget);
    std::vector<int> edges;
    uint64_t tie = 0;
    for (size_t at = 0; at < rects.size();) {
        edges.assign({rects[at].left, rects[at].right});
        size_t end = at + 1;
        for (; end < rects.size() && rects[end].top == rects[at].top; ++end) {
            const int64_t area = GapArea(rects, end);
            bool fill = area < choice.largest;
            if (area == choice.largest) {
                fill = (tie + 1) * choice.tiesFilled / choice.ties >
                       tie * choice.tiesFilled / choice.ties;
                ++tie;
            }
            if (fill)
                edges.back() = rects[end].right;
            else
                edges.insert(edges.end(), {rects[end].left, rects[end].right});
        }
        builder.AddBand(rects[at].top, rects[at].bottom, edges);
        at = end;
    }
    return builder.Take();
}

} // namespace

size_t ShapeRectangleBudget(xcb_connection_t* connection) {
    if (!connection || xcb_connection_has_error(connection))
        return kServerBudget;
    // In four-byte units; with BIG-REQUESTS it is the extended length.
    const size_t maxBytes = size_t(xcb_get_maximum_request_length(connection)) * 4;
    const size_t fit = maxBytes > kShapeRectanglesHeader
                           ? (maxBytes - kShapeRectanglesHeader) / kRectangleBytes
                           : 0;
    return std::min(kServerBudget, fit);
}

tb::Region CoarsenShape(const tb::Region& shape, size_t budget) {
    if (shape.Rects().size() <= budget)
        return shape;
    if (BandCount(shape.Rects()) <= budget)
        return FillGaps(shape, budget);
    const tb::Rect bounds = shape.Bounds();
    const int side = std::max(bounds.Width(), bounds.Height());
    for (int cell = 2;; cell *= 2) {
        tb::Region coarse = SnapToGrid(shape, cell);
        // A cell as large as the shape leaves at most four rectangles.
        if (coarse.Rects().size() <= budget || cell >= side)
            return coarse;
    }
}

} // namespace zr::qt::x11
