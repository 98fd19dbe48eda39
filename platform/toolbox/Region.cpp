#include "platform/toolbox/Region.h"

#include <algorithm>

namespace zr::tb {

namespace {

// a minus b as up to four disjoint rectangles.
void SubtractRect(const Rect& a, const Rect& b, std::vector<Rect>* out) {
    Rect cut;
    if (!SectRect(a, b, &cut)) {
        out->push_back(a);
        return;
    }
    Rect r;
    if (a.top < cut.top) {
        SetRect(&r, a.left, a.top, a.right, cut.top);
        out->push_back(r);
    }
    if (cut.bottom < a.bottom) {
        SetRect(&r, a.left, cut.bottom, a.right, a.bottom);
        out->push_back(r);
    }
    if (a.left < cut.left) {
        SetRect(&r, a.left, cut.top, cut.left, cut.bottom);
        out->push_back(r);
    }
    if (cut.right < a.right) {
        SetRect(&r, cut.right, cut.top, a.right, cut.bottom);
        out->push_back(r);
    }
}

int Scale(int value, int fromOrigin, int fromSize, int toOrigin, int toSize) {
    if (fromSize == 0)
        return toOrigin;
    return toOrigin + int((long(value) - fromOrigin) * toSize / fromSize);
}

} // namespace

Region::Region(const Rect& r) {
    if (!r.IsEmpty())
        rects_.push_back(r);
}

Region Region::FromDisjoint(std::vector<Rect> rects) {
    Region result;
    std::erase_if(rects, [](const Rect& r) { return r.IsEmpty(); });
    result.rects_ = std::move(rects);
    return result;
}

Rect Region::Bounds() const {
    Rect bounds;
    for (const Rect& r : rects_)
        UnionRect(bounds, r, &bounds);
    return bounds;
}

bool Region::Contains(Point p) const {
    return std::any_of(rects_.begin(), rects_.end(), [&](const Rect& r) { return PtInRect(p, r); });
}

bool Region::Intersects(const Rect& r) const {
    Rect cut;
    return std::any_of(rects_.begin(), rects_.end(),
                       [&](const Rect& x) { return SectRect(x, r, &cut); });
}

long Region::Area() const {
    long area = 0;
    for (const Rect& r : rects_)
        area += long(r.Width()) * r.Height();
    return area;
}

void Region::AddDisjoint(const Rect& r) {
    std::vector<Rect> pieces{r};
    for (const Rect& existing : rects_) {
        std::vector<Rect> next;
        for (const Rect& piece : pieces)
            SubtractRect(piece, existing, &next);
        pieces.swap(next);
        if (pieces.empty())
            return;
    }
    rects_.insert(rects_.end(), pieces.begin(), pieces.end());
}

Region Region::Union(const Region& other) const {
    Region result = *this;
    for (const Rect& r : other.rects_)
        result.AddDisjoint(r);
    return result;
}

Region Region::Intersect(const Region& other) const {
    Region result;
    Rect cut;
    for (const Rect& a : rects_) {
        for (const Rect& b : other.rects_) {
            if (SectRect(a, b, &cut))
                result.rects_.push_back(cut);
        }
    }
    return result;
}

Region Region::Subtract(const Region& other) const {
    std::vector<Rect> pieces = rects_;
    for (const Rect& b : other.rects_) {
        std::vector<Rect> next;
        for (const Rect& piece : pieces)
            SubtractRect(piece, b, &next);
        pieces.swap(next);
    }
    Region result;
    result.rects_ = std::move(pieces);
    return result;
}

Region Region::Xor(const Region& other) const {
    return Subtract(other).Union(other.Subtract(*this));
}

void Region::Offset(int dh, int dv) {
    for (Rect& r : rects_)
        OffsetRect(&r, dh, dv);
}

Region Region::Map(const Rect& from, const Rect& to) const {
    Region result;
    for (const Rect& r : rects_) {
        Rect m;
        SetRect(&m, Scale(r.left, from.left, from.Width(), to.left, to.Width()),
                Scale(r.top, from.top, from.Height(), to.top, to.Height()),
                Scale(r.right, from.left, from.Width(), to.left, to.Width()),
                Scale(r.bottom, from.top, from.Height(), to.top, to.Height()));
        if (!m.IsEmpty())
            result.AddDisjoint(m);
    }
    return result;
}

bool operator==(const Region& a, const Region& b) {
    return a.Area() == b.Area() && a.Xor(b).IsEmpty();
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
