#pragma once

// Random numbers from the C library's generator (seeded with srand), vector angles, point-to-line
// distances and easing curves.

int ZR_Random();
// A value from low to high inclusive; the upper bound comes first. Bounds given the wrong way
// round are taken in order, and a one-value range answers that value.
int ZR_RandomRange(int high, int low);

// Degrees between u = (x2 − x1, y2 − y1) and v = (x4 − x3, y4 − y3), negative when y4 < y2; 0
// when either vector has no length.
double ZR_VectorAngle(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);

// Signed distance of (px, py) from the line through (x1, y1) and (x2, y2); 0 when the two points
// coincide.
double ZR_PointLineDistance(double px, double py, double x1, double y1, double x2, double y2);

// Easing from `start` by `change` over `duration` at time t.
double ZR_EaseLinear(double t, double start, double change, double duration);
double ZR_EaseInQuad(double t, double start, double change, double duration);
double ZR_EaseOutQuad(double t, double start, double change, double duration);
