#pragma once

// A colour gradient: stops (position 0…1, colour 0x00BBGGRR) kept sorted by position, rendered
// into 32-bit pixels (bytes A, R, G, B; alpha 0xFF) linearly along an angle or radially about a
// centre. Both renderers first spread the stops over a colour table as long as the gradient and
// then give each pixel a table entry. The gradient owns its stops; a stop keeps its address while
// it lives, so callers may hold one.

#include "platform/toolbox/QuickDraw.h"

#include <cstdint>
#include <memory>
#include <vector>

struct ZR_GRADIENTSTOP {
    float position = 0;
    uint32_t colour = 0;
};

class CZR_Gradient {
public:
    // Black at 0, white at 1, rendered linearly.
    CZR_Gradient();
    CZR_Gradient(const CZR_Gradient&) = delete;
    CZR_Gradient& operator=(const CZR_Gradient&) = delete;
    CZR_Gradient(CZR_Gradient&&) = default;
    CZR_Gradient& operator=(CZR_Gradient&&) = default;

    void Clear();
    void SortStops();
    // Positions are kept to 0…1 (NaN counts as 0). A stop at exactly the position takes the
    // colour; otherwise a new one is added.
    ZR_GRADIENTSTOP* SetStop(float position, uint32_t colour);
    // A new stop in the gradient's colour at the position.
    ZR_GRADIENTSTOP* InsertStop(float position);
    // Removes the stop while more than two are left and answers the stop before it (the new first
    // when it was first); otherwise removes nothing and answers the first stop.
    ZR_GRADIENTSTOP* RemoveStop(ZR_GRADIENTSTOP* stop);
    void SetColors(uint32_t from, uint32_t to);
    CZR_Gradient& Assign(const CZR_Gradient& other);

    // The gradient's colour at a position between the stops.
    uint32_t ColorAt(float position) const;
    // The table of `length` entries the renderers use; `radialEnds` makes the first and last entry
    // the end stops' colours exactly.
    std::vector<uint32_t> ColorTable(int length, bool radialEnds) const;

    // Pixel (x, y) of the rectangle (absolute coordinates) is at pixels + y·rowBytes + 4·x. A
    // rectangle too narrow for one table entry draws nothing.
    void Render(uint8_t* pixels, int rowBytes, const zr::tb::Rect* rect, bool forceLinear) const;
    // The same into the world's pixels; only pixels inside the world are written.
    void RenderToGWorld(zr::tb::GWorldPtr* world, const zr::tb::Rect* rect, bool forceLinear) const;
    // From the edge through the origin (ox, oy from the rectangle's top-left), across the
    // direction of `angle` degrees (clockwise on screen from the x axis).
    void RenderLinear(uint8_t* pixels, int rowBytes, const zr::tb::Rect* rect, float angle,
                      float scale, int ox, int oy) const;
    // Out from the centre (cx, cy from the rectangle's top-left).
    void RenderRadial(uint8_t* pixels, int rowBytes, const zr::tb::Rect* rect, int cx, int cy,
                      double scale) const;

    std::vector<std::unique_ptr<ZR_GRADIENTSTOP>> stops;
    bool linear = true;

private:
    struct Target;
    void Linear(const Target& target, float angle, float scale, int ox, int oy) const;
    void Radial(const Target& target, int cx, int cy, double scale) const;
    void Dispatch(const Target& target, bool forceLinear) const;
};
