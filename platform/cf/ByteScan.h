#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// Byte searches eight bytes at a time for the short spans markup is made of (names, values of a
// few bytes), where a call to memchr costs more than the search itself.
namespace zr::cf::bytes {

inline constexpr std::uint64_t kOnes = 0x0101010101010101u;
inline constexpr std::uint64_t kHighs = 0x8080808080808080u;
// The word tricks below number bytes from the low end.
inline constexpr bool kWordWise = std::endian::native == std::endian::little;

inline std::uint64_t Load(const void* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// The high bit of each byte of `word` equal to `c`. The lowest mark is exact; marks above it may
// be borrows, so only the lowest, or whether there is any, may be read.
constexpr std::uint64_t Equal(std::uint64_t word, char c) {
    const std::uint64_t diff = word ^ (kOnes * static_cast<unsigned char>(c));
    return (diff - kOnes) & ~diff & kHighs;
}

// The byte the lowest mark stands on.
inline const char* Marked(const char* word, std::uint64_t marks) {
    return word + (std::countr_zero(marks) >> 3);
}

// The first `c` in [at, end), or null. Two words are looked at before memchr takes over.
inline const char* Find(const char* at, const char* end, char c) {
    if constexpr (kWordWise) {
        for (int word = 0; word < 2 && end - at >= 8; ++word, at += 8) {
            if (const std::uint64_t marks = Equal(Load(at), c)) {
                return Marked(at, marks);
            }
        }
    }
    return static_cast<const char*>(std::memchr(at, c, static_cast<std::size_t>(end - at)));
}

// Whether `text` holds `a` or `b`.
inline bool HoldsEither(std::string_view text, char a, char b) {
    const char* at = text.data();
    const char* end = at + text.size();
    if (kWordWise && text.size() >= 8) {
        for (; end - at >= 8; at += 8) {
            const std::uint64_t word = Load(at);
            if ((Equal(word, a) | Equal(word, b)) != 0) {
                return true;
            }
        }
        // The last word again, overlapping the ones looked at.
        const std::uint64_t last = Load(end - 8);
        return (Equal(last, a) | Equal(last, b)) != 0;
    }
    if (kWordWise && text.size() >= 4) {
        // The first four bytes and the last four, which overlap, as one word.
        std::uint32_t head;
        std::uint32_t tail;
        std::memcpy(&head, at, sizeof head);
        std::memcpy(&tail, end - 4, sizeof tail);
        const std::uint64_t word = head | std::uint64_t{tail} << 32;
        return (Equal(word, a) | Equal(word, b)) != 0;
    }
    for (; at != end; ++at) {
        if (*at == a || *at == b) {
            return true;
        }
    }
    return false;
}

// Where the leading run of bytes below 0x80 in [at, end) ends, to the nearest word: the bytes
// from there on still need looking at one by one.
inline const unsigned char* SkipAsciiWords(const unsigned char* at, const unsigned char* end) {
    if constexpr (kWordWise) {
        while (end - at >= 8 && (Load(at) & kHighs) == 0) {
            at += 8;
        }
    }
    return at;
}

} // namespace zr::cf::bytes
