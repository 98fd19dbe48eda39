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

// The file functions work through blocks of this many bytes.
constexpr size_t kEncodeBlock = 3 * 64 * 1024;
constexpr size_t kDecodeBlock = 256 * 1024;

void EncodeGroup(const unsigned char* in, unsigned char* out) {
    const uint32_t v = uint32_t{in[0]} << 16 | uint32_t{in[1]} << 8 | in[2];
    std::memcpy(out, &kPairs[2 * (v >> 12)], 2);
    std::memcpy(out + 2, &kPairs[2 * (v & 0xFFF)], 2);
}

// The last one or two bytes as a padded group.
void EncodeTail(const unsigned char* in, size_t n, unsigned char* out) {
    const uint32_t b0 = in[0];
    const uint32_t b1 = n > 1 ? in[1] : 0;
    out[0] = kAlphabet[b0 >> 2];
    out[1] = kAlphabet[(b0 & 3) << 4 | b1 >> 4];
    out[2] = n > 1 ? kAlphabet[(b1 & 15) << 2] : kPad;
    out[3] = kPad;
}

void StoreGroup(uint32_t group, unsigned char* out) {
    out[0] = static_cast<unsigned char>(group >> 16);
    out[1] = static_cast<unsigned char>(group >> 8);
    out[2] = static_cast<unsigned char>(group);
}

// Encodes blocks of input into lines of a fixed number of groups, each ended by CR LF; the line
// in progress carries over from block to block.
class LineEncoder {
public:
    explicit LineEncoder(size_t groupsPerLine) : groupsPerLine_(groupsPerLine) {}

    // The most text `groups` groups can give, line ends included.
    size_t MaxTextFor(size_t groups) const {
        return groups * 4 + (groups / groupsPerLine_ + 2) * 2;
    }

    // Encodes `count` bytes (a multiple of 3 unless `last`) into `out`; returns the bytes
    // written. The last block also ends the line in progress.
    size_t Encode(const unsigned char* in, size_t count, bool last, unsigned char* out) {
        unsigned char* end = out;
        size_t i = 0;
        for (; i + 3 <= count; i += 3) {
            EncodeGroup(in + i, end);
            end = AfterGroup(end + 4);
        }
        if (i < count) {
            EncodeTail(in + i, count - i, end);
            end = AfterGroup(end + 4);
        }
        if (last && onLine_ != 0) {
            end = EndLine(end);
        }
        return static_cast<size_t>(end - out);
    }

private:
    unsigned char* AfterGroup(unsigned char* end) {
        return ++onLine_ == groupsPerLine_ ? EndLine(end) : end;
    }
    unsigned char* EndLine(unsigned char* end) {
        end[0] = '\r';
        end[1] = '\n';
        onLine_ = 0;
        return end + 2;
    }

    size_t groupsPerLine_;
    size_t onLine_ = 0;
};

// Copies the alphabet characters of `in` to `out`, dropping every other byte; returns how many.
size_t KeepAlphabet(const unsigned char* in, size_t count, unsigned char* out) {
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i) {
        out[kept] = in[i];
        kept += (kDecode3[in[i]] & kInvalid) == 0;
    }
    return kept;
}

// An empty file has no bytes but still codes to an empty result, so the codec gets a pointer.
const unsigned char* BytesOf(const std::vector<unsigned char>& bytes) {
    static constexpr unsigned char kNothing = 0;
    return bytes.empty() ? &kNothing : bytes.data();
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
        EncodeGroup(data + i, out);
    }
    if (i < n) {
        EncodeTail(data + i, n - i, out);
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
        StoreGroup(group, out);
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
    return ReadFile(path, bytes) && Encode(BytesOf(bytes), static_cast<int>(bytes.size()));
}

bool CZR_Base64::DecodeFile(const CZR_Path& path) {
    std::vector<unsigned char> text;
    return ReadFile(path, text) &&
           Decode(reinterpret_cast<const char*>(BytesOf(text)), static_cast<int>(text.size()));
}

int ZR_Base64EncodeFile(const CZR_Path& input, const CZR_Path& output, int lineLength) {
    File in = OpenFile(input, "rb");
    File out = in ? OpenFile(output, "wb") : File(nullptr, &std::fclose);
    if (!in || !out) {
        return -1;
    }
    LineEncoder encoder(lineLength / 4 > 0 ? static_cast<size_t>(lineLength / 4) : 1);
    std::vector<unsigned char> block(kEncodeBlock);
    std::vector<unsigned char> text(encoder.MaxTextFor(kEncodeBlock / 3));
    size_t have = 0;
    bool ok = true;
    while (ok) {
        have += std::fread(block.data() + have, 1, block.size() - have, in.get());
        const bool end = have < block.size();
        // Whole groups only, until the input ends.
        const size_t take = end ? have : have / 3 * 3;
        const size_t written = encoder.Encode(block.data(), take, end, text.data());
        ok = std::fwrite(text.data(), 1, written, out.get()) == written;
        std::memmove(block.data(), block.data() + take, have - take);
        have -= take;
        if (end) {
            break;
        }
    }
    return CloseOutput(in, std::move(out));
}

int ZR_Base64DecodeFile(const CZR_Path& input, const CZR_Path& output) {
    File in = OpenFile(input, "rb");
    File out = in ? OpenFile(output, "wb") : File(nullptr, &std::fclose);
    if (!in || !out) {
        return -1;
    }
    // The alphabet characters of each block gathered behind those left over from the last one.
    std::vector<unsigned char> block(kDecodeBlock);
    std::vector<unsigned char> kept(kDecodeBlock + 3);
    std::vector<unsigned char> bytes(kDecodeBlock / 4 * 3 + 3);
    size_t left = 0;
    size_t got = 0;
    bool ok = true;
    while (ok && (got = std::fread(block.data(), 1, block.size(), in.get())) > 0) {
        const size_t count = left + KeepAlphabet(block.data(), got, kept.data() + left);
        const size_t whole = count / 4 * 4;
        unsigned char* end = bytes.data();
        for (size_t i = 0; i < whole; i += 4, end += 3) {
            StoreGroup(DecodeGroup(kept.data() + i), end);
        }
        const auto written = static_cast<size_t>(end - bytes.data());
        ok = std::fwrite(bytes.data(), 1, written, out.get()) == written;
        left = count - whole;
        std::memmove(kept.data(), kept.data() + whole, left);
    }
    if (ok && left > 1) {
        // A last group of two or three characters; the missing ones count as 0.
        std::memset(kept.data() + left, 'A', 4 - left);
        StoreGroup(DecodeGroup(kept.data()), bytes.data());
        std::fwrite(bytes.data(), 1, left - 1, out.get());
    }
    return CloseOutput(in, std::move(out));
}
