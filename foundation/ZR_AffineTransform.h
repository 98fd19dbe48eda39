#pragma once

#include "platform/files/FileTypes.h"

// A 2-D affine transform in single precision: (x, y) maps to (a·x + c·y + tx, b·x + d·y + ty).
// A transform is degenerate when a·d equals b·c; operations that would take a degenerate operand
// answer false and change nothing. Three integer points and two integer ranges ride along for
// callers that keep a frame with the matrix.
class CZR_AffineTransform {
public:
    CZR_AffineTransform() = default;
    // Identity; the points come from three consecutive QuickDraw points (x from h, y from v).
    explicit CZR_AffineTransform(const Point* points);

    [[nodiscard]] bool Assign(const CZR_AffineTransform& other);
    // This followed by m.
    [[nodiscard]] bool Concat(const CZR_AffineTransform& m);
    [[nodiscard]] bool Invert();
    [[nodiscard]] bool Translate(float dx, float dy);
    [[nodiscard]] bool Scale(float sx, float sy);
    // The frame with its origin at (x0, y0) and its axes ending at the other two points; set even
    // when degenerate, and then false.
    [[nodiscard]] bool SetFromPoints(float x0, float y0, float x1, float y1, float x2, float y2);
    [[nodiscard]] bool RotateAbout(float degrees, float cx, float cy);
    // Maps the source parallelogram (origin, x-axis end, y-axis end) onto the destination one.
    [[nodiscard]] bool MapParallelogram(float sx0, float sy0, float sx1, float sy1, float sx2,
                                        float sy2, float dx0, float dy0, float dx1, float dy1,
                                        float dx2, float dy2);
    void ExtendFirstRange(int high, int low);
    void ExtendSecondRange(int high, int low);

    bool IsDegenerate() const { return a * d == b * c; }

    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int firstMax = 0, firstMin = 0, secondMax = 0, secondMin = 0;
};

// The smallest and the largest of four values.
void ZR_MinMax4(int a, int b, int c, int d, int* min, int* max);
