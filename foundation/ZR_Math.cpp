/*
 * Thin helpers over the C library's rand and float math: a random integer in a range, the angle
 * between two segments, a signed point-to-line distance, and three easing curves of elapsed time t
 * over a duration.
 */
#include "foundation/ZR_Math.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

int ZR_Random() {
    return rand();
}

int ZR_RandomRange(int high, int low) {
    const int64_t lo = std::min(high, low);
    const int64_t hi = std::max(high, low);
    // In 64 bits: the span of the whole int range does not overflow, and is never 0.
    const int64_t span = hi - lo + 1;
    // Example: high 3 and low 7 give span 5 and a result of 3 + rand() % 5, that is, 3 to 7.
    return int(lo + int64_t(rand()) % span);
}

double ZR_VectorAngle(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    const double ux = double(x2) - x1;
    const double uy = double(y2) - y1;
    const double vx = double(x4) - x3;
    const double vy = double(y4) - y3;
    // The lengths are taken in float, so the cosine carries float precision.
    const float lengthU = sqrtf(float(ux * ux + uy * uy));
    const float lengthV = sqrtf(float(vx * vx + vy * vy));
    if (lengthU == 0 || lengthV == 0)
        return 0;
    const double cosine = (ux * vx + uy * vy) / (double(lengthU) * double(lengthV));
    // Rounding can carry the cosine of (anti)parallel vectors just past ±1.
    const float clamped = std::clamp(float(cosine), -1.0f, 1.0f);
    const double degrees = acosf(clamped) * 57.29577951308232;
    // The sign compares the end points' y values, not the turn direction: u = (1,0) and v = (0,1),
    // both from the origin, give 90, since y4 = 1 is not below y2 = 0.
    return y4 < y2 ? -degrees : degrees;
}

double ZR_PointLineDistance(double px, double py, double x1, double y1, double x2, double y2) {
    const float length = sqrtf(float((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1)));
    if (length == 0)
        return 0;
    // Example: the point (0,2) against the line from (0,0) to (1,0) gives 2, and (0,-2) gives -2.
    return ((y1 - y2) * px + (x2 - x1) * py + (y2 * x1 - y1 * x2)) / length;
}

double ZR_EaseLinear(double t, double start, double change, double duration) {
    return change * t / duration + start;
}

double ZR_EaseInQuad(double t, double start, double change, double duration) {
    const double f = t / duration;
    return change * f * f + start;
}

double ZR_EaseOutQuad(double t, double start, double change, double duration) {
    const double f = t / duration;
    // Halfway through (t / duration = 0.5), EaseOutQuad has covered 0.75 of change and EaseInQuad
    // 0.25.
    return -change * f * (f - 2) + start;
}
