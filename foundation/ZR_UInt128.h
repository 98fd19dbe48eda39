#pragma once

// An unsigned 128-bit integer of two 64-bit halves; all arithmetic wraps modulo 2^128.

#include <cstdint>

class CZR_UInt128 {
public:
    static const CZR_UInt128 Zero;
    static const CZR_UInt128 One;
    static const CZR_UInt128 Two;

    constexpr CZR_UInt128() = default;
    constexpr CZR_UInt128(std::uint64_t lowHalf) : low(lowHalf) {}
    constexpr CZR_UInt128(std::uint64_t highHalf, std::uint64_t lowHalf)
        : low(lowHalf), high(highHalf) {}

    CZR_UInt128& operator+=(const CZR_UInt128& other);
    CZR_UInt128& operator-=(const CZR_UInt128& other);
    CZR_UInt128& operator++();
    CZR_UInt128& operator--();
    CZR_UInt128& operator&=(const CZR_UInt128& other);
    CZR_UInt128& operator|=(const CZR_UInt128& other);
    CZR_UInt128& operator^=(const CZR_UInt128& other);
    // A count of 128 or more gives 0; 0 or less changes nothing.
    CZR_UInt128& operator>>=(int count);
    CZR_UInt128& operator<<=(int count);

    CZR_UInt128 operator+(const CZR_UInt128& other) const;
    CZR_UInt128 operator-(const CZR_UInt128& other) const;
    CZR_UInt128 operator&(const CZR_UInt128& other) const;
    CZR_UInt128 operator|(const CZR_UInt128& other) const;
    CZR_UInt128 operator^(const CZR_UInt128& other) const;
    CZR_UInt128 operator~() const;
    CZR_UInt128 operator>>(int count) const;
    CZR_UInt128 operator<<(int count) const;
    CZR_UInt128 operator*(const CZR_UInt128& other) const;
    // This value divided by the operand, without the remainder (see Divide for a zero divisor).
    CZR_UInt128 operator/(const CZR_UInt128& other) const;
    // Two's complement: the complement plus One.
    CZR_UInt128 Negate() const;

    bool operator==(const CZR_UInt128& other) const = default;
    bool operator<(const CZR_UInt128& other) const;
    bool operator>(const CZR_UInt128& other) const;
    bool operator<=(const CZR_UInt128& other) const;
    bool operator>=(const CZR_UInt128& other) const;

    // Long division by shifting and subtracting; the remainder is stored when asked for. A
    // divisor of 0 gives the error value: the largest value as the quotient and the dividend as
    // the remainder.
    static CZR_UInt128 Divide(CZR_UInt128 dividend, CZR_UInt128 divisor, CZR_UInt128* remainder);
    // Newton's iteration on integers: the square root rounded down for most values, one above it
    // for some (2 gives 2, 15 gives 4).
    static CZR_UInt128 Sqrt(const CZR_UInt128& value);

    std::uint64_t low = 0;
    std::uint64_t high = 0;
};

inline constexpr CZR_UInt128 CZR_UInt128::Zero{0};
inline constexpr CZR_UInt128 CZR_UInt128::One{1};
inline constexpr CZR_UInt128 CZR_UInt128::Two{2};
