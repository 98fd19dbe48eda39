/*
 * Edits the sorted stop list and turns it into pixels. SetStop and InsertStop re-sort after every
 * addition, and ColorAt and ColorTable rely on that order. Each public renderer packs its buffer
 * into a Target and goes through Dispatch, Linear or Radial. Each of these sizes a table with
 * TableLength, builds it with ColorTable and looks up one entry per pixel. Pixels are written only
 * at non-negative coordinates inside the rectangle and below the target's limits.
 */
#include "ui/ZR_Gradient.h"

#include "foundation/ZR_Math.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

using namespace zr::tb;

// Where a renderer writes: the buffer, and for a world the size that bounds the writes.
struct CZR_Gradient::Target {
    uint8_t* pixels = nullptr;
    int rowBytes = 0;
    Rect rect;
    // INT_MAX lets the rectangle alone bound the writes; RenderToGWorld lowers these limits to the
    // world's width and height.
    int limitWidth = INT_MAX;
    int limitHeight = INT_MAX;
};

namespace {

struct Channels {
    int red, green, blue;
};

Channels Split(uint32_t colour) {
    return {int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF)};
}

uint32_t Pack(int red, int green, int blue) {
    return uint32_t(red & 0xFF) | (uint32_t(green & 0xFF) << 8) | (uint32_t(blue & 0xFF) << 16);
}

// Longer tables than this are cut: they would cost memory without showing more colours.
constexpr double kMaxTableLength = 1 << 20;

// The table length for the width times the scale; 0 when not even one entry fits.
int TableLength(double product) {
    // Truncates, so a product of 149.9 gives 149 entries; anything below 1 gives 0, and so does
    // NaN, which the negated test catches.
    const double length = std::trunc(product);
    if (!(length >= 1))
        return 0;
    return int(std::min(length, kMaxTableLength));
}

float KeepInRange(float position) {
    // NaN is handled first because std::clamp would pass it through unchanged.
    if (std::isnan(position))
        return 0;
    return std::clamp(position, 0.0f, 1.0f);
}

// The largest channel difference: the number of one-unit steps from a to b.
int StepCount(const Channels& d) {
    return std::max({std::abs(d.red), std::abs(d.green), std::abs(d.blue)});
}

void Fill(std::vector<uint32_t>& table, int from, int to, uint32_t colour) {
    // Clamping to the table lets callers pass stop indices outside it; when from is at or past to,
    // nothing is written.
    from = std::max(from, 0);
    to = std::min(to, int(table.size()));
    for (int i = from; i < to; ++i)
        table[size_t(i)] = colour;
}

void WritePixel(uint8_t* pixel, uint32_t colour) {
    // Byte order is A, R, G, B, with alpha always opaque.
    pixel[0] = 0xFF;
    pixel[1] = uint8_t(colour & 0xFF);
    pixel[2] = uint8_t((colour >> 8) & 0xFF);
    pixel[3] = uint8_t((colour >> 16) & 0xFF);
}

} // namespace

CZR_Gradient::CZR_Gradient() {
    SetStop(0.0f, 0x000000);
    SetStop(1.0f, 0xFFFFFF);
}

void CZR_Gradient::Clear() {
    stops.clear();
}

void CZR_Gradient::SortStops() {
    std::sort(stops.begin(), stops.end(),
              [](const auto& a, const auto& b) { return a->position < b->position; });
}

ZR_GRADIENTSTOP* CZR_Gradient::SetStop(float position, uint32_t colour) {
    // Positions are compared exactly after clamping, so 1.5 and 1.0 both land on the stop at 1.
    position = KeepInRange(position);
    for (const auto& stop : stops)
        if (stop->position == position) {
            stop->colour = colour;
            return stop.get();
        }
    // The stop lives on the heap, so sorting moves only the pointer and the returned address stays
    // valid.
    auto stop = std::make_unique<ZR_GRADIENTSTOP>();
    stop->position = position;
    stop->colour = colour;
    ZR_GRADIENTSTOP* added = stop.get();
    stops.push_back(std::move(stop));
    SortStops();
    return added;
}

ZR_GRADIENTSTOP* CZR_Gradient::InsertStop(float position) {
    // There is no search for an equal position here, so two stops may share one; the colour is
    // read before the new stop joins the list.
    position = KeepInRange(position);
    auto stop = std::make_unique<ZR_GRADIENTSTOP>();
    stop->position = position;
    stop->colour = ColorAt(position);
    ZR_GRADIENTSTOP* added = stop.get();
    stops.push_back(std::move(stop));
    SortStops();
    return added;
}

ZR_GRADIENTSTOP* CZR_Gradient::RemoveStop(ZR_GRADIENTSTOP* stop) {
    if (stops.empty())
        return nullptr;
    auto it =
        std::find_if(stops.begin(), stops.end(), [stop](const auto& s) { return s.get() == stop; });
    if (stops.size() <= 2 || it == stops.end())
        return stops.front().get();
    // erase leaves the iterator on the stop after the removed one, so prev gives the one before:
    // removing B from A, B, C answers A.
    it = stops.erase(it);
    return it == stops.begin() ? stops.front().get() : std::prev(it)->get();
}

void CZR_Gradient::SetColors(uint32_t from, uint32_t to) {
    Clear();
    SetStop(0.0f, from);
    SetStop(1.0f, to);
}

CZR_Gradient& CZR_Gradient::Assign(const CZR_Gradient& other) {
    // Without this check, Clear would empty the very list being copied.
    if (&other == this)
        return *this;
    Clear();
    linear = other.linear;
    // Going through SetStop re-clamps positions and merges stops of equal position into one, with
    // the later colour winning.
    for (const auto& stop : other.stops)
        SetStop(stop->position, stop->colour);
    return *this;
}

uint32_t CZR_Gradient::ColorAt(float x) const {
    if (stops.empty())
        return 0;
    if (x <= stops.front()->position)
        return stops.front()->colour;
    if (x >= stops.back()->position)
        return stops.back()->colour;
    // Here front < x < back, so the first stop at or past x is neither the first stop nor the end,
    // and a.position < x ≤ b.position keeps the division nonzero.
    auto next =
        std::find_if(stops.begin(), stops.end(), [x](const auto& s) { return s->position >= x; });
    const ZR_GRADIENTSTOP& b = **next;
    const ZR_GRADIENTSTOP& a = **std::prev(next);
    const float t = (x - a.position) / (b.position - a.position);
    const Channels ca = Split(a.colour), cb = Split(b.colour);
    const Channels d = {cb.red - ca.red, cb.green - ca.green, cb.blue - ca.blue};
    const int steps = StepCount(d);
    if (steps == 0)
        return a.colour;
    // Each channel moves by about trunc(delta·t): from black to (200, 100, 0) at t = 0.5 there are
    // 200 steps and u = 100, giving red 100 and green 50.
    const float u = t * float(steps);
    auto channel = [&](int from, int delta) {
        return from + int(std::trunc((float(delta) / float(steps)) * u));
    };
    return Pack(channel(ca.red, d.red), channel(ca.green, d.green), channel(ca.blue, d.blue));
}

std::vector<uint32_t> CZR_Gradient::ColorTable(int length, bool radialEnds) const {
    std::vector<uint32_t> table(size_t(std::max(length, 0)), 0);
    if (table.empty() || stops.empty())
        return table;
    auto indexOf = [length](const ZR_GRADIENTSTOP& s) {
        // A stop's position is scaled to the table and rounded: position 0.25 in 100 entries is
        // index 25.
        return int(float(length) * s.position + 0.5f);
    };
    Fill(table, 0, indexOf(*stops.front()), stops.front()->colour);
    int end = indexOf(*stops.front());
    for (size_t i = 0; i + 1 < stops.size(); ++i) {
        const ZR_GRADIENTSTOP& a = *stops[i];
        const ZR_GRADIENTSTOP& b = *stops[i + 1];
        const int ia = indexOf(a), ib = indexOf(b);
        const Channels ca = Split(a.colour), cb = Split(b.colour);
        const Channels d = {cb.red - ca.red, cb.green - ca.green, cb.blue - ca.blue};
        const int steps = StepCount(d);
        if (steps == 0) {
            Fill(table, ia, ib, a.colour);
            end = ib;
            continue;
        }
        // Each step colour gets an equal band: black at 0 to (10, 0, 0) at 1 in 100 entries gives
        // 10 bands of 10, with red running from 0 through 9.
        const float band = float(ib - ia) / float(steps);
        const float sr = float(d.red) / float(steps);
        const float sg = float(d.green) / float(steps);
        const float sb = float(d.blue) / float(steps);
        for (int j = 0; j < steps; ++j) {
            const int from = ia + int(band * float(j) + 0.5f);
            // end remembers where the last band stopped, so the tail after the last stop starts
            // there.
            end = ia + int(band * float(j + 1) + 0.5f);
            const uint32_t colour =
                Pack(int(float(ca.red) + float(j) * sr), int(float(ca.green) + float(j) * sg),
                     int(float(ca.blue) + float(j) * sb));
            Fill(table, from, end, colour);
        }
    }
    // A last stop at position 1 indexes past the table, so no tail follows it; in the example
    // above the final entry stays red 9.
    if (indexOf(*stops.back()) < length)
        Fill(table, end, length, stops.back()->colour);
    // Pinning the ends makes the centre pixel and the outermost pixels of Radial get the end
    // stops' exact colours.
    if (radialEnds) {
        table.front() = stops.front()->colour;
        table.back() = stops.back()->colour;
    }
    return table;
}

void CZR_Gradient::Render(uint8_t* pixels, int rowBytes, const Rect* rect, bool forceLinear) const {
    if (!pixels || !rect)
        return;
    Dispatch(Target{pixels, rowBytes, *rect}, forceLinear);
}

void CZR_Gradient::RenderToGWorld(GWorldPtr* world, const Rect* rect, bool forceLinear) const {
    if (!world || !rect || !GetPixBaseAddr(*world))
        return;
    const Rect bounds = GetPortBounds(*world);
    Dispatch(Target{GetPixBaseAddr(*world), int(GetPixRowBytes(*world)), *rect, bounds.Width(),
                    bounds.Height()},
             forceLinear);
}

void CZR_Gradient::RenderLinear(uint8_t* pixels, int rowBytes, const Rect* rect, float angle,
                                float scale, int ox, int oy) const {
    if (pixels && rect)
        Linear(Target{pixels, rowBytes, *rect}, angle, scale, ox, oy);
}

void CZR_Gradient::RenderRadial(uint8_t* pixels, int rowBytes, const Rect* rect, int cx, int cy,
                                double scale) const {
    if (pixels && rect)
        Radial(Target{pixels, rowBytes, *rect}, cx, cy, scale);
}

void CZR_Gradient::Dispatch(const Target& target, bool forceLinear) const {
    if (linear || forceLinear) {
        Linear(target, 0, 1.0f, 0, 0);
        return;
    }
    // The radial default puts the centre at the rectangle's middle with scale 0.5, so a 200-wide
    // rectangle gets 100 entries and reaches the last stop 100 pixels out.
    Radial(target, target.rect.Width() / 2, target.rect.Height() / 2, 0.5);
}

void CZR_Gradient::Linear(const Target& target, float angle, float scale, int ox, int oy) const {
    const Rect& r = target.rect;
    // The product in single precision: 10 columns at 0.7 make 7 entries, not 6.
    const int length = TableLength(float(r.Width()) * scale);
    if (length < 1)
        return;
    const std::vector<uint32_t> table = ColorTable(length, false);
    const double originX = double(r.left) + ox;
    const double originY = double(r.top) + oy;
    const double radians = double(angle) * 0.017453292519943295;
    // The line runs along (s, −c), at right angles to the angle's direction; at angle 0 it is
    // vertical, so each column gets one entry.
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    const int right = std::min(int(r.right), target.limitWidth);
    const int bottom = std::min(int(r.bottom), target.limitHeight);
    for (int y = std::max(int(r.top), 0); y < bottom; ++y)
        for (int x = std::max(int(r.left), 0); x < right; ++x) {
            // The signed distance from the line through the origin across the direction.
            const double p = ZR_PointLineDistance(x, y, originX, originY, originX + s, originY - c);
            // Rounding differs by the sign of the angle: a distance of 2.5 gives entry 3 at angle
            // 0 and entry 2 at angle −30.
            const double rounded = angle >= 0 ? std::floor(p + 0.5) : std::floor(p - 0.5);
            // Distances before the origin or past the table's end clamp to the first or last
            // entry, and NaN takes entry 0.
            const int index =
                std::isnan(rounded) ? 0 : int(std::clamp(rounded, 0.0, double(length - 1)));
            WritePixel(target.pixels + long(y) * target.rowBytes + 4L * x, table[size_t(index)]);
        }
}

void CZR_Gradient::Radial(const Target& target, int cx, int cy, double scale) const {
    const Rect& r = target.rect;
    const int length = TableLength(double(r.Width()) * scale);
    if (length < 1)
        return;
    const std::vector<uint32_t> table = ColorTable(length, true);
    const double centreX = double(r.left) + cx;
    const double centreY = double(r.top) + cy;
    const int right = std::min(int(r.right), target.limitWidth);
    const int bottom = std::min(int(r.bottom), target.limitHeight);
    for (int y = std::max(int(r.top), 0); y < bottom; ++y)
        for (int x = std::max(int(r.left), 0); x < right; ++x) {
            const float dx = float(x - centreX), dy = float(y - centreY);
            // Adding 0.5 before truncating rounds the distance, so 3.6 becomes entry 4; with 100
            // entries, a pixel 120 away gets entry 99.
            const float d = sqrtf(dx * dx + dy * dy) + 0.5f;
            const int index = d >= float(length) ? length - 1 : int(d);
            WritePixel(target.pixels + long(y) * target.rowBytes + 4L * x, table[size_t(index)]);
        }
}
