#pragma once

// A QuickDraw-style region: a set of pixels kept as disjoint rectangles.

#include "platform/toolbox/Types.h"

#include <vector>

namespace zr::tb {

class Region {
public:
    Region() = default;
    explicit Region(const Rect& r);
    // From rectangles the caller knows not to overlap (empty ones are dropped).
    static Region FromDisjoint(std::vector<Rect> rects);

    bool IsEmpty() const { return rects_.empty(); }
    Rect Bounds() const;
    const std::vector<Rect>& Rects() const { return rects_; }
    bool Contains(Point p) const;
    bool Intersects(const Rect& r) const;
    // Number of pixels covered.
    long Area() const;

    Region Union(const Region& other) const;
    Region Intersect(const Region& other) const;
    Region Subtract(const Region& other) const;
    Region Xor(const Region& other) const;
    void Offset(int dh, int dv);
    // Maps the region from one rectangle onto another, scaling each coordinate.
    Region Map(const Rect& from, const Rect& to) const;
    friend bool operator==(const Region& a, const Region& b);

private:
    void AddDisjoint(const Rect& r);
    std::vector<Rect> rects_;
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
