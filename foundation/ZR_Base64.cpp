#include "foundation/ZR_Base64.h"

#include "foundation/ZR_Files.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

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

using File = std::unique_ptr<FILE, int (*)(FILE*)>;

File OpenFile(const CZR_Path& path, const char* mode) {
    return File(ZR_FileOpen(path, mode), &std::fclose);
}

// Reads the whole file; false when it cannot be opened or read, or is too large for the codec.
bool ReadFile(const CZR_Path& path, std::vector<unsigned char>& bytes) {
    File file = OpenFile(path, "rb");
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0) {
        return false;
    }
    const long size = std::ftell(file.get());
    if (size < 0 || size > INT32_MAX || std::fseek(file.get(), 0, SEEK_SET) != 0) {
        return false;
    }
    try {
        bytes.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return std::fread(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
}

// Closes the output and tells whether all the input reached it: 0, or EOF on any failure.
int CloseOutput(const File& input, File output) {
    const bool failed = std::ferror(input.get()) != 0 || std::ferror(output.get()) != 0;
    const int closed = std::fclose(output.release());
    return failed || closed != 0 ? EOF : 0;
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

bool CZR_Base64::EncodeFile(const CZR_Path& path) {
    std::vector<unsigned char> bytes;
    return ReadFile(path, bytes) && Encode(bytes.data(), static_cast<int>(bytes.size()));
}

bool CZR_Base64::DecodeFile(const CZR_Path& path) {
    std::vector<unsigned char> text;
    return ReadFile(path, text) &&
           Decode(reinterpret_cast<const char*>(text.data()), static_cast<int>(text.size()));
}

int ZR_Base64EncodeFile(const CZR_Path& input, const CZR_Path& output, int lineLength) {
    File in = OpenFile(input, "rb");
    File out = in ? OpenFile(output, "wb") : File(nullptr, &std::fclose);
    if (!in || !out) {
        return -1;
    }
    const int groupsPerLine = lineLength / 4 > 0 ? lineLength / 4 : 1;
    int groups = 0;
    unsigned char block[3 * 4096];
    size_t have = 0;
    CZR_Base64 codec;
    while (true) {
        const size_t got = std::fread(block + have, 1, sizeof block - have, in.get());
        have += got;
        const bool end = got == 0;
        // Whole groups only, until the input ends.
        const size_t take = end ? have : have / 3 * 3;
        for (size_t i = 0; i < take; i += 3) {
            const int count = static_cast<int>(take - i < 3 ? take - i : 3);
            codec.Encode(block + i, count);
            std::fwrite(codec.result.data(), 1, 4, out.get());
            if (++groups == groupsPerLine) {
                std::fputs("\r\n", out.get());
                groups = 0;
            }
        }
        std::memmove(block, block + take, have - take);
        have -= take;
        if (end) {
            break;
        }
    }
    if (groups != 0) {
        std::fputs("\r\n", out.get());
    }
    return CloseOutput(in, std::move(out));
}

int ZR_Base64DecodeFile(const CZR_Path& input, const CZR_Path& output) {
    File in = OpenFile(input, "rb");
    File out = in ? OpenFile(output, "wb") : File(nullptr, &std::fclose);
    if (!in || !out) {
        return -1;
    }
    uint32_t group = 0;
    int values = 0;
    unsigned char chunk[16384];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, in.get())) > 0) {
        for (size_t i = 0; i < got; ++i) {
            const uint32_t value = kDecode3[chunk[i]];
            if (value & kInvalid) {
                continue;
            }
            group = group << 6 | value;
            if (++values == 4) {
                const unsigned char bytes[] = {static_cast<unsigned char>(group >> 16),
                                               static_cast<unsigned char>(group >> 8),
                                               static_cast<unsigned char>(group)};
                std::fwrite(bytes, 1, 3, out.get());
                group = 0;
                values = 0;
            }
        }
    }
    if (values > 1) {
        group <<= 6 * (4 - values);
        const unsigned char bytes[] = {static_cast<unsigned char>(group >> 16),
                                       static_cast<unsigned char>(group >> 8)};
        std::fwrite(bytes, 1, static_cast<size_t>(values - 1), out.get());
    }
    return CloseOutput(in, std::move(out));
}
