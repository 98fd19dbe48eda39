#pragma once

// A QuickDraw-style region: a set of pixels kept as y-x banded rectangles. Rows with the same
// spans form one band; bands are sorted top down and never overlap, the rectangles of a band
// share its top and bottom and are sorted left to right with gaps between them, and two touching
// bands never hold the same spans. That form is unique, so equal regions hold equal rectangles,
// and every set operation is one sweep over the bands of both regions.

#include "platform/toolbox/Types.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace zr::tb {

// Takes the bands of a region one at a time, top down: each band's rectangles, which share its
// rows.
using BandVisitor = std::function<void(std::span<const Rect> band)>;
// Takes bands as their rows and the edges of their spans (left, right, left, right...).
using EdgeBandVisitor = std::function<void(int top, int bottom, std::span<const int> edges)>;
// Takes bands as their rows and the pixels of one of their rows (pixel x is bit x % 64 of word
// x / 64; bits past the row clear).
using BitBandVisitor = std::function<void(int top, int bottom, std::span<const uint64_t> row)>;

class Region {
public:
    Region() = default;
    explicit Region(const Rect& r);
    // The union of any rectangles (empty ones add nothing).
    static Region FromRects(std::vector<Rect> rects);

    bool IsEmpty() const { return !rects_; }
    Rect Bounds() const;
    // The banded rectangles, top down and left to right.
    const std::vector<Rect>& Rects() const;
    bool Contains(Point p) const;
    bool Intersects(const Rect& r) const;
    // Number of pixels covered.
    long Area() const;
    void VisitBands(const BandVisitor& visit) const;
    // The same bands as their edges.
    void VisitEdgeBands(const EdgeBandVisitor& visit) const;

    Region Union(const Region& other) const;
    Region Intersect(const Region& other) const;
    Region Subtract(const Region& other) const;
    Region Xor(const Region& other) const;
    // Moves the region; what would leave the 16-bit coordinate range is cut off.
    void Offset(int dh, int dv);
    // Maps the region from one rectangle onto another, scaling each coordinate.
    Region Map(const Rect& from, const Rect& to) const;
    friend bool operator==(const Region& a, const Region& b) {
        return a.rects_ == b.rects_ || a.Rects() == b.Rects();
    }

private:
    friend class RegionBuilder;
    explicit Region(std::vector<Rect> rects);
    // Never changed once made, so copies share it; none when empty.
    std::shared_ptr<const std::vector<Rect>> rects_;
};

// Builds a region band by band, top down: each band gives its rows and the edges of its spans
// (left, right, left, right... increasing). Touching spans are joined, empty bands skipped and a
// band that continues the one above with the same spans extends it.
class RegionBuilder {
public:
    RegionBuilder() = default;
    // A builder that keeps only the last band: it hands each band on to `sink` once the band
    // after it shows that it is complete, and the last one at Take, which gives an empty region.
    explicit RegionBuilder(BandVisitor sink) : sink_(std::move(sink)) {}
    // Bands must not start above the bottom of the band added before.
    void AddBand(int top, int bottom, const std::vector<int>& edges);
    // Room for about this many rectangles, for a caller that can tell; Take gives back what a
    // reservation far too large left unused. Nothing for a builder that hands its bands on.
    void Reserve(size_t rects) {
        if (!sink_)
            rects_.reserve(rects);
    }
    Region Take();

private:
    // The rectangles before `band` are complete bands: a builder with a sink hands them on.
    void HandOnBefore(size_t band);

    BandVisitor sink_;
    std::vector<Rect> rects_;
    size_t lastBand_ = 0; // index of the first rectangle of the last band
};

// A picture's mask at one bit per pixel, from which its region is made at any scale without
// making the region at the picture's own size first. Never changed once made, so copies share it.
class PixelMask {
public:
    PixelMask() = default;
    // Rows of WordsPerRow(width) words each; pixel x of a row is bit x % 64 of word x / 64. Bits
    // past the width are ignored.
    PixelMask(int width, int height, std::vector<uint64_t> words);
    static size_t WordsPerRow(int width) { return (size_t(width) + 63) / 64; }

    // No pixels at all, set or clear.
    bool IsEmpty() const { return !bits_; }
    int Width() const { return bits_ ? bits_->width : 0; }
    int Height() const { return bits_ ? bits_->height : 0; }
    // The mask's bounds, at the origin.
    Rect Frame() const;
    bool Test(int x, int y) const;
    // The set pixels with the frame mapped onto `to`: the same rectangles as making the region at
    // the frame and mapping it (Region::Map), in time that grows with the rows and rectangles of
    // the result.
    Region ToRegion(const Rect& to) const;
    // The bands of ToRegion(to), without the region: memory for one band at a time.
    void VisitBands(const Rect& to, const BandVisitor& visit) const;
    // The same bands as their edges; at the mask's own size straight from its rows, without
    // making their rectangles (a fine mask's bands are millions of them).
    void VisitEdgeBands(const Rect& to, const EdgeBandVisitor& visit) const;
    // At the mask's own size only, the same bands as the mask's rows: pixel x of a row is column
    // to.left + x. False, visiting nothing, at any other size.
    bool VisitBitBands(const Rect& to, const BitBandVisitor& visit) const;
    // The same pixels at the same size.
    friend bool operator==(const PixelMask& a, const PixelMask& b);

private:
    void AddBands(const Rect& to, RegionBuilder* out) const;

    struct Bits {
        int width;
        int height;
        size_t wordsPerRow;
        std::vector<uint64_t> words;
    };
    std::shared_ptr<const Bits> bits_;
};

// Handle-free region calls in the QuickDraw style.
using RgnHandle = Region*;
void RectRgn(Region* rgn, const Rect& r);
void SetEmptyRgn(Region* rgn);
void UnionRgn(const Region& a, const Region& b, Region* out);
void SectRgn(const Region& a, const Region& b, Region* out);
void DiffRgn(const Region& a, const Region& b, Region* out);
void XorRgn(const Region& a, const Region& b, Region* out);
void OffsetRgn(Region* rgn, int dh, int dv);
void MapRgn(Region* rgn, const Rect& from, const Rect& to);
bool PtInRgn(Point p, const Region& rgn);
bool EmptyRgn(const Region& rgn);
bool EqualRgn(const Region& a, const Region& b);
Rect GetRegionBounds(const Region& rgn);

} // namespace zr::tb
