/*
 * Checks CZR_UInt128 against the compiler's unsigned __int128. Operands from Operands are put
 * through each operator, and each result is compared, via ToWide, with the same expression on the
 * built-in type. Fixed tables pin down square roots, quotients and remainders, and wrap-around at
 * the edges. FromWide and PowerOfTwo build the expected values, and kMax names the top boundary.
 * The seeds are fixed, so every run sees the same operands.
 */
#include "foundation/ZR_UInt128.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using Wide = unsigned __int128;

Wide ToWide(const CZR_UInt128& value) {
    // The high half goes above bit 64 and is joined with the low half, so each result can be
    // compared with a native value.
    return (static_cast<Wide>(value.high) << 64) | value.low;
}

CZR_UInt128 FromWide(Wide value) {
    // The second cast keeps only the low 64 bits, which become the low half.
    return CZR_UInt128(static_cast<std::uint64_t>(value >> 64), static_cast<std::uint64_t>(value));
}

CZR_UInt128 PowerOfTwo(int exponent) {
    return CZR_UInt128::One << exponent;
}

// Complementing zero sets all 128 bits, giving the largest value, 2^128 - 1.
const CZR_UInt128 kMax = ~CZR_UInt128::Zero;

// The floor of the square root, by bisection on the compiler's own type.
Wide FloorSqrt(Wide value) {
    Wide low = 0;
    // The floor root of any 128-bit value is below 2^64, so the answer lies in [low, high).
    // Because middle stays below 2^64, middle * middle fits without overflow.
    Wide high = static_cast<Wide>(1) << 64;
    // The loop keeps low*low <= value and stops once the bounds are adjacent. For value 17 it ends
    // with low = 4.
    while (low + 1 < high) {
        const Wide middle = low + (high - low) / 2;
        if (middle * middle <= value) {
            low = middle;
        } else {
            high = middle;
        }
    }
    return low;
}

// Values of every shape: small, one half only, near the ends, random bit lengths.
class Operands {
public:
    explicit Operands(unsigned seed) : random(seed) {}
    CZR_UInt128 Next() {
        // Cases 4 and 5 both fall to default, so values of random bit length come up twice as
        // often as each other shape.
        switch (random() % 6) {
        case 0:
            return CZR_UInt128(random() % 20);
        case 1:
            return kMax - CZR_UInt128(random() % 20);
        case 2:
            return CZR_UInt128(random());
        case 3:
            // Only the high half is set, with a low half of zero.
            return CZR_UInt128(random(), 0);
        default:
            // Shifting 128 random bits right by 0 to 127 gives every bit length.
            return CZR_UInt128(random(), random()) >> static_cast<int>(random() % 128);
        }
    }

private:
    std::mt19937_64 random;
};

TEST(UInt128Test, ArithmeticAgreesWithTheCompilersType) {
    Operands operands(128);
    for (int round = 0; round < 20000; ++round) {
        const CZR_UInt128 a = operands.Next();
        const CZR_UInt128 b = operands.Next();
        const Wide wa = ToWide(a);
        const Wide wb = ToWide(b);
        const int shift = static_cast<int>(wb % 140) - 5;
        SCOPED_TRACE(testing::Message()
                     << std::hex << a.high << ":" << a.low << " " << b.high << ":" << b.low);
        EXPECT_EQ(ToWide(a + b), wa + wb);
        EXPECT_EQ(ToWide(a - b), wa - wb);
        EXPECT_EQ(ToWide(a * b), wa * wb);
        EXPECT_EQ(ToWide(a & b), wa & wb);
        EXPECT_EQ(ToWide(a | b), wa | wb);
        EXPECT_EQ(ToWide(a ^ b), wa ^ wb);
        EXPECT_EQ(ToWide(~a), ~wa);
        // Unsigned negation is 2^128 - wa reduced mod 2^128, so Negate must agree with two's
        // complement.
        EXPECT_EQ(ToWide(a.Negate()), -wa);
        const Wide left = shift <= 0 ? wa : shift >= 128 ? 0 : wa << shift;
        const Wide right = shift <= 0 ? wa : shift >= 128 ? 0 : wa >> shift;
        EXPECT_EQ(ToWide(a << shift), left) << shift;
        EXPECT_EQ(ToWide(a >> shift), right) << shift;
        EXPECT_EQ(a < b, wa < wb);
        EXPECT_EQ(a > b, wa > wb);
        EXPECT_EQ(a <= b, wa <= wb);
        EXPECT_EQ(a >= b, wa >= wb);
        // A zero divisor is skipped here because it is undefined on the native type.
        // DivisionByZeroGivesTheErrorValue covers it.
        if (wb != 0) {
            CZR_UInt128 remainder;
            EXPECT_EQ(ToWide(CZR_UInt128::Divide(a, b, &remainder)), wa / wb);
            EXPECT_EQ(ToWide(remainder), wa % wb);
            EXPECT_EQ(ToWide(a / b), wa / wb);
        }
    }
}

// Sqrt may round up by one, so only floor or floor + 1 is accepted. SquareRootTable fixes the
// exact results.
TEST(UInt128Test, SquareRootIsTheFloorOrOneAbove) {
    Operands operands(2);
    for (int round = 0; round < 20000; ++round) {
        const CZR_UInt128 value = operands.Next();
        const Wide floor = FloorSqrt(ToWide(value));
        const Wide root = ToWide(CZR_UInt128::Sqrt(value));
        EXPECT_TRUE(root == floor || root == floor + 1)
            << std::hex << value.high << ":" << value.low;
    }
}

// Several rows are one above the floor. For 2 the floor is 1 but 2 is expected, and for kMax the
// floor is 2^64 - 1 but 2^64 is expected.
TEST(UInt128Test, SquareRootTable) {
    const struct {
        CZR_UInt128 value;
        CZR_UInt128 root;
    } cases[] = {
        {0, 0},
        {1, 1},
        {2, 2},
        {5, 2},
        {15, 4},
        {16, 4},
        {17, 4},
        {25, 5},
        {PowerOfTwo(100), PowerOfTwo(50)},
        {kMax, PowerOfTwo(64)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CZR_UInt128::Sqrt(c.value), c.root) << c.value.low;
    }
}

TEST(UInt128Test, WrapsAndCarriesBetweenHalves) {
    EXPECT_EQ(kMax + CZR_UInt128::One, CZR_UInt128::Zero);
    EXPECT_EQ(CZR_UInt128::Zero - CZR_UInt128::One, kMax);
    CZR_UInt128 value(5, ~std::uint64_t{0});
    ++value;
    EXPECT_EQ(value, CZR_UInt128(6, 0));
    --value;
    EXPECT_EQ(value, CZR_UInt128(5, ~std::uint64_t{0}));
    // 2^64 * 2^64 = 2^128, which wraps to zero.
    EXPECT_EQ(PowerOfTwo(64) * PowerOfTwo(64), CZR_UInt128::Zero);
    EXPECT_EQ(CZR_UInt128(1) << 130, CZR_UInt128::Zero);
    // A negative shift leaves the value as it is.
    EXPECT_EQ(CZR_UInt128(7) << -3, CZR_UInt128(7));
    EXPECT_EQ(CZR_UInt128::Two.Negate(), kMax - CZR_UInt128::One);
}

TEST(UInt128Test, DivisionTable) {
    const struct {
        CZR_UInt128 dividend;
        CZR_UInt128 divisor;
        CZR_UInt128 quotient;
        CZR_UInt128 remainder;
    } cases[] = {
        {PowerOfTwo(100) + CZR_UInt128(7), PowerOfTwo(50), PowerOfTwo(50), 7},
        {5, 7, 0, 5},
        {7, 7, 1, 0},
        {0, 3, 0, 0},
        {kMax, 1, kMax, 0},
        {kMax, kMax, 1, 0},
        {kMax, PowerOfTwo(127), 1, kMax - PowerOfTwo(127)},
        {PowerOfTwo(127) + CZR_UInt128(5), 3, FromWide(((static_cast<Wide>(1) << 127) + 5) / 3),
         FromWide(((static_cast<Wide>(1) << 127) + 5) % 3)},
    };
    for (const auto& c : cases) {
        CZR_UInt128 remainder;
        EXPECT_EQ(CZR_UInt128::Divide(c.dividend, c.divisor, &remainder), c.quotient);
        EXPECT_EQ(remainder, c.remainder);
        // A null remainder pointer is accepted and the quotient is unchanged.
        EXPECT_EQ(CZR_UInt128::Divide(c.dividend, c.divisor, nullptr), c.quotient);
    }
}

TEST(UInt128Test, DivisionByZeroGivesTheErrorValue) {
    CZR_UInt128 remainder;
    // Dividing by zero gives all ones and hands back the dividend as the remainder.
    EXPECT_EQ(CZR_UInt128::Divide(42, CZR_UInt128::Zero, &remainder), kMax);
    EXPECT_EQ(remainder, CZR_UInt128(42));
    EXPECT_EQ(CZR_UInt128(9) / CZR_UInt128::Zero, kMax);
}

} // namespace
