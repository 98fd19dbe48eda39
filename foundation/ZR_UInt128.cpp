/*
 * Unsigned 128-bit arithmetic kept in two 64-bit halves, which wraps modulo 2^128 like the
 * built-in unsigned types. The compound operators do the work, and each binary operator copies its
 * left side and applies the matching compound one. Multiplication is shift-and-add. Divide is
 * binary long division that can also report the remainder, and Sqrt runs a Newton iteration built
 * on that division.
 */
#include "foundation/ZR_UInt128.h"

#include <bit>

namespace {

constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;

// Number of significant bits (0 for 0).
int BitLength(const CZR_UInt128& value) {
    // Examples: low 5 with high 0 gives 64 - 61 = 3; high 1 gives 128 - 63 = 65. Zero gives 64 -
    // 64 = 0.
    return value.high != 0 ? 128 - std::countl_zero(value.high) : 64 - std::countl_zero(value.low);
}

} // namespace

CZR_UInt128& CZR_UInt128::operator+=(const CZR_UInt128& other) {
    // A wrapped sum is smaller than either addend. Example: low 2^64-1 plus 1 gives 0, which is
    // below low, so 1 is carried into high.
    const std::uint64_t sum = low + other.low;
    high += other.high + (sum < low ? 1 : 0);
    low = sum;
    return *this;
}

CZR_UInt128& CZR_UInt128::operator-=(const CZR_UInt128& other) {
    // A wrapped difference is larger than low. Example: 0 - 1 gives 2^64-1, so 1 is borrowed from
    // high.
    const std::uint64_t difference = low - other.low;
    high -= other.high + (difference > low ? 1 : 0);
    low = difference;
    return *this;
}

CZR_UInt128& CZR_UInt128::operator++() {
    return *this += One;
}

CZR_UInt128& CZR_UInt128::operator--() {
    return *this -= One;
}

CZR_UInt128& CZR_UInt128::operator&=(const CZR_UInt128& other) {
    low &= other.low;
    high &= other.high;
    return *this;
}

CZR_UInt128& CZR_UInt128::operator|=(const CZR_UInt128& other) {
    low |= other.low;
    high |= other.high;
    return *this;
}

CZR_UInt128& CZR_UInt128::operator^=(const CZR_UInt128& other) {
    low ^= other.low;
    high ^= other.high;
    return *this;
}

CZR_UInt128& CZR_UInt128::operator>>=(int count) {
    if (count <= 0) {
        return *this;
    }
    // Built-in shifts of 64 or more bits are undefined, so these ranges are handled apart.
    if (count >= 128) {
        return *this = Zero;
    }
    if (count >= 64) {
        low = high >> (count - 64);
        high = 0;
        return *this;
    }
    // Here count is 1 to 63, so 64 - count is a defined shift, and the bits leaving high enter the
    // top of low.
    low = (low >> count) | (high << (64 - count));
    high >>= count;
    return *this;
}

CZR_UInt128& CZR_UInt128::operator<<=(int count) {
    if (count <= 0) {
        return *this;
    }
    if (count >= 128) {
        return *this = Zero;
    }
    if (count >= 64) {
        high = low << (count - 64);
        low = 0;
        return *this;
    }
    high = (high << count) | (low >> (64 - count));
    low <<= count;
    return *this;
}

CZR_UInt128 CZR_UInt128::operator+(const CZR_UInt128& other) const {
    return CZR_UInt128(*this) += other;
}

CZR_UInt128 CZR_UInt128::operator-(const CZR_UInt128& other) const {
    return CZR_UInt128(*this) -= other;
}

CZR_UInt128 CZR_UInt128::operator&(const CZR_UInt128& other) const {
    return CZR_UInt128(*this) &= other;
}

CZR_UInt128 CZR_UInt128::operator|(const CZR_UInt128& other) const {
    return CZR_UInt128(*this) |= other;
}

CZR_UInt128 CZR_UInt128::operator^(const CZR_UInt128& other) const {
    return CZR_UInt128(*this) ^= other;
}

CZR_UInt128 CZR_UInt128::operator~() const {
    return CZR_UInt128(~high, ~low);
}

CZR_UInt128 CZR_UInt128::operator>>(int count) const {
    return CZR_UInt128(*this) >>= count;
}

CZR_UInt128 CZR_UInt128::operator<<(int count) const {
    return CZR_UInt128(*this) <<= count;
}

CZR_UInt128 CZR_UInt128::operator*(const CZR_UInt128& other) const {
    CZR_UInt128 result;
    CZR_UInt128 multiplicand = *this;
    // Each set bit of the multiplier adds the multiplicand shifted to that place; overflow wraps.
    // Example: 3 * 5 (101b) adds 3, skips, then adds 12, giving 15.
    for (CZR_UInt128 multiplier = other; multiplier != Zero; multiplier >>= 1) {
        if ((multiplier.low & 1) != 0) {
            result += multiplicand;
        }
        multiplicand <<= 1;
    }
    return result;
}

CZR_UInt128 CZR_UInt128::operator/(const CZR_UInt128& other) const {
    return Divide(*this, other, nullptr);
}

CZR_UInt128 CZR_UInt128::Negate() const {
    // Two's complement: Negate of One gives all ones.
    return ~*this + One;
}

bool CZR_UInt128::operator<(const CZR_UInt128& other) const {
    return high != other.high ? high < other.high : low < other.low;
}

bool CZR_UInt128::operator>(const CZR_UInt128& other) const {
    return other < *this;
}

bool CZR_UInt128::operator<=(const CZR_UInt128& other) const {
    return !(other < *this);
}

bool CZR_UInt128::operator>=(const CZR_UInt128& other) const {
    return !(*this < other);
}

CZR_UInt128 CZR_UInt128::Divide(CZR_UInt128 dividend, CZR_UInt128 divisor, CZR_UInt128* remainder) {
    if (divisor == Zero) {
        // Shifting a zero divisor up would never reach the dividend.
        if (remainder != nullptr) {
            *remainder = dividend;
        }
        return ~Zero;
    }
    CZR_UInt128 quotient;
    int count = 0;
    // Shifts the divisor up toward the dividend, and stops before its top bit would be lost.
    while (divisor < dividend && (divisor.high & kTopBit) == 0) {
        divisor <<= 1;
        ++count;
    }
    // Steps back one shift on overshoot. Example: 3 / 7 gives count -1, so the loop never runs;
    // the quotient is 0 and the remainder is 3.
    if (divisor > dividend) {
        divisor >>= 1;
        --count;
    }
    // Example 13 / 3: the divisor becomes 12 and count is 2. Round one subtracts 12, leaving 1
    // with quotient 1. Rounds two and three only shift, so the quotient is 4 and the remainder 1.
    for (int round = 0; round <= count; ++round) {
        quotient <<= 1;
        if (dividend >= divisor) {
            dividend -= divisor;
            ++quotient;
        }
        divisor >>= 1;
    }
    if (remainder != nullptr) {
        *remainder = dividend;
    }
    return quotient;
}

CZR_UInt128 CZR_UInt128::Sqrt(const CZR_UInt128& value) {
    if (value == Zero) {
        return Zero;
    }
    // The estimate never drops to 0: each round keeps at least half of it.
    CZR_UInt128 root = value >> (BitLength(value) / 2);
    const CZR_UInt128 half = value >> 1;
    for (;;) {
        // Newton step (root + value/root) / 2, written as a correction added to root. A negative
        // correction wraps, and the addition wraps it back. The loop stops once the correction is
        // 0 or 1. Example 100: root 12 gets -2 and becomes 10, then gets 0.
        const CZR_UInt128 correction = half / root - (root >> 1);
        root += correction;
        if ((correction & ~One) == Zero) {
            return root;
        }
    }
}
