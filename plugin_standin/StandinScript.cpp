/*
 * Reads a movie's header, expands its zlib body when the signature says it is compressed, then
 * walks the tags to collect the background colour and the Metadata text. A separate path turns
 * that text into a Script. Bytes is the one cursor that both the header and the tag walk read
 * through. Its failed flag lets a caller read several fields and check once afterwards. ReadMovie
 * hands the cursor to ReadTags, and ParseScript splits each line with SplitWords, which passes
 * quoted words through Unescape. Base64Encode stands apart from the rest.
 */
#include "plugin_standin/StandinScript.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace standin {
namespace {

// Reads little-endian values and bits; running out sets `failed` and yields zeros.
class Bytes {
public:
    explicit Bytes(std::string_view data) : data_(data) {}
    bool failed() const { return failed_; }
    // Once failed, this reports zero even if pos_ is short of the end, so loops guarded by left()
    // stop after the first short read.
    size_t left() const { return failed_ ? 0 : data_.size() - pos_; }
    uint32_t u8() {
        // Any whole-byte read resets the bit reader, so bits() called after u8 or u16 starts on a
        // fresh byte.
        bitCount_ = 0;
        if (pos_ >= data_.size()) {
            failed_ = true;
            return 0;
        }
        return uint8_t(data_[pos_++]);
    }
    uint32_t u16() { return u8() | (u8() << 8); }
    uint32_t u32() { return u16() | (u16() << 16); }
    // Bits come most significant first: bits(5) on a byte 01011xxx yields 11 and leaves three bits
    // of that byte for the next call.
    uint32_t bits(int count) {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i) {
            if (bitCount_ == 0) {
                bitByte_ = u8();
                bitCount_ = 8;
            }
            --bitCount_;
            value = (value << 1) | ((bitByte_ >> bitCount_) & 1);
        }
        return value;
    }
    int32_t signedBits(int count) {
        uint32_t value = bits(count);
        // Sign extension: for count 5 and value 11110 (30), bit 4 is set, so the upper bits fill
        // and the result is -2; count 0 yields 0.
        if (count > 0 && count < 32 && (value >> (count - 1)) & 1)
            value |= ~0u << count;
        return int32_t(value);
    }
    std::string_view take(size_t count) {
        // A short take marks failure and returns an empty view, so a tag whose length runs past
        // the end stops the tag walk.
        if (count > left()) {
            failed_ = true;
            return {};
        }
        std::string_view out = data_.substr(pos_, count);
        pos_ += count;
        return out;
    }

private:
    std::string_view data_;
    size_t pos_ = 0;
    uint32_t bitByte_ = 0;
    int bitCount_ = 0;
    bool failed_ = false;
};

// Expands up to `limit` bytes; the output grows with what the input yields, so a claimed
// length far beyond the data costs nothing.
bool Inflate(std::string_view in, size_t limit, std::string& out) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    // zlib's input counter is 32 bits, so input beyond UINT32_MAX bytes is never offered.
    z.avail_in = uInt(std::min<size_t>(in.size(), UINT32_MAX));
    int rc = Z_OK;
    while (rc == Z_OK && out.size() < limit) {
        const size_t before = out.size();
        // Output grows by at most 64 KiB per round: a limit of 200000 takes rounds of 65536,
        // 65536, 65536, then 3392.
        const size_t step = std::min<size_t>(limit - before, 64 * 1024);
        out.resize(before + step);
        z.next_out = reinterpret_cast<Bytef*>(out.data() + before);
        z.avail_out = uInt(step);
        rc = inflate(&z, Z_NO_FLUSH);
        // Trims this round's unused tail, so out holds only inflated bytes between rounds.
        out.resize(before + step - z.avail_out);
        // A buffer error with no input left means the stream was cut short; stop and keep what
        // came out.
        if (rc == Z_BUF_ERROR && z.avail_in == 0)
            break;
    }
    inflateEnd(&z);
    // A truncated stream, or stopping at the limit while still Z_OK, counts as success, so the
    // caller parses whatever prefix was expanded.
    return rc == Z_OK || rc == Z_STREAM_END || rc == Z_BUF_ERROR;
}

// Each tag starts with a 16-bit word, code in the upper 10 bits and length in the lower 6; length
// 63 means a 32-bit length follows. Head 0x0243 gives code 9, length 3.
void ReadTags(Bytes& in, MovieInfo& info) {
    while (in.left() >= 2) {
        uint32_t head = in.u16();
        uint32_t code = head >> 6;
        uint32_t length = head & 0x3F;
        if (length == 0x3F)
            length = in.u32();
        std::string_view body = in.take(length);
        // Code 0 ends the tags; a failed read also stops, and fields already found stay set.
        if (in.failed() || code == 0)
            return;
        // The body holds red, green, blue with alpha forced opaque: bytes 12 34 56 give
        // 0xFF123456.
        if (code == 9 && body.size() >= 3)
            info.background = 0xFF000000u | uint32_t(uint8_t(body[0])) << 16 |
                              uint32_t(uint8_t(body[1])) << 8 | uint8_t(body[2]);
        // The text stops at the first NUL, or takes the whole body when there is none; a later
        // Metadata tag replaces an earlier one.
        if (code == 77)
            info.metadata = std::string(body.substr(0, body.find('\0')));
    }
}

std::string Unescape(std::string_view word) {
    std::string out;
    for (size_t i = 0; i < word.size(); ++i) {
        char c = word[i];
        if (c != '\\' || i + 1 == word.size()) {
            out += c;
            continue;
        }
        char e = word[++i];
        if (e == 'n')
            out += '\n';
        else if (e == 'r')
            out += '\r';
        else if (e == 't')
            out += '\t';
        else if (e == 'x' && i + 2 < word.size() && std::isxdigit(uint8_t(word[i + 1])) &&
                 std::isxdigit(uint8_t(word[i + 2]))) {
            // "\x41" becomes the single byte 0x41, and i moves past both digits.
            out += char(std::strtol(std::string(word.substr(i + 1, 2)).c_str(), nullptr, 16));
            i += 2;
        } else
            out += e;
    }
    return out;
}

} // namespace

// The header is a 3-byte signature, a version byte and a little-endian 32-bit total length; a bad
// signature or short header returns with ok false.
MovieInfo ReadMovie(std::string_view bytes) {
    MovieInfo info;
    Bytes head(bytes);
    std::string_view signature = head.take(3);
    if (signature != "FWS" && signature != "CWS")
        return info;
    info.compressed = signature == "CWS";
    info.version = uint8_t(head.u8());
    info.declaredLength = head.u32();
    if (head.failed())
        return info;
    std::string expanded;
    // The body follows the 8 header bytes; for the compressed form, only this part is zlib data.
    std::string_view body = bytes.substr(8);
    if (info.compressed) {
        // The declared length counts the 8 header bytes: 1000 allows 992 expanded bytes, further
        // capped by kMaxExpanded.
        size_t limit =
            std::min<size_t>(info.declaredLength > 8 ? info.declaredLength - 8 : 0, kMaxExpanded);
        if (!Inflate(body, limit, expanded))
            return info;
        body = expanded;
    }
    Bytes in(body);
    // The frame rectangle is bit-packed: a 5-bit field width, then four signed fields of that
    // width. The u16 reads after it start on the next byte.
    int nbits = int(in.bits(5));
    int32_t xmin = in.signedBits(nbits), xmax = in.signedBits(nbits);
    int32_t ymin = in.signedBits(nbits), ymax = in.signedBits(nbits);
    in.u16(); // frame rate
    in.u16(); // frame count
    if (in.failed())
        return info;
    // Coordinates are in twentieths of a pixel, the unit the movie writer multiplies by. The int64
    // keeps the difference from overflowing: xmin 0 and xmax 11000 give 550.
    info.widthPixels = int32_t((int64_t(xmax) - xmin) / 20);
    info.heightPixels = int32_t((int64_t(ymax) - ymin) / 20);
    // ok is set before the tags, so a malformed tag stream still leaves the header fields valid.
    info.ok = true;
    ReadTags(in, info);
    return info;
}

// Blanks are space and tab only. An unquoted word ends at a blank, so a quote inside it stays
// literal. Inside quotes a backslash skips the next character, so \" does not close the word; an
// unclosed quote runs to the end of the line.
std::vector<std::string> SplitWords(std::string_view line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        size_t start = i;
        if (line[i] != '"') {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t')
                ++i;
            words.emplace_back(line.substr(start, i - start));
            continue;
        }
        ++i;
        while (i < line.size() && line[i] != '"')
            i += line[i] == '\\' ? 2 : 1;
        // Skipping two after a final backslash can put i past the end, hence the clamp.
        size_t end = std::min(i, line.size());
        words.push_back(Unescape(line.substr(start + 1, end - start - 1)));
        // Steps over the closing quote; "a"b yields the words a and b.
        ++i;
    }
    return words;
}

// Only the first line counts, and a CR before its LF is dropped; empty metadata is not a script.
bool IsScript(std::string_view metadata) {
    std::string_view first = metadata.substr(0, metadata.find('\n'));
    if (!first.empty() && first.back() == '\r')
        first.remove_suffix(1);
    return first == "#standin";
}

// Lines before the first "on" set configuration. After that, every non-comment line is an action
// of the current block, so configuration words there are kept as actions. A repeated key appends
// to its existing block.
Script ParseScript(std::string_view text) {
    Script script;
    std::vector<Action>* block = nullptr;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        std::vector<std::string> words = SplitWords(line);
        if (words.empty() || words[0][0] == '#')
            continue;
        if (words[0] == "on" && words.size() >= 2) {
            std::string key = words[1];
            if (words.size() >= 3)
                key += " " + words[2];
            // The pointer stays valid while later keys are added, since std::map never moves its
            // elements.
            block = &script.blocks[key];
            continue;
        }
        if (block) {
            block->push_back({words[0], {words.begin() + 1, words.end()}});
            continue;
        }
        const std::string& verb = words[0];
        // A missing argument reads as empty; strtol with base 0 takes decimal, 0x hex or leading-0
        // octal, and unparsable text gives 0.
        const char* arg = words.size() > 1 ? words[1].c_str() : "";
        if (verb == "refuse" && words.size() > 1 && words[1] == "new")
            script.refuseNew = true;
        else if (verb == "refuse" && words.size() > 1 && words[1] == "stream")
            script.refuseStream = true;
        else if (verb == "noobject")
            script.noObject = true;
        else if (verb == "stype")
            script.stype = int(std::strtol(arg, nullptr, 0));
        else if (verb == "writeready")
            script.writeReady = int32_t(std::strtol(arg, nullptr, 0));
    }
    return script;
}

std::string Base64Encode(std::string_view bytes) {
    static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Each full three bytes become four characters, e.g. "Man" gives "TWFu".
    for (; i + 2 < bytes.size(); i += 3) {
        uint32_t v = uint8_t(bytes[i]) << 16 | uint8_t(bytes[i + 1]) << 8 | uint8_t(bytes[i + 2]);
        out += {table[v >> 18], table[(v >> 12) & 63], table[(v >> 6) & 63], table[v & 63]};
    }
    // One leftover byte gives two characters and "=="; two leftover bytes give three characters
    // and "=".
    if (i + 1 == bytes.size()) {
        uint32_t v = uint8_t(bytes[i]) << 16;
        out += {table[v >> 18], table[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == bytes.size()) {
        uint32_t v = uint8_t(bytes[i]) << 16 | uint8_t(bytes[i + 1]) << 8;
        out += {table[v >> 18], table[(v >> 12) & 63], table[(v >> 6) & 63], '='};
    }
    return out;
}

} // namespace standin
