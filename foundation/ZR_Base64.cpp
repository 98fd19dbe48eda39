#include "foundation/ZR_Base64.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kPad = '=';

// Every 12-bit value as its two characters, so a 3-byte block takes two lookups.
constexpr std::array<char, 2 * 4096> MakePairTable() {
    std::array<char, 2 * 4096> table{};
    for (int v = 0; v < 4096; ++v) {
        table[2 * v] = kAlphabet[v >> 6];
        table[2 * v + 1] = kAlphabet[v & 63];
    }
    return table;
}
constexpr auto kPairs = MakePairTable();

// A character outside the alphabet sets this bit in a decoded group, so one test per group
// finds it.
constexpr uint32_t kInvalid = 0x01000000;

// The value of each character moved to its place in a 24-bit group.
constexpr std::array<uint32_t, 256> MakeDecodeTable(int shift) {
    std::array<uint32_t, 256> table{};
    table.fill(kInvalid);
    for (uint32_t v = 0; v < 64; ++v) {
        table[static_cast<unsigned char>(kAlphabet[v])] = v << shift;
    }
    return table;
}
constexpr auto kDecode0 = MakeDecodeTable(18);
constexpr auto kDecode1 = MakeDecodeTable(12);
constexpr auto kDecode2 = MakeDecodeTable(6);
constexpr auto kDecode3 = MakeDecodeTable(0);

uint32_t DecodeGroup(const unsigned char* c) {
    return kDecode0[c[0]] | kDecode1[c[1]] | kDecode2[c[2]] | kDecode3[c[3]];
}

// Decodes the last group of 2 to 4 characters, or a full group that held a non-alphabet
// character. Returns the bytes written, or -1 when the group is malformed.
int DecodeTail(const unsigned char* c, size_t n, unsigned char* out) {
    if (n < 2 || (kDecode0[c[0]] | kDecode1[c[1]]) & kInvalid) {
        return -1;
    }
    uint32_t group = kDecode0[c[0]] | kDecode1[c[1]];
    out[0] = static_cast<unsigned char>(group >> 16);
    if (n == 2 || c[2] == kPad) {
        return 1;
    }
    if (kDecode2[c[2]] & kInvalid) {
        return -1;
    }
    group |= kDecode2[c[2]];
    out[1] = static_cast<unsigned char>(group >> 8);
    // A full group of alphabet characters never gets here, so c[3] is either padding or bad.
    return n == 3 || c[3] == kPad ? 2 : -1;
}

} // namespace

bool CZR_Base64::Encode(const unsigned char* data, int count) {
    if (!data || count < 0) {
        return false;
    }
    const size_t n = static_cast<size_t>(count);
    result.clear();
    result.resize((n + 2) / 3 * 4);
    unsigned char* out = result.data();
    size_t i = 0;
    for (; i + 3 <= n; i += 3, out += 4) {
        const uint32_t v = uint32_t{data[i]} << 16 | uint32_t{data[i + 1]} << 8 | data[i + 2];
        std::memcpy(out, &kPairs[2 * (v >> 12)], 2);
        std::memcpy(out + 2, &kPairs[2 * (v & 0xFFF)], 2);
    }
    if (i < n) {
        const uint32_t b0 = data[i];
        const uint32_t b1 = i + 1 < n ? data[i + 1] : 0;
        out[0] = kAlphabet[b0 >> 2];
        out[1] = kAlphabet[(b0 & 3) << 4 | b1 >> 4];
        out[2] = i + 1 < n ? kAlphabet[(b1 & 15) << 2] : kPad;
        out[3] = kPad;
    }
    return true;
}

bool CZR_Base64::Decode(const char* text, int length) {
    if (!text || length < 0) {
        return false;
    }
    const auto* in = reinterpret_cast<const unsigned char*>(text);
    const size_t n = static_cast<size_t>(length);
    result.clear();
    result.resize(n / 4 * 3 + 2);
    unsigned char* out = result.data();
    size_t i = 0;
    for (; i + 4 <= n; i += 4, out += 3) {
        const uint32_t group = DecodeGroup(in + i);
        if (group & kInvalid) {
            break;
        }
        out[0] = static_cast<unsigned char>(group >> 16);
        out[1] = static_cast<unsigned char>(group >> 8);
        out[2] = static_cast<unsigned char>(group);
    }
    if (i < n) {
        // Either padding ends the text here (later groups are ignored) or it is malformed.
        const size_t left = n - i < 4 ? n - i : 4;
        const int written = DecodeTail(in + i, left, out);
        if (written < 0) {
            result.clear();
            return false;
        }
        out += written;
    }
    result.resize(static_cast<size_t>(out - result.data()));
    return true;
}

bool CZR_Base64::GetText(char* buffer, int size) const {
    if (!buffer || size <= 0) {
        return false;
    }
    if (result.size() >= static_cast<size_t>(size)) {
        buffer[0] = '\0';
        return false;
    }
    std::memcpy(buffer, result.data(), result.size());
    buffer[result.size()] = '\0';
    return true;
}
