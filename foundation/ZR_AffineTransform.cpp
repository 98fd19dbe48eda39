/*
 * Carries out the float affine transform's operations on its six matrix fields: composing,
 * inverting, translating, scaling, rotating about a point, and building a frame from three points.
 * MapParallelogram chains SetFromPoints, Invert, SetFromPoints and Concat. Assign, Concat, Invert
 * and Scale leave the matrix unchanged when they answer false. The integer points, ranges and
 * ZR_MinMax4 are separate integer bookkeeping.
 */
#include "foundation/ZR_AffineTransform.h"

#include <algorithm>
#include <cmath>

// The matrix stays the identity; only the integer points are taken, three entries are read, and
// null leaves them 0.
CZR_AffineTransform::CZR_AffineTransform(const Point* points) {
    if (!points)
        return;
    x0 = points[0].h;
    y0 = points[0].v;
    x1 = points[1].h;
    y1 = points[1].v;
    x2 = points[2].h;
    y2 = points[2].v;
}

bool CZR_AffineTransform::Assign(const CZR_AffineTransform& other) {
    if (other.IsDegenerate())
        return false;
    a = other.a;
    b = other.b;
    c = other.c;
    d = other.d;
    tx = other.tx;
    ty = other.ty;
    return true;
}

bool CZR_AffineTransform::Concat(const CZR_AffineTransform& m) {
    if (m.IsDegenerate())
        return false;
    // New values go to temporaries because each product still needs the old a, b, c and d.
    const float na = a * m.a + b * m.c;
    const float nb = a * m.b + b * m.d;
    const float nc = c * m.a + d * m.c;
    const float nd = c * m.b + d * m.d;
    const float ntx = tx * m.a + ty * m.c + m.tx;
    const float nty = tx * m.b + ty * m.d + m.ty;
    a = na;
    b = nb;
    c = nc;
    d = nd;
    tx = ntx;
    ty = nty;
    return true;
}

bool CZR_AffineTransform::Invert() {
    // An exact zero test; a nearly singular matrix still inverts.
    const float det = a * d - c * b;
    if (det == 0)
        return false;
    const float na = d / det;
    const float nb = -b / det;
    const float nc = -c / det;
    const float nd = a / det;
    a = na;
    b = nb;
    c = nc;
    d = nd;
    // The new translation is minus the old one through the inverted linear part. For example, a =
    // d = 2 and tx = 4 give na = 0.5 and ntx = −(4 · 0.5) = −2, the inverse of x → 2x + 4.
    const float ntx = -(tx * na + ty * nc);
    const float nty = -(tx * nb + ty * nd);
    tx = ntx;
    ty = nty;
    return true;
}

bool CZR_AffineTransform::Translate(float dx, float dy) {
    tx += dx;
    ty += dy;
    return true;
}

bool CZR_AffineTransform::Scale(float sx, float sy) {
    if (sx == 0 || sy == 0)
        return false;
    a *= sx;
    b *= sx;
    c *= sy;
    d *= sy;
    tx *= sx;
    ty *= sy;
    return true;
}

bool CZR_AffineTransform::SetFromPoints(float px0, float py0, float px1, float py1, float px2,
                                        float py2) {
    a = px1 - px0;
    b = py1 - py0;
    c = px2 - px0;
    d = py2 - py0;
    tx = px0;
    ty = py0;
    // The same test as IsDegenerate on the values just stored; the fields are set whichever way it
    // answers.
    return (px1 - px0) * (py2 - py0) != (py1 - py0) * (px2 - px0);
}

bool CZR_AffineTransform::RotateAbout(float degrees, float cx, float cy) {
    // Moves the centre to the origin, rotates, then moves back, so the point (cx, cy) stays fixed.
    tx -= cx;
    ty -= cy;
    // Converts degrees to radians (π/180 per degree) in double before narrowing to float.
    const float radians = float(double(degrees) * 0.017453292519944444);
    const float cs = cosf(radians);
    const float sn = sinf(radians);
    CZR_AffineTransform rotation;
    rotation.a = cs;
    rotation.b = sn;
    rotation.c = -sn;
    rotation.d = cs;
    (void)Concat(rotation); // a rotation is never degenerate
    tx += cx;
    ty += cy;
    return true;
}

bool CZR_AffineTransform::MapParallelogram(float sx0, float sy0, float sx1, float sy1, float sx2,
                                           float sy2, float dx0, float dy0, float dx1, float dy1,
                                           float dx2, float dy2) {
    // This first becomes the source frame, then its inverse maps the source onto the unit frame,
    // and concatenating the destination frame gives source to destination.
    if (!SetFromPoints(sx0, sy0, sx1, sy1, sx2, sy2))
        return false;
    if (!Invert())
        return false;
    CZR_AffineTransform destination;
    if (!destination.SetFromPoints(dx0, dy0, dx1, dy1, dx2, dy2))
        return false;
    return Concat(destination);
}

void CZR_AffineTransform::ExtendFirstRange(int high, int low) {
    // Fields start at 0, so until reset each range always includes 0.
    firstMax = std::max(firstMax, high);
    firstMin = std::min(firstMin, low);
}

void CZR_AffineTransform::ExtendSecondRange(int high, int low) {
    secondMax = std::max(secondMax, high);
    secondMin = std::min(secondMin, low);
}

void ZR_MinMax4(int a, int b, int c, int d, int* min, int* max) {
    // Either output may be null, and that one is then skipped.
    if (min)
        *min = std::min({a, b, c, d});
    if (max)
        *max = std::max({a, b, c, d});
}
