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
