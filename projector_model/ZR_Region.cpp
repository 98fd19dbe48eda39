/*
 * Produces region data as a byte buffer: a header followed by 16-byte rectangles. A rectangle list
 * takes its bounds from its rectangles; a banded region writes its stored extents. BuildMaskRegion
 * fills a list with the runs of a 24-bit picture that differ from a key colour. Banded regions
 * hold rectangles grouped in bands of equal top. Union and subtract sweep both operands band by
 * band through RegionOp, whose handlers emit pieces and whose Coalesce step merges a band into the
 * one above when they continue each other. Xor combines the two. Handles own their object and
 * region through unique_ptrs, so disposing a handle frees all three.
 */
#include "projector_model/ZR_Region.h"

#include <algorithm>
#include <cstring>

namespace {

// Writes four bytes little-endian and advances the caller's pointer, so successive Put calls lay
// fields end to end.
void PutInt32(unsigned char*& out, int32_t value) {
    const uint32_t v = uint32_t(value);
    out[0] = uint8_t(v);
    out[1] = uint8_t(v >> 8);
    out[2] = uint8_t(v >> 16);
    out[3] = uint8_t(v >> 24);
    out += 4;
}

void PutRect(unsigned char*& out, const ZR_RECT& r) {
    PutInt32(out, r.left);
    PutInt32(out, r.top);
    PutInt32(out, r.right);
    PutInt32(out, r.bottom);
}

// Writes the header size, the constant 1, the count, the byte size of the rectangles (16 each),
// then the bounds.
void PutHeader(unsigned char*& out, int32_t count, const ZR_RECT& bounds) {
    PutInt32(out, kRegionDataHeaderBytes);
    PutInt32(out, 1);
    PutInt32(out, count);
    PutInt32(out, count * 16);
    PutRect(out, bounds);
}

} // namespace

// The caller supplies GetRegionDataSize() bytes. The bounds are the min and max over all
// rectangles.
void CZR_RectList::GetRegionData(unsigned char* out) const {
    ZR_RECT bounds{65535, 65535, 0, 0};
    for (const ZR_RECT& r : rects) {
        bounds.left = std::min(bounds.left, r.left);
        bounds.top = std::min(bounds.top, r.top);
        bounds.right = std::max(bounds.right, r.right);
        bounds.bottom = std::max(bounds.bottom, r.bottom);
    }
    PutHeader(out, int32_t(rects.size()), bounds);
    for (const ZR_RECT& r : rects) {
        PutRect(out, r);
    }
}

// Walks from the back, so erasing at i never shifts rectangles still to be visited. A rectangle
// takes its successor's bottom when both share left and right: {0,0,5,1},{0,1,5,2} become
// {0,0,5,2}.
void CZR_RectList::MergeVertical() {
    for (size_t i = rects.size(); i-- > 1;) {
        ZR_RECT& front = rects[i - 1];
        if (front.left == rects[i].left && front.right == rects[i].right) {
            front.bottom = rects[i].bottom;
            rects.erase(rects.begin() + std::ptrdiff_t(i));
        }
    }
}

// Each row's runs of non-key pixels become rectangles one row high, or extend the one above. Rows
// are packed at width*3 bytes. A wrong depth, or missing pixels for a non-empty image, returns
// null.
std::unique_ptr<unsigned char[]> BuildMaskRegion(CZR_RectList& list, const CZR_Image& image,
                                                 uint8_t keyRed, uint8_t keyGreen, uint8_t keyBlue,
                                                 int32_t* length) {
    if (image.bitsPerPixel != 24 || (!image.pixels && image.size > 0)) {
        return nullptr;
    }
    const int width = image.width;
    ZR_RECT* last = nullptr;
    auto endRun = [&](int start, int end, int y) {
        // Only a rectangle that ends right above the run grows; one across key-coloured rows
        // would take those rows into the window.
        if (last && last->left == start && last->right == end && last->bottom == y) {
            last->bottom = y + 1;
            return;
        }
        // Only the most recently added rectangle can grow, so stacking happens when a run matches
        // the previous row's last run. A 3-pixel bar alone on rows 0 to 2 becomes one rectangle
        // {x,0,x+3,3}.
        list.rects.push_back({start, y, end, y + 1});
        last = &list.rects.back();
    };
    const unsigned char key[3] = {keyRed, keyGreen, keyBlue};
    // Holds the key four times so one memcmp tests four pixels.
    unsigned char keys[12];
    for (int i = 0; i < 4; ++i) {
        std::memcpy(keys + i * 3, key, 3);
    }
    // Caches the current run's colour four times and refills only when the colour changes.
    unsigned char same[12] = {};
    auto isKey = [&](const unsigned char* p) { return std::memcmp(p, key, 3) == 0; };
    // Pictures are mostly areas of one colour: both runs step four pixels at a time while the
    // next four equal the key, or the pixel the step starts from.
    for (int y = 0; y < image.height; ++y) {
        const unsigned char* row = image.pixels + size_t(y) * width * 3;
        int x = 0;
        while (x < width) {
            // Skips key pixels four at a time, then singly up to the next non-key pixel or the row
            // end.
            while (x + 4 <= width && std::memcmp(row + x * 3, keys, 12) == 0) {
                x += 4;
            }
            while (x < width && isKey(row + x * 3)) {
                ++x;
            }
            // The row ended on key pixels, so no run starts.
            if (x >= width) {
                break;
            }
            const int start = x;
            while (x < width) {
                const unsigned char* p = row + x * 3;
                if (isKey(p)) {
                    break;
                }
                // The four-pixel step is taken only while four pixels remain. When all four equal
                // p, which is not the key, no key pixel can be skipped.
                if (x + 4 <= width) {
                    if (std::memcmp(p, same, 3) != 0) {
                        for (int i = 0; i < 4; ++i) {
                            std::memcpy(same + i * 3, p, 3);
                        }
                    }
                    if (std::memcmp(p, same, 12) == 0) {
                        x += 4;
                        continue;
                    }
                }
                ++x;
            }
            // x is one past the run, so right edges are exclusive.
            endRun(start, x, y);
        }
    }
    // The list is not cleared here, so rectangles it already held are written too.
    const int32_t size = list.GetRegionDataSize();
    auto buffer = std::make_unique<unsigned char[]>(size_t(size));
    list.GetRegionData(buffer.get());
    if (length) {
        *length = size;
    }
    return buffer;
}

// --- Banded regions ----------------------------------------------------------------------------

ZR_REGION* ZR_AllocRegion(int32_t capacity) {
    // A negative capacity clamps to 0, but storage always holds at least one rectangle.
    auto region = std::make_unique<ZR_REGION>();
    region->capacity = std::max(capacity, 0);
    region->rects = std::make_unique<ZR_RECT[]>(size_t(std::max(region->capacity, 1)));
    return region.release();
}

void ZR_FreeRegion(ZR_REGION* region) {
    delete region;
}

ZR_HRGN ZR_NewRegionHandle(int32_t capacity) {
    auto handle = std::make_unique<ZR_RegionHandleRecord>();
    handle->object = std::make_unique<CZR_Region>();
    handle->object->region.reset(ZR_AllocRegion(capacity));
    return handle.release();
}

void ZR_DisposeRegionHandle(ZR_HRGN handle) {
    delete handle;
}

namespace {

// Only grows: a smaller request with storage present does nothing, and the first count rectangles
// are copied over.
void Reserve(ZR_REGION* region, int32_t capacity) {
    if (capacity <= region->capacity && region->rects) {
        return;
    }
    auto grown = std::make_unique<ZR_RECT[]>(size_t(std::max(capacity, 1)));
    std::copy_n(region->rects.get(), region->count, grown.get());
    region->rects = std::move(grown);
    region->capacity = capacity;
}

// ZR_RegionEnsureRoom grows storage first when needed, so the write stays in bounds.
void Add(ZR_REGION* region, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (!ZR_RegionEnsureRoom(region)) {
        return;
    }
    region->rects[size_t(region->count++)] = {left, top, right, bottom};
}

bool Empty(const ZR_REGION* r) {
    return r->count == 0;
}

// Only a single-rectangle region can enclose; a region of several rectangles returns false even
// when it covers e.
bool Encloses(const ZR_REGION* single, const ZR_RECT& e) {
    if (single->count != 1) {
        return false;
    }
    const ZR_RECT& r = single->rects[0];
    return r.left <= e.left && r.top <= e.top && r.right >= e.right && r.bottom >= e.bottom;
}

// End of the band that starts at `i`.
int32_t BandEnd(const std::vector<ZR_RECT>& rects, int32_t i) {
    // A band is a run of consecutive rectangles sharing a top.
    int32_t end = i;
    while (end < int32_t(rects.size()) && rects[size_t(end)].top == rects[size_t(i)].top) {
        ++end;
    }
    return end;
}

// Merges the band at `current` into the band at `previous` when they continue each other;
// answers where the last band now starts.
int32_t Coalesce(ZR_REGION* region, int32_t previous, int32_t current) {
    // Bands merge only when they have equal counts, the previous bottom meets the current top, and
    // each pair shares left and right. For example, {0,0,4,2},{6,0,8,2} over {0,2,4,5},{6,2,8,5}
    // leaves the first pair with bottom 5. Returning previous lets the merged band absorb the next
    // one as well.
    if (previous == current) {
        return current;
    }
    ZR_RECT* rects = region->rects.get();
    int32_t currentEnd = current;
    while (currentEnd < region->count && rects[currentEnd].top == rects[current].top) {
        ++currentEnd;
    }
    const int32_t n = current - previous;
    if (currentEnd - current != n || rects[previous].bottom != rects[current].top) {
        return current;
    }
    for (int32_t i = 0; i < n; ++i) {
        if (rects[previous + i].left != rects[current + i].left ||
            rects[previous + i].right != rects[current + i].right) {
            return current;
        }
    }
    for (int32_t i = 0; i < n; ++i) {
        rects[previous + i].bottom = rects[current + i].bottom;
    }
    // Shifts everything after the merged band down over it.
    std::copy(rects + currentEnd, rects + region->count, rects + current);
    region->count -= n;
    return previous;
}

using Band = std::pair<const ZR_RECT*, const ZR_RECT*>;
using OverlapHandler = void (*)(ZR_REGION*, Band, Band, int32_t, int32_t);
using NonOverlapHandler = void (*)(ZR_REGION*, Band, int32_t, int32_t);

// Emits each rectangle of the band clipped to the rows top to bottom.
void UnionNonOverlap(ZR_REGION* out, Band band, int32_t top, int32_t bottom) {
    for (const ZR_RECT* r = band.first; r != band.second; ++r) {
        Add(out, r->left, top, r->right, bottom);
    }
}

// Takes rectangles from both bands in order of left edge. One that touches or overlaps the last
// one added in this call widens it: [0,5) with [3,8) gives [0,8), and [0,5) with [5,9) gives
// [0,9).
void UnionOverlap(ZR_REGION* out, Band a, Band b, int32_t top, int32_t bottom) {
    const int32_t first = out->count;
    auto merge = [&](const ZR_RECT* r) {
        if (out->count > first && r->left <= out->rects[out->count - 1].right) {
            ZR_RECT& last = out->rects[out->count - 1];
            last.right = std::max(last.right, r->right);
            return;
        }
        Add(out, r->left, top, r->right, bottom);
    };
    while (a.first != a.second && b.first != b.second) {
        merge(a.first->left < b.first->left ? a.first++ : b.first++);
    }
    while (a.first != a.second) {
        merge(a.first++);
    }
    while (b.first != b.second) {
        merge(b.first++);
    }
}

// For each rectangle of a, left marks where the uncovered part starts, and each cutter in b emits
// the piece before it. [0,10) cut by [2,4) and [6,12) emits [0,2) and [4,6); left becomes 12, so
// nothing follows.
void SubtractOverlap(ZR_REGION* out, Band a, Band b, int32_t top, int32_t bottom) {
    for (const ZR_RECT* r = a.first; r != a.second; ++r) {
        int32_t left = r->left;
        for (const ZR_RECT* s = b.first; s != b.second && left < r->right; ++s) {
            if (s->right <= left) {
                continue;
            }
            if (s->left >= r->right) {
                break;
            }
            if (s->left > left) {
                Add(out, left, top, s->left, bottom);
            }
            left = std::max(left, s->right);
        }
        if (left < r->right) {
            Add(out, left, top, r->right, bottom);
        }
    }
}

// Sweeps both operands top to bottom. Rows where only one has rectangles go to that side's
// non-overlap handler, and rows covered by both go to the overlap handler. A null handler drops
// that side's exclusive rows. Each emitted band is coalesced with the one above.
void RegionOp(ZR_REGION* out, const ZR_REGION* r1, const ZR_REGION* r2, OverlapHandler overlap,
              NonOverlapHandler nonOverlap1, NonOverlapHandler nonOverlap2) {
    // The operands may be the destination itself.
    const std::vector<ZR_RECT> a(r1->rects.get(), r1->rects.get() + r1->count);
    const std::vector<ZR_RECT> b(r2->rects.get(), r2->rects.get() + r2->count);
    // Starts at twice the larger count; Add grows storage further when needed.
    const int32_t capacity = 2 * std::max(r1->count, r2->count);
    out->rects = std::make_unique<ZR_RECT[]>(size_t(std::max(capacity, 1)));
    out->capacity = capacity;
    out->count = 0;
    const int32_t n1 = int32_t(a.size());
    const int32_t n2 = int32_t(b.size());
    // ybot marks the bottom of rows already handled, so a band that spans several bands of the
    // other operand is never emitted twice.
    int32_t ybot = std::min(r1->extents.top, r2->extents.top);
    int32_t previousBand = 0;
    int32_t i = 0;
    int32_t j = 0;
    auto band = [](const std::vector<ZR_RECT>& v, int32_t from, int32_t to) {
        return Band{v.data() + from, v.data() + to};
    };
    while (i < n1 && j < n2) {
        const int32_t i2 = BandEnd(a, i);
        const int32_t j2 = BandEnd(b, j);
        const ZR_RECT& ra = a[size_t(i)];
        const ZR_RECT& rb = b[size_t(j)];
        int32_t current = out->count;
        int32_t ytop = ra.top;
        if (ra.top < rb.top) {
            const int32_t top = std::max(ra.top, ybot);
            const int32_t bottom = std::min(ra.bottom, rb.top);
            if (top < bottom && nonOverlap1) {
                nonOverlap1(out, band(a, i, i2), top, bottom);
            }
            ytop = rb.top;
        } else if (rb.top < ra.top) {
            const int32_t top = std::max(rb.top, ybot);
            const int32_t bottom = std::min(rb.bottom, ra.top);
            if (top < bottom && nonOverlap2) {
                nonOverlap2(out, band(b, j, j2), top, bottom);
            }
            ytop = ra.top;
        }
        if (out->count != current) {
            previousBand = Coalesce(out, previousBand, current);
        }
        // Take a band of a covering 0 to 10 and a band of b covering 4 to 6. Rows 0 to 4 go to a
        // alone and rows 4 to 6 overlap. a is not advanced, and ybot 6 makes the next pass start
        // a's rows at 6.
        ybot = std::min(ra.bottom, rb.bottom);
        current = out->count;
        if (ybot > ytop) {
            overlap(out, band(a, i, i2), band(b, j, j2), ytop, ybot);
        }
        if (out->count != current) {
            previousBand = Coalesce(out, previousBand, current);
        }
        // Whichever band ended at ybot advances; both can advance together.
        if (ra.bottom == ybot) {
            i = i2;
        }
        if (rb.bottom == ybot) {
            j = j2;
        }
    }
    const int32_t current = out->count;
    auto rest = [&](const std::vector<ZR_RECT>& v, int32_t k, int32_t n,
                    NonOverlapHandler handler) {
        while (k < n && handler) {
            const int32_t k2 = BandEnd(v, k);
            // The first leftover band may be partly handled, hence the clip at ybot.
            const int32_t top = std::max(v[size_t(k)].top, ybot);
            if (top < v[size_t(k)].bottom) {
                handler(out, band(v, k, k2), top, v[size_t(k)].bottom);
            }
            k = k2;
        }
    };
    rest(a, i, n1, nonOverlap1);
    rest(b, j, n2, nonOverlap2);
    if (out->count != current) {
        Coalesce(out, previousBand, current);
    }
    // Frees storage when under half is used and more than two rectangles remain.
    if (out->count < out->capacity / 2 && out->count > 2) {
        auto shrunk = std::make_unique<ZR_RECT[]>(size_t(out->count));
        std::copy_n(out->rects.get(), out->count, shrunk.get());
        out->rects = std::move(shrunk);
        out->capacity = out->count;
    }
}

} // namespace

// Null operands and self-copy do nothing; the extents are copied, not recomputed.
void ZR_CopyRegion(ZR_REGION* destination, const ZR_REGION* source) {
    if (!destination || !source || destination == source) {
        return;
    }
    Reserve(destination, source->count);
    std::copy_n(source->rects.get(), source->count, destination->rects.get());
    destination->count = source->count;
    destination->extents = source->extents;
}

// Grows when fewer than two free slots remain, doubling with a minimum of 4.
bool ZR_RegionEnsureRoom(ZR_REGION* region) {
    if (region->count < region->capacity - 1) {
        return true;
    }
    // Doubling from nothing would stay at nothing.
    Reserve(region, std::max(region->capacity * 2, 4));
    return true;
}

// Any non-empty region reports simple, whatever its rectangle count.
int ZR_GetRegionType(const CZR_Region* object) {
    return object && object->region && object->region->count > 0 ? kRegionSimple : kRegionEmpty;
}

bool ZR_SetRectRgn(ZR_HRGN handle, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (!handle || !handle->object || !handle->object->region) {
        return false;
    }
    ZR_REGION* region = handle->object->region.get();
    // Edges are normalised, so (10,0,0,5) becomes (0,0,10,5); zero width or height empties the
    // region.
    if (left > right) {
        std::swap(left, right);
    }
    if (top > bottom) {
        std::swap(top, bottom);
    }
    if (left == right || top == bottom) {
        region->count = 0;
        region->extents = {};
        return true;
    }
    Reserve(region, 1);
    region->rects[0] = {left, top, right, bottom};
    region->count = 1;
    region->extents = region->rects[0];
    return true;
}

ZR_HRGN ZR_CreateRectRgn(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    ZR_HRGN handle = ZR_NewRegionHandle(2);
    if (!ZR_SetRectRgn(handle, left, top, right, bottom)) {
        ZR_DisposeRegionHandle(handle);
        return nullptr;
    }
    return handle;
}

int32_t ZR_GetRegionData(ZR_HRGN handle, int32_t bufferSize, unsigned char* buffer) {
    if (!handle || !handle->object || !handle->object->region) {
        return 0;
    }
    const ZR_REGION* region = handle->object->region.get();
    // 16 bytes per rectangle plus the header. A null buffer asks for the size; a buffer that is
    // too small gets 0 and nothing written.
    const int32_t needed = region->count * 16 + kRegionDataHeaderBytes;
    if (!buffer) {
        return needed;
    }
    if (bufferSize < needed) {
        return 0;
    }
    PutHeader(buffer, region->count, region->extents);
    for (int32_t i = 0; i < region->count; ++i) {
        PutRect(buffer, region->rects[i]);
    }
    return needed;
}

// The top comes from the first rectangle and the bottom from the last, so rectangles must be in
// band order; left and right are scanned.
void ZR_RegionSetExtents(ZR_REGION* region) {
    if (region->count == 0) {
        region->extents = {};
        return;
    }
    ZR_RECT e{region->rects[0].left, region->rects[0].top, region->rects[0].right,
              region->rects[region->count - 1].bottom};
    for (int32_t i = 0; i < region->count; ++i) {
        e.left = std::min(e.left, region->rects[i].left);
        e.right = std::max(e.right, region->rects[i].right);
    }
    region->extents = e;
}

// Copies when both operands are the same, one is empty, or one is a single rectangle covering the
// other's extents. Extents are saved before RegionOp because the destination may be an operand.
void ZR_UnionRegion(ZR_REGION* destination, const ZR_REGION* a, const ZR_REGION* b) {
    if (a == b || Empty(a)) {
        ZR_CopyRegion(destination, b);
        return;
    }
    if (Empty(b) || Encloses(a, b->extents)) {
        ZR_CopyRegion(destination, a);
        return;
    }
    if (Encloses(b, a->extents)) {
        ZR_CopyRegion(destination, b);
        return;
    }
    const ZR_RECT ea = a->extents;
    const ZR_RECT eb = b->extents;
    RegionOp(destination, a, b, UnionOverlap, UnionNonOverlap, UnionNonOverlap);
    destination->extents = {std::min(ea.left, eb.left), std::min(ea.top, eb.top),
                            std::max(ea.right, eb.right), std::max(ea.bottom, eb.bottom)};
}

// Disjoint extents or an empty operand leave a unchanged. b has no non-overlap handler, so only
// a's pieces outside b survive, and extents are recomputed since they can shrink.
void ZR_SubtractRegion(ZR_REGION* destination, const ZR_REGION* a, const ZR_REGION* b) {
    const ZR_RECT ea = a->extents;
    const ZR_RECT eb = b->extents;
    const bool apart =
        ea.right <= eb.left || eb.right <= ea.left || ea.bottom <= eb.top || eb.bottom <= ea.top;
    if (Empty(a) || Empty(b) || apart) {
        ZR_CopyRegion(destination, a);
        return;
    }
    RegionOp(destination, a, b, SubtractOverlap, UnionNonOverlap, nullptr);
    ZR_RegionSetExtents(destination);
}

// Computed as (a minus b) united with (b minus a), using temporaries freed on return.
void ZR_XorRegion(ZR_REGION* destination, const ZR_REGION* a, const ZR_REGION* b) {
    std::unique_ptr<ZR_REGION> aMinusB(ZR_AllocRegion(a->count + 1));
    std::unique_ptr<ZR_REGION> bMinusA(ZR_AllocRegion(b->count + 1));
    ZR_SubtractRegion(aMinusB.get(), a, b);
    ZR_SubtractRegion(bMinusA.get(), b, a);
    ZR_UnionRegion(destination, aMinusB.get(), bMinusA.get());
}

// Copy mode needs no second source; other modes need all three regions, or the result is an error.
int ZR_CombineRgn(ZR_HRGN destination, ZR_HRGN source1, ZR_HRGN source2, int mode) {
    auto object = [](ZR_HRGN h) -> ZR_REGION* {
        return h && h->object && h->object->region ? h->object->region.get() : nullptr;
    };
    ZR_REGION* out = object(destination);
    const ZR_REGION* first = object(source1);
    const ZR_REGION* second = object(source2);
    if (!out || !first || (mode != kCombineCopy && !second)) {
        return kRegionError;
    }
    if (mode == kCombineCopy) {
        ZR_CopyRegion(out, first);
    } else if (mode == kCombineXor) {
        ZR_XorRegion(out, first, second);
    }
    return ZR_GetRegionType(destination->object.get());
}
