/*
 * Checks the maths helpers and the pointer list against tables of inputs and expected answers. The
 * random helpers are compared with the C library generator after seeding, the range helper is
 * tried with reversed, single-value and overflowing bounds, the angle helper with degenerate and
 * very large vectors, and the distance helper for its sign. The list tests walk a ZR_PTRLIST from
 * its head node through next links and check what each call answers on a freed or null list.
 */
#include "foundation/ZR_Math.h"
#include "foundation/ZR_PtrList.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <set>

namespace {

TEST(Math, RandomFollowsTheSeededLibraryGenerator) {
    // Seeding twice with 42 replays the same rand() sequence, so ZR_Random must hand back exactly
    // what rand() gives, one call for one value.
    srand(42);
    const int first = rand();
    const int second = rand();
    srand(42);
    EXPECT_EQ(ZR_Random(), first);
    EXPECT_EQ(ZR_Random(), second);
}

TEST(Math, RandomRangeStaysInsideItsBounds) {
    struct Case {
        // high comes first in the call and low second; expectMin and expectMax are the bounds the
        // result must stay within whichever way round the arguments are.
        int high, low, expectMin, expectMax;
    } cases[] = {
        {6, 1, 1, 6},
        {-1, -3, -3, -1},
        {1, 6, 1, 6},                         // bounds the wrong way round
        {4, 4, 4, 4},                         // one value
        {3, 4, 3, 4},                         // high = low - 1 once divided by zero
        {INT_MAX, INT_MIN, INT_MIN, INT_MAX}, // the span overflows an int
    };
    srand(7);
    for (const Case& c : cases) {
        std::set<int> seen;
        for (int i = 0; i < 2000; ++i) {
            const int v = ZR_RandomRange(c.high, c.low);
            ASSERT_GE(v, c.expectMin) << c.high << "," << c.low;
            ASSERT_LE(v, c.expectMax) << c.high << "," << c.low;
            seen.insert(v);
        }
        // The span is taken in 64 bits because INT_MAX - INT_MIN overflows an int; only spans
        // under ten values are checked for full coverage, e.g. {6, 1} must show all six of 1..6 in
        // 2000 draws and {4, 4} exactly one value.
        if (int64_t(c.expectMax) - c.expectMin < 10) {
            EXPECT_EQ(int(seen.size()), c.expectMax - c.expectMin + 1) << c.high << "," << c.low;
        }
    }
}

TEST(Math, VectorAngleTable) {
    struct Case {
        int x1, y1, x2, y2, x3, y3, x4, y4;
        // degrees is the signed angle from the first segment, (x1,y1) to (x2,y2), to the second,
        // (x3,y3) to (x4,y4): +x then +y gives 90, swapped gives -90. In the last case 46341
        // squared is 2147488281, past INT_MAX of 2147483647.
        double degrees;
    } cases[] = {
        {0, 0, 1, 0, 0, 0, 0, 1, 90},
        {0, 0, 0, 1, 0, 0, 1, 0, -90},
        {0, 0, 3, 0, 5, 5, 9, 5, 0},    // parallel, apart
        {0, 0, 1, 0, 0, 0, -1, 0, 180}, // opposite
        {0, 0, 1, 1, 0, 0, 1, 0, -45},
        {0, 0, 0, 0, 0, 0, 1, 0, 0},                 // zero-length first vector
        {0, 0, 1, 0, 2, 2, 2, 2, 0},                 // zero-length second vector
        {0, 0, 46341, 46341, 0, 0, 46341, 46341, 0}, // squares beyond an int
    };
    for (const Case& c : cases) {
        const double angle = ZR_VectorAngle(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, c.x4, c.y4);
        // Zero-length vectors must give 0, never the NaN that a 0/0 would produce.
        EXPECT_FALSE(std::isnan(angle));
        EXPECT_NEAR(angle, c.degrees, 1e-3) << c.x2 << "," << c.y2 << " / " << c.x4 << "," << c.y4;
    }
}

TEST(Math, PointLineDistanceIsSigned) {
    struct Case {
        // With y growing down, the sign tells the side: for the line from (0,0) down to (0,10),
        // the point (3,0) is at -3, and a line whose two points are equal gives 0.
        double px, py, x1, y1, x2, y2, distance;
    } cases[] = {
        {0, 5, 0, 0, 10, 0, 5}, // below a left-to-right line (y grows down)
        {0, -5, 0, 0, 10, 0, -5}, {3, 0, 0, 0, 0, 10, -3}, {7, 7, 0, 0, 10, 10, 0}, // on the line
        {1, 1, 2, 2, 2, 2, 0}, // no line: both points equal
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ZR_PointLineDistance(c.px, c.py, c.x1, c.y1, c.x2, c.y2), c.distance, 1e-6);
}

TEST(Math, EasingCurves) {
    using Curve = double (*)(double, double, double, double);
    struct Case {
        const char* name;
        Curve curve;
        // Each curve is called as (t, 10, 40, 4), so it runs from 10 to 50 over a duration of 4;
        // at t = 2, linear gives 10 + 40 * 0.5 = 30, in-quad 10 + 40 * 0.25 = 20 and out-quad 10 +
        // 40 * 0.75 = 40.
        double t, expected;
    } cases[] = {
        {"linear start", ZR_EaseLinear, 0, 10}, {"linear half", ZR_EaseLinear, 2, 30},
        {"linear end", ZR_EaseLinear, 4, 50},   {"in start", ZR_EaseInQuad, 0, 10},
        {"in half", ZR_EaseInQuad, 2, 20},      {"in end", ZR_EaseInQuad, 4, 50},
        {"out start", ZR_EaseOutQuad, 0, 10},   {"out half", ZR_EaseOutQuad, 2, 40},
        {"out end", ZR_EaseOutQuad, 4, 50},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(c.curve(c.t, 10, 40, 4), c.expected) << c.name;
}

TEST(PtrList, AppendCountAndWalk) {
    ZR_PTRLIST* list = ZR_PtrListNew();
    ASSERT_NE(list, nullptr);
    // A new list counts zero yet already has a head node with null data; appended items start at
    // head->next.
    EXPECT_EQ(ZR_PtrListCount(list), 0);
    ASSERT_NE(ZR_PtrListHead(list), nullptr);
    EXPECT_EQ(ZR_PtrListHead(list)->data, nullptr);

    int values[3] = {1, 2, 3};
    for (int& v : values)
        EXPECT_EQ(ZR_PtrListAppend(&v, list)->data, &v);
    EXPECT_EQ(ZR_PtrListCount(list), 3);
    int i = 0;
    for (ZR_PTRNODE* n = ZR_PtrListHead(list)->next; n; n = n->next)
        EXPECT_EQ(n->data, &values[i++]);
    EXPECT_EQ(list->tail->data, &values[2]);

    ZR_PtrListFree(list);
    // A freed list is empty, not dangling: counting and appending are safe.
    EXPECT_EQ(ZR_PtrListHead(list), nullptr);
    EXPECT_EQ(ZR_PtrListCount(list), 0);
    EXPECT_EQ(ZR_PtrListAppend(&values[0], list), nullptr);
    // ZR_PtrListFree leaves the list record itself in place, and the caller releases it with
    // free().
    free(list);
}

TEST(PtrList, NullListIsHarmless) {
    EXPECT_EQ(ZR_PtrListHead(nullptr), nullptr);
    EXPECT_EQ(ZR_PtrListCount(nullptr), 0);
    // Appending to a null list answers null, and freeing a null list is allowed.
    EXPECT_EQ(ZR_PtrListAppend(nullptr, nullptr), nullptr);
    ZR_PtrListFree(nullptr);
}

} // namespace
