#include "platform/toolbox/Region.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <utility>

namespace zr::tb {

namespace {

int Clamp16(int64_t value) {
    return int(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
}

// Walks the bands of banded rectangles: [begin, end) share one top and bottom.
class Bands {
public:
    explicit Bands(const std::vector<Rect>& rects) : rects_(rects) { FindEnd(); }
    bool Done() const { return begin_ >= rects_.size(); }
    int Top() const { return rects_[begin_].top; }
    int Bottom() const { return rects_[begin_].bottom; }
    size_t Begin() const { return begin_; }
    size_t End() const { return end_; }
    void Next() {
        begin_ = end_;
        FindEnd();
    }
    void Edges(std::vector<int>* out) const {
        out->clear();
        for (size_t i = begin_; i < end_; ++i) {
            out->push_back(rects_[i].left);
            out->push_back(rects_[i].right);
        }
    }

private:
    void FindEnd() {
        end_ = begin_;
        while (end_ < rects_.size() && rects_[end_].top == rects_[begin_].top)
            ++end_;
    }

    const std::vector<Rect>& rects_;
    size_t begin_ = 0;
    size_t end_ = 0;
};

// The spans of one row where keep(inA, inB) holds, from the span edges of a and b on that row.
template <class Keep>
void CombineEdges(const std::vector<int>& a, const std::vector<int>& b, Keep keep,
                  std::vector<int>* out) {
    out->clear();
    size_t i = 0;
    size_t j = 0;
    bool inA = false;
    bool inB = false;
    bool inside = false;
    while (i < a.size() || j < b.size()) {
        int x = INT_MAX;
        if (i < a.size())
            x = a[i];
        if (j < b.size())
            x = std::min(x, b[j]);
        for (; i < a.size() && a[i] == x; ++i)
            inA = !inA;
        for (; j < b.size() && b[j] == x; ++j)
            inB = !inB;
        if (keep(inA, inB) != inside) {
            inside = !inside;
            out->push_back(x);
        }
    }
}

// One sweep down the bands of both regions: each stretch of rows where neither region changes
// becomes one band of the result.
template <class Keep>
Region Combine(const std::vector<Rect>& a, const std::vector<Rect>& b, Keep keep) {
    Bands bandA(a);
    Bands bandB(b);
    RegionBuilder out;
    std::vector<int> edgesA;
    std::vector<int> edgesB;
    std::vector<int> edges;
    const std::vector<int> none;
    int y = INT_MIN;
    for (;;) {
        while (!bandA.Done() && bandA.Bottom() <= y)
            bandA.Next();
        while (!bandB.Done() && bandB.Bottom() <= y)
            bandB.Next();
        if (bandA.Done() && bandB.Done())
            break;
        int firstTop = INT_MAX;
        if (!bandA.Done())
            firstTop = bandA.Top();
        if (!bandB.Done())
            firstTop = std::min(firstTop, bandB.Top());
        y = std::max(y, firstTop);
        const bool inA = !bandA.Done() && bandA.Top() <= y;
        const bool inB = !bandB.Done() && bandB.Top() <= y;
        int end = INT_MAX;
        if (!bandA.Done())
            end = std::min(end, inA ? bandA.Bottom() : bandA.Top());
        if (!bandB.Done())
            end = std::min(end, inB ? bandB.Bottom() : bandB.Top());
        if (inA)
            bandA.Edges(&edgesA);
        if (inB)
            bandB.Edges(&edgesB);
        CombineEdges(inA ? edgesA : none, inB ? edgesB : none, keep, &edges);
        out.AddBand(y, end, edges);
        y = end;
    }
    return out.Take();
}

// One axis of a mapping: a coordinate of the source frame scaled onto the destination frame.
struct Axis {
    int fromOrigin;
    int fromSize;
    int toOrigin;
    int toSize;

    // A shrinking or turning mapping makes every rectangle empty.
    bool Increasing() const {
        return fromSize != 0 && toSize != 0 && (fromSize > 0) == (toSize > 0);
    }
    int operator()(int value) const {
        return Clamp16(toOrigin + (int64_t(value) - fromOrigin) * toSize / fromSize);
    }
};

// The edges of the set runs of one row of a mask, each mapped through columns (one entry per
// column and one past the last). Bits past the row's width are clear.
void RowEdges(const uint64_t* row, size_t words, const std::vector<int>& columns,
              std::vector<int>* edges) {
    edges->clear();
    uint64_t carry = 0; // the last pixel of the word before
    for (size_t i = 0; i < words; ++i) {
        const uint64_t word = row[i];
        uint64_t changes = word ^ ((word << 1) | carry);
        carry = word >> 63;
        for (; changes; changes &= changes - 1)
            edges->push_back(columns[i * 64 + size_t(std::countr_zero(changes))]);
    }
    if (carry)
        edges->push_back(columns.back());
}

// RowEdges of a row shown at its own size from column `left`, into `edges`, which has room for
// one more than the row's pixels; gives their count.
size_t RowEdgesFrom(const uint64_t* row, size_t words, int left, int* edges) {
    int* out = edges;
    uint64_t carry = 0;
    for (size_t i = 0; i < words; ++i) {
        const uint64_t word = row[i];
        uint64_t changes = word ^ ((word << 1) | carry);
        carry = word >> 63;
        const int base = left + int(i * 64);
        for (; changes; changes &= changes - 1)
            *out++ = base + std::countr_zero(changes);
    }
    if (carry)
        *out++ = left + int(words * 64);
    return size_t(out - edges);
}

// How many edges RowEdges finds in a row.
size_t EdgeCount(const uint64_t* row, size_t words) {
    size_t count = 0;
    uint64_t carry = 0;
    for (size_t i = 0; i < words; ++i) {
        count += size_t(std::popcount(row[i] ^ ((row[i] << 1) | carry)));
        carry = row[i] >> 63;
    }
    return count + carry;
}

// At most how many rectangles the rows of a mask make: each row that is not skipped and differs
// from the one before gives at most one per run, or per two columns of the result.
size_t RectsAtMost(const uint64_t* words, size_t perRow, int height, const Axis& v,
                   size_t columns) {
    size_t count = 0;
    const uint64_t* before = nullptr;
    for (int y = 0; y < height; ++y, words += perRow) {
        if (v(y + 1) <= v(y) || (before && std::equal(words, words + perRow, before)))
            continue;
        before = words;
        count += std::min(EdgeCount(words, perRow) / 2, columns / 2 + 1);
    }
    return count;
}

// The columns of a mask of `width` columns mapped onto `to`: where each edge between them lands,
// and for sampling, the column of the mask each column of the result shows and the result's own
// edges.
struct Columns {
    Columns(int width, const Axis& h, const Rect& to)
        : mapped(size_t(width) + 1), shown(size_t(to.Width())), own(shown.size() + 1) {
        for (size_t x = 0; x < mapped.size(); ++x)
            mapped[x] = h(int(x));
        for (int x = 0; x < width; ++x) {
            for (int column = mapped[size_t(x)]; column < mapped[size_t(x) + 1]; ++column)
                shown[size_t(column - to.left)] = x;
        }
        for (size_t column = 0; column < own.size(); ++column)
            own[column] = to.left + int(column);
    }

    std::vector<int> mapped;
    std::vector<int> shown;
    std::vector<int> own;
};

// Mapping a row's edges costs several times what sampling one column does.
constexpr size_t kSampleRatio = 4;

// The bits of a row of the result: of each column, the bit of the mask's column it shows.
void Sample(const uint64_t* row, const std::vector<int>& shown, std::vector<uint64_t>* out) {
    std::fill(out->begin(), out->end(), 0);
    for (size_t column = 0; column < shown.size(); ++column) {
        const size_t x = size_t(shown[column]);
        (*out)[column / 64] |= ((row[x / 64] >> (x % 64)) & 1) << (column % 64);
    }
}

// Hands a band to `visit` as its edges, made in `edges`.
void VisitEdges(std::span<const Rect> band, std::vector<int>* edges, const EdgeBandVisitor& visit) {
    edges->clear();
    for (const Rect& r : band)
        edges->insert(edges->end(), {r.left, r.right});
    visit(band[0].top, band[0].bottom, *edges);
}

} // namespace

void RegionBuilder::AddBand(int top, int bottom, const std::vector<int>& edges) {
    top = Clamp16(top);
    bottom = Clamp16(bottom);
    if (bottom <= top)
        return;
    std::vector<Rect>& rects = rects_;
    const size_t start = rects.size();
    for (size_t i = 0; i + 1 < edges.size(); i += 2) {
        const int left = Clamp16(edges[i]);
        const int right = Clamp16(edges[i + 1]);
        if (right <= left)
            continue;
        if (rects.size() > start && rects.back().right >= left) {
            rects.back().right = int16_t(std::max<int>(rects.back().right, right));
            continue;
        }
        rects.push_back(Rect{int16_t(top), int16_t(left), int16_t(bottom), int16_t(right)});
    }
    if (rects.size() == start)
        return;
    // The band above ends where this one starts and has the same spans: it grows instead.
    const size_t count = rects.size() - start;
    const bool continues =
        start > 0 && start - lastBand_ == count && rects[lastBand_].bottom == top &&
        std::equal(rects.begin() + long(lastBand_), rects.begin() + long(start),
                   rects.begin() + long(start), [](const Rect& a, const Rect& b) {
                       return a.left == b.left && a.right == b.right;
                   });
    if (!continues) {
        HandOnBefore(start);
        return;
    }
    rects.resize(start);
    for (size_t i = lastBand_; i < start; ++i)
        rects[i].bottom = int16_t(bottom);
}

void RegionBuilder::HandOnBefore(size_t band) {
    lastBand_ = band;
    if (!sink_ || band == 0)
        return;
    sink_(std::span<const Rect>(rects_.data(), band));
    rects_.erase(rects_.begin(), rects_.begin() + long(band));
    lastBand_ = 0;
}

Region RegionBuilder::Take() {
    HandOnBefore(rects_.size());
    lastBand_ = 0;
    if (rects_.capacity() > 2 * rects_.size())
        rects_.shrink_to_fit();
    return Region(std::exchange(rects_, {}));
}

Region::Region(const Rect& r) {
    if (!r.IsEmpty())
        rects_ = std::make_shared<const std::vector<Rect>>(1, r);
}

Region::Region(std::vector<Rect> rects) {
    if (!rects.empty())
        rects_ = std::make_shared<const std::vector<Rect>>(std::move(rects));
}

const std::vector<Rect>& Region::Rects() const {
    static const std::vector<Rect> none;
    return rects_ ? *rects_ : none;
}

// Unions of pairs, then of pairs of those: each rectangle takes part in a logarithmic number of
// sweeps.
Region Region::FromRects(std::vector<Rect> rects) {
    std::erase_if(rects, [](const Rect& r) { return r.IsEmpty(); });
    std::sort(rects.begin(), rects.end(), [](const Rect& a, const Rect& b) {
        return a.top != b.top ? a.top < b.top : a.left < b.left;
    });
    std::vector<Region> level;
    level.reserve(rects.size());
    for (const Rect& r : rects)
        level.emplace_back(r);
    while (level.size() > 1) {
        std::vector<Region> next;
        next.reserve((level.size() + 1) / 2);
        for (size_t i = 0; i + 1 < level.size(); i += 2)
            next.push_back(level[i].Union(level[i + 1]));
        if (level.size() % 2)
            next.push_back(std::move(level.back()));
        level.swap(next);
    }
    return level.empty() ? Region() : std::move(level.front());
}

Rect Region::Bounds() const {
    if (IsEmpty())
        return Rect{};
    const std::vector<Rect>& rects = Rects();
    Rect bounds = rects.front();
    bounds.bottom = rects.back().bottom;
    for (const Rect& r : rects) {
        bounds.left = std::min(bounds.left, r.left);
        bounds.right = std::max(bounds.right, r.right);
    }
    return bounds;
}

void Region::VisitBands(const BandVisitor& visit) const {
    const std::vector<Rect>& rects = Rects();
    for (Bands band(rects); !band.Done(); band.Next())
        visit(std::span<const Rect>(rects.data() + band.Begin(), band.End() - band.Begin()));
}

void Region::VisitEdgeBands(const EdgeBandVisitor& visit) const {
    std::vector<int> edges;
    VisitBands([&](std::span<const Rect> band) { VisitEdges(band, &edges, visit); });
}

bool Region::Contains(Point p) const {
    // Bottoms never decrease from one rectangle to the next.
    const std::vector<Rect>& rects = Rects();
    auto it = std::upper_bound(rects.begin(), rects.end(), p.v,
                               [](int v, const Rect& r) { return v < r.bottom; });
    if (it == rects.end() || it->top > p.v)
        return false;
    const int16_t top = it->top;
    auto bandEnd = std::find_if(it, rects.end(), [&](const Rect& r) { return r.top != top; });
    auto span =
        std::upper_bound(it, bandEnd, p.h, [](int h, const Rect& r) { return h < r.right; });
    return span != bandEnd && span->left <= p.h;
}

bool Region::Intersects(const Rect& r) const {
    if (r.IsEmpty())
        return false;
    const std::vector<Rect>& rects = Rects();
    auto it = std::upper_bound(rects.begin(), rects.end(), int(r.top),
                               [](int v, const Rect& x) { return v < x.bottom; });
    for (; it != rects.end() && it->top < r.bottom; ++it) {
        if (it->left < r.right && r.left < it->right)
            return true;
    }
    return false;
}

long Region::Area() const {
    long area = 0;
    for (const Rect& r : Rects())
        area += long(r.Width()) * r.Height();
    return area;
}

Region Region::Union(const Region& other) const {
    return Combine(Rects(), other.Rects(), [](bool a, bool b) { return a || b; });
}

Region Region::Intersect(const Region& other) const {
    return Combine(Rects(), other.Rects(), [](bool a, bool b) { return a && b; });
}

Region Region::Subtract(const Region& other) const {
    return Combine(Rects(), other.Rects(), [](bool a, bool b) { return a && !b; });
}

Region Region::Xor(const Region& other) const {
    return Combine(Rects(), other.Rects(), [](bool a, bool b) { return a != b; });
}

void Region::Offset(int dh, int dv) {
    RegionBuilder out;
    std::vector<int> edges;
    for (Bands band(Rects()); !band.Done(); band.Next()) {
        band.Edges(&edges);
        for (int& x : edges)
            x = Clamp16(int64_t(x) + dh);
        out.AddBand(Clamp16(int64_t(band.Top()) + dv), Clamp16(int64_t(band.Bottom()) + dv), edges);
    }
    *this = out.Take();
}

// Scaling keeps the order of coordinates, so each band maps to one band below the one before.
Region Region::Map(const Rect& from, const Rect& to) const {
    const Axis h{from.left, from.Width(), to.left, to.Width()};
    const Axis v{from.top, from.Height(), to.top, to.Height()};
    if (!h.Increasing() || !v.Increasing())
        return Region();
    if (from == to)
        return *this;
    if (IsEmpty())
        return Region();
    // Each column is mapped once, not once per band; bands that shrink to no rows are skipped.
    std::vector<int> columns(size_t(INT16_MAX - INT16_MIN) + 1);
    for (size_t i = 0; i < columns.size(); ++i)
        columns[i] = h(INT16_MIN + int(i));
    RegionBuilder out;
    std::vector<int> edges;
    for (Bands band(Rects()); !band.Done(); band.Next()) {
        const int top = v(band.Top());
        const int bottom = v(band.Bottom());
        if (bottom <= top)
            continue;
        band.Edges(&edges);
        for (int& x : edges)
            x = columns[size_t(x - INT16_MIN)];
        out.AddBand(top, bottom, edges);
    }
    return out.Take();
}

PixelMask::PixelMask(int width, int height, std::vector<uint64_t> words) {
    const size_t perRow = WordsPerRow(width);
    if (width <= 0 || height <= 0 || width > INT16_MAX || height > INT16_MAX ||
        words.size() != perRow * size_t(height))
        return;
    // Clear bits past the width, so that rows compare and scan by whole words.
    if (const int used = width % 64) {
        const uint64_t keep = (uint64_t(1) << used) - 1;
        for (size_t i = perRow - 1; i < words.size(); i += perRow)
            words[i] &= keep;
    }
    bits_ = std::make_shared<const Bits>(Bits{width, height, perRow, std::move(words)});
}

Rect PixelMask::Frame() const {
    return Rect{0, 0, int16_t(Height()), int16_t(Width())};
}

bool PixelMask::Test(int x, int y) const {
    if (x < 0 || y < 0 || x >= Width() || y >= Height())
        return false;
    const uint64_t word = bits_->words[size_t(y) * bits_->wordsPerRow + size_t(x) / 64];
    return (word >> (x % 64)) & 1;
}

Region PixelMask::ToRegion(const Rect& to) const {
    RegionBuilder out;
    AddBands(to, &out);
    return out.Take();
}

void PixelMask::VisitBands(const Rect& to, const BandVisitor& visit) const {
    RegionBuilder out(visit);
    AddBands(to, &out);
    (void)out.Take();
}

// At its own size each row of the mask is a row of the result: rows of the same words make one
// band and no two spans of a row touch, so its edges are the row's own, moved.
void PixelMask::VisitEdgeBands(const Rect& to, const EdgeBandVisitor& visit) const {
    std::vector<int> edges(size_t(Width()) + 1); // a row's edges at most
    const bool own = VisitBitBands(to, [&](int top, int bottom, std::span<const uint64_t> row) {
        const size_t count = RowEdgesFrom(row.data(), row.size(), to.left, edges.data());
        visit(top, bottom, std::span<const int>(edges.data(), count));
    });
    if (own)
        return;
    VisitBands(to, [&](std::span<const Rect> band) { VisitEdges(band, &edges, visit); });
}

bool PixelMask::VisitBitBands(const Rect& to, const BitBandVisitor& visit) const {
    if (!bits_ || to.Width() != Width() || to.Height() != Height())
        return false;
    const size_t perRow = bits_->wordsPerRow;
    const uint64_t* words = bits_->words.data();
    for (int y = 0; y < Height();) {
        const uint64_t* row = words + size_t(y) * perRow;
        int end = y + 1;
        while (end < Height() && std::equal(row, row + perRow, words + size_t(end) * perRow))
            ++end;
        if (std::any_of(row, row + perRow, [](uint64_t word) { return word != 0; }))
            visit(to.top + y, to.top + end, std::span<const uint64_t>(row, perRow));
        y = end;
    }
    return true;
}

bool operator==(const PixelMask& a, const PixelMask& b) {
    if (a.bits_ == b.bits_)
        return true;
    return a.Width() == b.Width() && a.Height() == b.Height() && a.bits_ && b.bits_ &&
           a.bits_->words == b.bits_->words;
}

// Each row's runs are found a word at a time and their edges mapped; rows that shrink to nothing
// are never read, and rows like the one read before join its band. When the result is narrower
// than the mask, a row with many more runs than the result has columns is sampled instead: each
// column of the result lies in the image of exactly one column of the mask, so the row costs one
// look-up per column of the result.
void PixelMask::AddBands(const Rect& to, RegionBuilder* out) const {
    if (!bits_)
        return;
    const int width = bits_->width;
    const Axis h{0, width, to.left, to.Width()};
    const Axis v{0, bits_->height, to.top, to.Height()};
    if (!h.Increasing() || !v.Increasing())
        return;
    const Columns columns(width, h, to);
    std::vector<uint64_t> sampled(WordsPerRow(int(columns.shown.size())));
    const bool narrower = int(columns.shown.size()) < width;
    const size_t perRow = bits_->wordsPerRow;
    out->Reserve(RectsAtMost(bits_->words.data(), perRow, bits_->height, v, columns.shown.size()));
    std::vector<int> edges;
    const uint64_t* read = nullptr;
    int bandTop = 0;
    int bandBottom = 0;
    for (int y = 0; y < bits_->height; ++y) {
        const int top = v(y);
        const int bottom = v(y + 1);
        if (bottom <= top)
            continue;
        // The rows that are not skipped follow one another without a gap.
        const uint64_t* row = &bits_->words[size_t(y) * perRow];
        if (read && std::equal(row, row + perRow, read)) {
            bandBottom = bottom;
            continue;
        }
        if (read)
            out->AddBand(bandTop, bandBottom, edges);
        read = row;
        bandTop = top;
        bandBottom = bottom;
        if (!narrower || EdgeCount(row, perRow) * kSampleRatio <= columns.shown.size()) {
            RowEdges(row, perRow, columns.mapped, &edges);
        } else {
            Sample(row, columns.shown, &sampled);
            RowEdges(sampled.data(), sampled.size(), columns.own, &edges);
        }
    }
    if (read)
        out->AddBand(bandTop, bandBottom, edges);
}

void RectRgn(Region* rgn, const Rect& r) {
    *rgn = Region(r);
}
void SetEmptyRgn(Region* rgn) {
    *rgn = Region();
}
void UnionRgn(const Region& a, const Region& b, Region* out) {
    *out = a.Union(b);
}
void SectRgn(const Region& a, const Region& b, Region* out) {
    *out = a.Intersect(b);
}
void DiffRgn(const Region& a, const Region& b, Region* out) {
    *out = a.Subtract(b);
}
void XorRgn(const Region& a, const Region& b, Region* out) {
    *out = a.Xor(b);
}
void OffsetRgn(Region* rgn, int dh, int dv) {
    rgn->Offset(dh, dv);
}
void MapRgn(Region* rgn, const Rect& from, const Rect& to) {
    *rgn = rgn->Map(from, to);
}
bool PtInRgn(Point p, const Region& rgn) {
    return rgn.Contains(p);
}
bool EmptyRgn(const Region& rgn) {
    return rgn.IsEmpty();
}
bool EqualRgn(const Region& a, const Region& b) {
    return a == b;
}
Rect GetRegionBounds(const Region& rgn) {
    return rgn.Bounds();
}

} // namespace zr::tb
