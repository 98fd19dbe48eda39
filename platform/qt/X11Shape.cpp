#include "platform/qt/X11Shape.h"

#include "platform/toolbox/RowGaps.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <span>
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

// A shape given band by band as the edges of its spans: from a region, or made from a mask as it
// goes.
using ShapeBands = std::function<void(const tb::EdgeBandVisitor&)>;

tb::Region SnapToGrid(const ShapeBands& bands, const tb::Rect& bounds, int cell) {
    const int firstColumn = FloorDiv(bounds.left, cell);
    const int columns = FloorDiv(bounds.right - 1, cell) - firstColumn + 1;
    tb::RegionBuilder builder;
    std::vector<uint8_t> taken(size_t(columns), 0);
    int row = FloorDiv(bounds.top, cell);
    bands([&](int top, int bottom, std::span<const int> edges) {
        const int lastRow = FloorDiv(bottom - 1, cell);
        for (int bandRow = FloorDiv(top, cell); bandRow <= lastRow; ++bandRow) {
            if (bandRow != row) {
                AddCellRow(builder, taken, firstColumn, row * cell, cell, bounds);
                std::fill(taken.begin(), taken.end(), 0);
                row = bandRow;
            }
            for (size_t i = 0; i < edges.size(); i += 2) {
                const int last = FloorDiv(edges[i + 1] - 1, cell) - firstColumn;
                for (int c = FloorDiv(edges[i], cell) - firstColumn; c <= last; ++c)
                    taken[size_t(c)] = 1;
            }
        }
    });
    AddCellRow(builder, taken, firstColumn, row * cell, cell, bounds);
    return builder.Take();
}

// The area of the gap before the span whose left edge is edges[i] (i even, past the first), in a
// band of `rows`.
int64_t GapArea(std::span<const int> edges, size_t i, int rows) {
    return int64_t(edges[i] - edges[i - 1]) * rows;
}

// Gaps of areas below this are counted in a table; a fine mask's gaps all are.
constexpr int64_t kCountedAreas = 1 << 16;

// What coarsening needs to know of a shape, from one pass over its bands.
struct ShapeCounts {
    size_t rects = 0;
    size_t bands = 0;
    tb::Rect bounds{};
    std::vector<uint32_t> smallGaps; // of each area below kCountedAreas, the gaps of that area
    std::vector<int64_t> largeGaps;  // the areas of the other gaps
};

// Counts `run` gaps of `area`.
void AddGaps(ShapeCounts& counts, int64_t area, uint32_t run) {
    if (area < kCountedAreas)
        counts.smallGaps[size_t(area)] += run;
    else
        counts.largeGaps.insert(counts.largeGaps.end(), run, area);
}

// Counts a band of the shape from `left` to `right`.
void AddBand(ShapeCounts& counts, int top, int bottom, int left, int right) {
    if (counts.bands++ == 0)
        counts.bounds = tb::Rect{int16_t(top), int16_t(left), int16_t(bottom), int16_t(right)};
    counts.bounds.left = std::min(counts.bounds.left, int16_t(left));
    counts.bounds.right = std::max(counts.bounds.right, int16_t(right));
    counts.bounds.bottom = int16_t(bottom);
}

ShapeCounts Count(const ShapeBands& bands) {
    ShapeCounts counts;
    counts.smallGaps.assign(size_t(kCountedAreas), 0);
    bands([&](int top, int bottom, std::span<const int> edges) {
        AddBand(counts, top, bottom, edges.front(), edges.back());
        counts.rects += edges.size() / 2;
        // Gaps of one area in a row (a fine pattern's are all alike) are counted together.
        int64_t runArea = 0;
        uint32_t run = 0;
        for (size_t i = 2; i < edges.size(); i += 2) {
            const int64_t area = GapArea(edges, i, bottom - top);
            if (run > 0 && area == runArea) {
                ++run;
                continue;
            }
            if (run > 0)
                AddGaps(counts, runArea, run);
            runArea = area;
            run = 1;
        }
        if (run > 0)
            AddGaps(counts, runArea, run);
    });
    return counts;
}

// Count at a mask's own size, from the bits of its rows: a row's gaps are counted by width a word
// at a time. False at another size.
bool CountRows(const tb::PixelMask& mask, const tb::Rect& to, ShapeCounts* counts) {
    counts->smallGaps.assign(size_t(kCountedAreas), 0);
    tb::RowGaps gaps;
    tb::RowGaps::Widths widths;
    return mask.VisitBitBands(to, [&](int top, int bottom, std::span<const uint64_t> row) {
        gaps.Reset(row);
        AddBand(*counts, top, bottom, to.left + gaps.First(), to.left + gaps.End());
        counts->rects += gaps.Runs();
        const int64_t rows = bottom - top;
        gaps.CountWidths(&widths);
        for (int width = 1; width < tb::RowGaps::kCountedWidths; ++width) {
            if (widths.counted[width])
                AddGaps(*counts, width * rows, uint32_t(widths.counted[width]));
        }
        for (const int width : widths.wider)
            AddGaps(*counts, width * rows, 1);
    });
}

// Which gaps are filled: those smaller than `largest`, and of the `ties` as small as it,
// `tiesFilled` spread evenly over the shape rather than all at its top.
struct GapChoice {
    int64_t largest = 0;
    uint64_t ties = 0;
    uint64_t tiesFilled = 0;
};

// The choice that fills the `count` smallest gaps. Only the large gaps, when the choice reaches
// them, are partly sorted.
GapChoice ChooseGaps(ShapeCounts& counts, size_t count) {
    uint64_t smaller = 0;
    for (size_t area = 0; area < counts.smallGaps.size(); ++area) {
        const uint32_t gaps = counts.smallGaps[area];
        if (smaller + gaps >= count)
            return {int64_t(area), gaps, count - smaller};
        smaller += gaps;
    }
    std::vector<int64_t>& large = counts.largeGaps;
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
tb::Region FillGaps(const ShapeBands& bands, ShapeCounts& counts, size_t budget) {
    const GapChoice choice = ChooseGaps(counts, counts.rects - budget);
    tb::RegionBuilder builder;
    builder.Reserve(budget);
    std::vector<int> kept;
    // The ties seen times tiesFilled, modulo ties: the next tie is filled where adding tiesFilled
    // passes a multiple of ties (no more than ties, so at most one), spreading them evenly.
    uint64_t tieShare = 0;
    bands([&](int top, int bottom, std::span<const int> edges) {
        // Locals, not the captures: a fine mask has millions of gaps, and the writes to `kept`
        // would otherwise make each of them be read and written again.
        const GapChoice chosen = choice;
        uint64_t share = tieShare;
        kept.assign({edges[0]});
        for (size_t i = 2; i < edges.size(); i += 2) {
            const int64_t area = GapArea(edges, i, bottom - top);
            bool fill = area < chosen.largest;
            if (area == chosen.largest) {
                share += chosen.tiesFilled;
                fill = share >= chosen.ties;
                if (fill)
                    share -= chosen.ties;
            }
            if (!fill)
                kept.insert(kept.end(), {edges[i - 1], edges[i]});
        }
        kept.push_back(edges.back());
        tieShare = share;
        builder.AddBand(top, bottom, kept);
    });
    return builder.Take();
}

// Appends the starts of the ties among `ties` (bits of a row's words) that FillGaps keeps, its
// share carried in `share`: each tie adds tiesFilled and is filled once the share reaches ties,
// which it then gives up. A run of filled ties is stepped over at once, each taking
// ties - tiesFilled off the share.
void KeepTies(const std::vector<uint64_t>& ties, const GapChoice& choice, uint64_t& share,
              std::vector<int>* kept) {
    const uint64_t loss = choice.ties - choice.tiesFilled;
    if (loss == 0)
        return;
    for (size_t i = 0; i < ties.size(); ++i) {
        uint64_t bits = ties[i];
        for (uint64_t count = uint64_t(std::popcount(bits)); count;) {
            const uint64_t filled = share / loss;
            if (filled >= count) {
                share -= count * loss;
                break;
            }
            share -= filled * loss;
            for (uint64_t skip = filled; skip; --skip)
                bits &= bits - 1;
            kept->push_back(int(i * 64) + std::countr_zero(bits));
            bits &= bits - 1;
            share += choice.tiesFilled;
            count -= filled + 1;
        }
    }
}

// FillGaps at a mask's own size, from the bits of its rows: the gaps kept by their area, and the
// ties, are found a word at a time by width; only the ties kept are stepped to one by one.
tb::Region FillRowGaps(const tb::PixelMask& mask, const tb::Rect& to, ShapeCounts& counts,
                       size_t budget) {
    const GapChoice choice = ChooseGaps(counts, counts.rects - budget);
    tb::RegionBuilder builder;
    builder.Reserve(budget);
    tb::RowGaps gaps;
    std::vector<uint64_t> wide;
    std::vector<uint64_t> ties;
    std::vector<int> starts; // of the gaps kept, left to right
    std::vector<int> edges;
    uint64_t share = 0;
    (void)mask.VisitBitBands(to, [&](int top, int bottom, std::span<const uint64_t> row) {
        gaps.Reset(row);
        const int64_t rows = bottom - top;
        // A gap is kept when its area is over the largest filled, and a tie when equal to it.
        gaps.StartsOfGaps(choice.largest / rows, &ties, &wide);
        starts.clear();
        if (choice.largest % rows == 0)
            KeepTies(ties, choice, share, &starts);
        const size_t keptTies = starts.size();
        for (size_t i = 0; i < wide.size(); ++i) {
            for (uint64_t bits = wide[i]; bits; bits &= bits - 1)
                starts.push_back(int(i * 64) + std::countr_zero(bits));
        }
        std::inplace_merge(starts.begin(), starts.begin() + ptrdiff_t(keptTies), starts.end());
        edges.assign({to.left + gaps.First()});
        for (const int start : starts)
            edges.insert(edges.end(), {to.left + start, to.left + gaps.GapEnd(start)});
        edges.push_back(to.left + gaps.End());
        builder.AddBand(top, bottom, edges);
    });
    return builder.Take();
}

// A shape over the budget, coarsened.
tb::Region Coarsen(const ShapeBands& bands, ShapeCounts& counts, size_t budget) {
    if (counts.bands <= budget)
        return FillGaps(bands, counts, budget);
    const int side = std::max(counts.bounds.Width(), counts.bounds.Height());
    for (int cell = 2;; cell *= 2) {
        tb::Region coarse = SnapToGrid(bands, counts.bounds, cell);
        // A cell as large as the shape leaves at most four rectangles.
        if (coarse.Rects().size() <= budget || cell >= side)
            return coarse;
    }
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
    const ShapeBands bands = [&](const tb::EdgeBandVisitor& visit) { shape.VisitEdgeBands(visit); };
    ShapeCounts counts = Count(bands);
    return Coarsen(bands, counts, budget);
}

// The mask's bands are made twice, to count and to coarsen them, and never all kept. At the
// mask's size they are counted and their gaps filled from the bits of its rows.
tb::Region CoarsenShape(const tb::PixelMask& mask, const tb::Rect& to, size_t budget) {
    const ShapeBands bands = [&](const tb::EdgeBandVisitor& visit) {
        mask.VisitEdgeBands(to, visit);
    };
    ShapeCounts counts;
    const bool ownSize = CountRows(mask, to, &counts);
    if (!ownSize)
        counts = Count(bands);
    if (counts.rects <= budget)
        return mask.ToRegion(to);
    if (ownSize && counts.bands <= budget)
        return FillRowGaps(mask, to, counts, budget);
    return Coarsen(bands, counts, budget);
}

} // namespace zr::qt::x11
