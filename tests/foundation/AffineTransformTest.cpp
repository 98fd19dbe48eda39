/*
 * Checks CZR_AffineTransform, a six-number matrix that maps points as the Map helper spells out:
 * x' = a*x + c*y + tx and y' = b*x + d*y + ty. Tests build matrices with Make and compare them
 * with ExpectMatrix, so every expected brace list reads a, b, c, d, tx, ty. The cases cover the
 * identity default, building from QuickDraw points, refusal of degenerate operands, inversion, the
 * order of concatenation, scaling, rotation about a point, frames from three points, parallelogram
 * mapping, and the range and MinMax4 helpers.
 */
#include "foundation/ZR_AffineTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Keeps the entries in the transform's field order, so {2, 0, 0, 4, 10, 20} means a=2, d=4, tx=10,
// ty=20.
struct Matrix {
    float a, b, c, d, tx, ty;
};

// Copies only the six matrix entries; every other member keeps its default-constructed value.
CZR_AffineTransform Make(Matrix m) {
    CZR_AffineTransform t;
    t.a = m.a;
    t.b = m.b;
    t.c = m.c;
    t.d = m.d;
    t.tx = m.tx;
    t.ty = m.ty;
    return t;
}

// Checks each entry on its own, so one call can report up to six failures; the 1e-5 default
// absorbs float rounding from inversion and trigonometry.
void ExpectMatrix(const CZR_AffineTransform& t, Matrix m, float tolerance = 1e-5f) {
    EXPECT_NEAR(t.a, m.a, tolerance);
    EXPECT_NEAR(t.b, m.b, tolerance);
    EXPECT_NEAR(t.c, m.c, tolerance);
    EXPECT_NEAR(t.d, m.d, tolerance);
    EXPECT_NEAR(t.tx, m.tx, tolerance);
    EXPECT_NEAR(t.ty, m.ty, tolerance);
}

// Where the transform takes (x, y).
void Map(const CZR_AffineTransform& t, float x, float y, float* outX, float* outY) {
    *outX = t.a * x + t.c * y + t.tx;
    *outY = t.b * x + t.d * y + t.ty;
}

// Fed into a matrix entry to show that a non-number is not treated as degenerate.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(AffineTransform, DefaultIsIdentityAndPointsComeFromQuickDrawPoints) {
    ExpectMatrix(CZR_AffineTransform(), {1, 0, 0, 1, 0, 0});
    // A QuickDraw Point lists v before h, so {1, 2} must give x0 = 2 and y0 = 1, while the matrix
    // itself stays the identity.
    const Point points[3] = {{1, 2}, {3, 4}, {-5, 6}}; // {v, h}
    CZR_AffineTransform t(points);
    ExpectMatrix(t, {1, 0, 0, 1, 0, 0});
    EXPECT_EQ(t.x0, 2);
    EXPECT_EQ(t.y0, 1);
    EXPECT_EQ(t.x1, 4);
    EXPECT_EQ(t.y1, 3);
    EXPECT_EQ(t.x2, 6);
    EXPECT_EQ(t.y2, -5);
}

// Operations that meet a degenerate operand answer false and leave the matrix as it was.
TEST(AffineTransform, DegenerateOperandsChangeNothing) {
    struct Case {
        const char* name;
        Matrix operand;
    } cases[] = {
        {"all zeros", {0, 0, 0, 0, 0, 0}},
        {"rank one", {1, 2, 2, 4, 5, 5}},
        {"zero column", {0, 0, 3, 0, 1, 1}},
    };
    // This start is non-degenerate, so any change from a refused call would show. Each operand has
    // a*d - b*c = 0: 0*0-0*0, 1*4-2*2 and 0*0-0*3.
    const Matrix start = {2, 1, 1, 3, 7, -7};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CZR_AffineTransform t = Make(start);
        EXPECT_FALSE(t.Concat(Make(c.operand)));
        ExpectMatrix(t, start);
        EXPECT_FALSE(t.Assign(Make(c.operand)));
        ExpectMatrix(t, start);
        CZR_AffineTransform singular = Make(c.operand);
        // Invert is tried on the singular operand itself, which must also come back unchanged.
        EXPECT_FALSE(singular.Invert());
        ExpectMatrix(singular, c.operand);
    }
}

// IsDegenerate must answer false for a NaN entry, and Assign then copies the NaN through instead
// of refusing it.
TEST(AffineTransform, NaNIsNotDegenerate) {
    CZR_AffineTransform t;
    EXPECT_FALSE(Make({kNaN, 0, 0, 1, 0, 0}).IsDegenerate());
    EXPECT_TRUE(t.Assign(Make({kNaN, 0, 0, 1, 0, 0})));
    EXPECT_TRUE(std::isnan(t.a));
}

TEST(AffineTransform, InvertAndConcatTable) {
    struct Case {
        Matrix m;
        Matrix inverse;
    } cases[] = {
        {{2, 0, 0, 4, 10, 20}, {0.5f, 0, 0, 0.25f, -5, -5}},
        {{1, 0, 0, 1, -3, 4}, {1, 0, 0, 1, 3, -4}},
        {{0, 1, -1, 0, 0, 0}, {0, -1, 1, 0, 0, 0}},
        {{-2, 0, 0, -0.5f, 1, 1}, {-0.5f, 0, 0, -2, 0.5f, 2}},
    };
    // Each inverse follows from its matrix: for {2, 0, 0, 4, 10, 20} the scales become 0.5 and
    // 0.25, and the translation becomes -10*0.5 = -5 and -20*0.25 = -5.
    for (const Case& c : cases) {
        CZR_AffineTransform t = Make(c.m);
        ASSERT_TRUE(t.Invert());
        ExpectMatrix(t, c.inverse);
        // The matrix followed by its inverse is the identity.
        CZR_AffineTransform round = Make(c.m);
        // round holds m and t now holds its inverse, so Invert and Concat are checked against each
        // other.
        ASSERT_TRUE(round.Concat(t));
        ExpectMatrix(round, {1, 0, 0, 1, 0, 0});
    }
}

TEST(AffineTransform, ConcatAppliesThisFirst) {
    CZR_AffineTransform t = Make({2, 0, 0, 2, 0, 0}); // scale by 2
    ASSERT_TRUE(t.Concat(Make({1, 0, 0, 1, 5, 0})));  // then move right by 5
    float x = 0, y = 0;
    // (1, 1) is scaled to (2, 2) and then moved to (7, 2); translating first would give (12, 2).
    Map(t, 1, 1, &x, &y);
    EXPECT_FLOAT_EQ(x, 7);
    EXPECT_FLOAT_EQ(y, 2);
}

TEST(AffineTransform, ScaleRefusesZeroAndScalesTranslation) {
    const Matrix start = {1, 2, 3, 4, 5, 6};
    struct Case {
        float sx, sy;
        bool ok;
        Matrix after;
    } cases[] = {
        {0, 2, false, start},
        {2, 0, false, start},
        {2, -1, true, {2, 4, -3, -4, 10, -6}},
    };
    // A zero factor is refused and leaves the start matrix. For (2, -1), a and b are multiplied by
    // 2, c and d by -1, tx by 2 and ty by -1, giving {2, 4, -3, -4, 10, -6}.
    for (const Case& c : cases) {
        CZR_AffineTransform t = Make(start);
        EXPECT_EQ(t.Scale(c.sx, c.sy), c.ok);
        ExpectMatrix(t, c.after);
    }
}

TEST(AffineTransform, RotateAboutAPoint) {
    struct Case {
        float degrees, cx, cy, x, y, mappedX, mappedY;
    } cases[] = {
        {90, 1, 1, 2, 1, 1, 2},
        {180, 0, 0, 3, 4, -3, -4},
        {-90, 0, 0, 1, 0, 0, -1},
        {360, 5, 5, 7, 9, 7, 9},
    };
    // Positive angles turn +x toward +y: at 90 degrees about (1, 1), the point one unit right of
    // the centre goes to one unit above it, (1, 2). At 360 degrees, (7, 9) comes back within the
    // tolerance.
    for (const Case& c : cases) {
        CZR_AffineTransform t;
        ASSERT_TRUE(t.RotateAbout(c.degrees, c.cx, c.cy));
        float x = 0, y = 0;
        Map(t, c.x, c.y, &x, &y);
        EXPECT_NEAR(x, c.mappedX, 1e-5f) << c.degrees;
        EXPECT_NEAR(y, c.mappedY, 1e-5f) << c.degrees;
    }
}

TEST(AffineTransform, SetFromPointsSetsTheFrameEvenWhenDegenerate) {
    CZR_AffineTransform t;
    // The arguments read as origin (1, 2), x-axis end (4, 2) and y-axis end (1, 5). That gives a,
    // b = 4-1, 2-2 = 3, 0 and c, d = 0, 3, with the origin as the translation.
    EXPECT_TRUE(t.SetFromPoints(1, 2, 4, 2, 1, 5));
    ExpectMatrix(t, {3, 0, 0, 3, 1, 2});
    EXPECT_FALSE(t.SetFromPoints(0, 0, 1, 1, 2, 2)); // three points on a line
    // Collinear points are refused, yet the frame is still stored: a, b = 1, 1 and c, d = 2, 2
    // from origin (0, 0).
    ExpectMatrix(t, {1, 1, 2, 2, 0, 0});
}

TEST(AffineTransform, MapParallelogram) {
    CZR_AffineTransform t;
    // The corners (0,0), (1,0) and (0,1) go to (10,10), (12,10) and (10,13), so x is stretched by
    // 2, y by 3, and the origin moves to (10, 10).
    ASSERT_TRUE(t.MapParallelogram(0, 0, 1, 0, 0, 1, 10, 10, 12, 10, 10, 13));
    ExpectMatrix(t, {2, 0, 0, 3, 10, 10});

    // A general source: each corner lands on its destination corner.
    ASSERT_TRUE(t.MapParallelogram(1, 1, 3, 2, 0, 4, -5, 0, 5, 5, 0, -10));
    const float src[3][2] = {{1, 1}, {3, 2}, {0, 4}};
    const float dst[3][2] = {{-5, 0}, {5, 5}, {0, -10}};
    for (int i = 0; i < 3; ++i) {
        float x = 0, y = 0;
        Map(t, src[i][0], src[i][1], &x, &y);
        EXPECT_NEAR(x, dst[i][0], 1e-4f);
        EXPECT_NEAR(y, dst[i][1], 1e-4f);
    }

    // Source points on one line give a frame that cannot be inverted, so the call fails.
    EXPECT_FALSE(t.MapParallelogram(0, 0, 1, 1, 2, 2, 0, 0, 1, 0, 0, 1)); // degenerate source
    // A degenerate destination leaves the inverted source frame.
    EXPECT_FALSE(t.MapParallelogram(0, 0, 2, 0, 0, 4, 0, 0, 1, 1, 2, 2));
    // The source frame {2, 0, 0, 4, 0, 0} was already inverted to {0.5, 0, 0, 0.25, 0, 0} when the
    // collinear destination failed, and that result stays.
    ExpectMatrix(t, {0.5f, 0, 0, 0.25f, 0, 0});
}

// A range inside the current one changes nothing. secondMin ends at 0 although the lows given were
// 1 and 2, so the second range starts out already reaching 0.
TEST(AffineTransform, RangesOnlyWiden) {
    CZR_AffineTransform t;
    t.ExtendFirstRange(10, -10);
    t.ExtendFirstRange(5, -5);
    EXPECT_EQ(t.firstMax, 10);
    EXPECT_EQ(t.firstMin, -10);
    t.ExtendSecondRange(3, 1);
    t.ExtendSecondRange(7, 2);
    EXPECT_EQ(t.secondMax, 7);
    EXPECT_EQ(t.secondMin, 0);
}

TEST(AffineTransform, MinMax4) {
    struct Case {
        int a, b, c, d, min, max;
    } cases[] = {
        {3, -1, 7, 0, -1, 7},
        {5, 5, 5, 5, 5, 5},
        {std::numeric_limits<int>::max(), 0, std::numeric_limits<int>::min(), 1,
         std::numeric_limits<int>::min(), std::numeric_limits<int>::max()},
    };
    for (const Case& c : cases) {
        int min = 0, max = 0;
        ZR_MinMax4(c.a, c.b, c.c, c.d, &min, &max);
        EXPECT_EQ(min, c.min);
        EXPECT_EQ(max, c.max);
    }
}

} // namespace
