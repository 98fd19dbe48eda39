/*
 * Converts between encoded bytes and UTF-16 units for the Unicode forms, ASCII and three 8-bit
 * encodings. infoFor maps each encoding number to a form and byte order. decodeText dispatches on
 * that form to utf8ToUtf16, decodeUnicode or a per-byte loop. encodeText writes an optional
 * byte-order mark and then calls encodeCharacter once per character. The 8-bit encodings use byte
 * tables that byteTable builds from iconv once and shares with every later caller.
 */
#include "platform/cf/TextEncoding.h"

#include <array>
#include <cerrno>
#include <iconv.h>
#include <mutex>
#include <unordered_map>

namespace {

// Lies above every code point, so it can mark a malformed sequence or an unpaired surrogate
// without colliding with a real character.
constexpr char32_t kNoChar = 0xFFFFFFFF;
constexpr char16_t kUnmapped = 0xFFFF;

bool isHighSurrogate(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool isLowSurrogate(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

// One 8-bit encoding as a table built once from iconv: byte -> unit and back.
struct ByteTable {
    // Indexed by byte value; a byte that iconv cannot turn into exactly one unit keeps kUnmapped.
    std::array<char16_t, 256> toUnit{};
    // If two bytes map to one unit, emplace keeps the first, which is the lower byte.
    std::unordered_map<char16_t, unsigned char> fromUnit;
    // Set only when iconv_open succeeded; an invalid table makes byteTable return nullptr for that
    // encoding.
    bool valid = false;
};

ByteTable buildTable(const char* iconvName) {
    ByteTable table;
    table.toUnit.fill(kUnmapped);
    iconv_t cd = iconv_open("UTF-16LE", iconvName);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return table;
    }
    for (int b = 0; b < 256; ++b) {
        char in = static_cast<char>(b);
        unsigned char outBytes[8] = {};
        char* inPtr = &in;
        size_t inLeft = 1;
        char* outPtr = reinterpret_cast<char*>(outBytes);
        size_t outLeft = sizeof(outBytes);
        // Resets the converter's shift state so that an earlier byte cannot affect this one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // Keeps only conversions that yield exactly two bytes, one UTF-16LE unit; a failure or a
        // surrogate pair leaves the byte unmapped.
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) ||
            sizeof(outBytes) - outLeft != 2) {
            continue;
        }
        // Little-endian order: output bytes AC 20 give the unit 0x20AC.
        char16_t unit = static_cast<char16_t>(outBytes[0] | (outBytes[1] << 8));
        table.toUnit[b] = unit;
        table.fromUnit.emplace(unit, static_cast<unsigned char>(b));
    }
    iconv_close(cd);
    table.valid = true;
    return table;
}

const ByteTable* byteTable(CFStringEncoding encoding) {
    static std::once_flag once;
    static ByteTable macRoman, latin1, windowsLatin1;
    // call_once builds all three tables together, even when only one is asked for; later calls
    // read them without locking.
    std::call_once(once, [] {
        macRoman = buildTable("MACINTOSH");
        latin1 = buildTable("ISO-8859-1");
        windowsLatin1 = buildTable("CP1252");
    });
    const ByteTable* table = nullptr;
    switch (encoding) {
    case kCFStringEncodingMacRoman:
        table = &macRoman;
        break;
    case kCFStringEncodingISOLatin1:
        table = &latin1;
        break;
    case kCFStringEncodingWindowsLatin1:
        table = &windowsLatin1;
        break;
    default:
        return nullptr;
    }
    return table->valid ? table : nullptr;
}

enum class Form { Utf8, Utf16, Utf32, Ascii, Bytes, None };

struct EncodingInfo {
    Form form = Form::None;
    bool bigEndian = false;
    bool fixedOrder = false; // BE/LE forms never read or write a byte-order mark
};

// kCFStringEncodingUTF16 equals kCFStringEncodingUnicode, so both take this path. The plain UTF-16
// and UTF-32 forms default to little-endian unless a byte-order mark says otherwise.
EncodingInfo infoFor(CFStringEncoding encoding) {
    switch (encoding) {
    case kCFStringEncodingUTF8:
        return {Form::Utf8, false, false};
    case kCFStringEncodingUTF16:
        return {Form::Utf16, false, false};
    case kCFStringEncodingUTF16BE:
        return {Form::Utf16, true, true};
    case kCFStringEncodingUTF16LE:
        return {Form::Utf16, false, true};
    case kCFStringEncodingUTF32:
        return {Form::Utf32, false, false};
    case kCFStringEncodingUTF32BE:
        return {Form::Utf32, true, true};
    case kCFStringEncodingUTF32LE:
        return {Form::Utf32, false, true};
    case kCFStringEncodingASCII:
        return {Form::Ascii, false, false};
    default:
        // Any other encoding counts as available only if its iconv table was built.
        return {byteTable(encoding) ? Form::Bytes : Form::None, false, false};
    }
}

// Expects a scalar value. For example, U+1F600 becomes 0xF600 after subtracting 0x10000, which
// gives the high unit 0xD800+0x3D=0xD83D and the low unit 0xDC00+0x200=0xDE00.
void appendUtf16(char32_t c, std::u16string& out) {
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
        return;
    }
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
}

bool isScalar(char32_t c) {
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// Decodes one UTF-8 sequence at `i`; returns kNoChar on any malformed input.
char32_t nextUtf8(std::string_view s, size_t& i) {
    // The lead byte sets how many continuation bytes follow and the smallest value that length may
    // encode. Lead bytes 0xF8 and above, and stray continuation bytes, fail.
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    size_t extra;
    char32_t c;
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1, c = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2, c = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3, c = b0 & 0x07, min = 0x10000;
    } else {
        return kNoChar;
    }
    // The continuation bytes must all lie inside the input. For example, a two-byte lead in the
    // last position leaves size-i equal to 1, which is not greater than extra, so it fails.
    if (s.size() - i <= extra) {
        return kNoChar;
    }
    for (size_t k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            return kNoChar;
        }
        c = (c << 6) | (b & 0x3F);
    }
    // `min` rejects overlong forms: C0 80 decodes to 0, which is below 0x80. isScalar rejects
    // encoded surrogates and values above 0x10FFFF. `i` advances only on success.
    if (c < min || !isScalar(c)) {
        return kNoChar;
    }
    i += extra + 1;
    return c;
}

void appendUtf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Reads `width` bytes as one number. For example, FF FE read big-endian is 0xFFFE and read
// little-endian is 0xFEFF, which is how decodeUnicode tells a mark's byte order.
uint32_t readUnit(std::string_view s, size_t at, size_t width, bool bigEndian) {
    uint32_t v = 0;
    for (size_t k = 0; k < width; ++k) {
        const auto b = static_cast<unsigned char>(s[at + (bigEndian ? k : width - 1 - k)]);
        v = (v << 8) | b;
    }
    return v;
}

void writeUnit(uint32_t v, size_t width, bool bigEndian, std::string& out) {
    for (size_t k = 0; k < width; ++k) {
        const size_t shift = 8 * (bigEndian ? width - 1 - k : k);
        out.push_back(static_cast<char>((v >> shift) & 0xFF));
    }
}

bool decodeUnicode(std::string_view bytes, const EncodingInfo& info, bool external,
                   std::u16string& out) {
    const size_t width = info.form == Form::Utf16 ? 2 : 4;
    // A trailing partial unit fails the whole input.
    if (bytes.size() % width != 0) {
        return false;
    }
    bool bigEndian = info.bigEndian;
    size_t pos = 0;
    // A mark is looked for only in external text of a form without a fixed order. Big-endian is
    // tried first. The bytes FF FE 00 00 read big-endian give 0xFFFE0000, so they still match only
    // as little-endian.
    if (external && !info.fixedOrder && bytes.size() >= width) {
        if (readUnit(bytes, 0, width, true) == 0xFEFF) {
            bigEndian = true, pos = width;
        } else if (readUnit(bytes, 0, width, false) == 0xFEFF) {
            bigEndian = false, pos = width;
        }
    }
    for (; pos < bytes.size(); pos += width) {
        const uint32_t v = readUnit(bytes, pos, width, bigEndian);
        if (width == 2) {
            // UTF-16 units are copied unchecked; their pairing is checked once every unit is in.
            out.push_back(static_cast<char16_t>(v));
            continue;
        }
        // Each UTF-32 value must be a scalar, so a surrogate or a value above 0x10FFFF fails.
        if (!isScalar(v)) {
            return false;
        }
        appendUtf16(v, out);
    }
    // UTF-16 input must pair its surrogates.
    if (width == 2) {
        for (size_t k = 0; k < out.size(); ++k) {
            if (isHighSurrogate(out[k]) && k + 1 < out.size() && isLowSurrogate(out[k + 1])) {
                ++k;
            } else if (isHighSurrogate(out[k]) || isLowSurrogate(out[k])) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

TextEncoding CreateTextEncoding(TextEncoding base, uint32_t variant, uint32_t format) {
    // Base in bits 0–15, variant in 16–21, format in 26–31. For example, base 0x100 with format 7
    // gives 0x1C000100, which is kCFStringEncodingUTF32LE.
    return (base & 0xFFFF) | ((variant & 0x3F) << 16) | ((format & 0x3F) << 26);
}

bool CFStringIsEncodingAvailable(CFStringEncoding encoding) {
    // For an 8-bit encoding, this call builds the iconv tables on first use.
    return infoFor(encoding).form != Form::None;
}

namespace zr::cf {

bool utf8ToUtf16(std::string_view bytes, std::u16string& out) {
    out.clear();
    // A sequence of n bytes never yields more than n units, so the output needs at most one unit
    // per input byte.
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        const char32_t c = nextUtf8(bytes, i);
        if (c == kNoChar) {
            return false;
        }
        appendUtf16(c, out);
    }
    return true;
}

bool utf16ToUtf8(std::u16string_view units, std::string& out) {
    out.clear();
    // There is no loss byte, so an unpaired surrogate fails the conversion; UTF-8 output never
    // gets a mark.
    return encodeText(units, kCFStringEncodingUTF8, 0, false, out);
}

bool decodeText(std::string_view bytes, CFStringEncoding encoding, bool external,
                std::u16string& out) {
    out.clear();
    const EncodingInfo info = infoFor(encoding);
    switch (info.form) {
    case Form::Utf8:
        // The UTF-8 mark is dropped only for external text; otherwise it decodes as U+FEFF.
        if (external && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
            bytes.remove_prefix(3);
        }
        return utf8ToUtf16(bytes, out);
    case Form::Utf16:
    case Form::Utf32:
        return decodeUnicode(bytes, info, external, out);
    case Form::Ascii:
        for (char b : bytes) {
            if (static_cast<unsigned char>(b) > 0x7F) {
                return false;
            }
            out.push_back(static_cast<char16_t>(b));
        }
        return true;
    case Form::Bytes: {
        // Never null here, because infoFor returns Form::Bytes only when byteTable found a valid
        // table.
        const ByteTable* table = byteTable(encoding);
        for (char b : bytes) {
            const char16_t unit = table->toUnit[static_cast<unsigned char>(b)];
            if (unit == kUnmapped) {
                return false;
            }
            out.push_back(unit);
        }
        return true;
    }
    case Form::None:
        break;
    }
    return false;
}

size_t encodeCharacter(std::u16string_view units, size_t index, CFStringEncoding encoding,
                       char lossByte, std::string& out) {
    const EncodingInfo info = infoFor(encoding);
    if (index >= units.size() || info.form == Form::None) {
        return 0;
    }
    const char16_t u = units[index];
    size_t used = 1;
    char32_t c = u;
    // A high surrogate followed by a low one is combined into a single character that uses two
    // units.
    if (isHighSurrogate(u) && index + 1 < units.size() && isLowSurrogate(units[index + 1])) {
        c = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(units[index + 1]) - 0xDC00);
        used = 2;
    } else if (isHighSurrogate(u) || isLowSurrogate(u)) {
        // An unpaired surrogate becomes kNoChar, which every form treats as lost: it is above 0x7F
        // for ASCII and above 0xFFFF for the byte tables.
        c = kNoChar;
    }
    // A zero lossByte makes the call fail by returning 0. Otherwise one loss byte stands for the
    // whole character, even a two-unit pair.
    const auto lost = [&]() -> size_t {
        if (lossByte == 0) {
            return 0;
        }
        out.push_back(lossByte);
        return used;
    };
    switch (info.form) {
    case Form::Utf8:
        if (c == kNoChar) {
            return lost();
        }
        appendUtf8(c, out);
        return used;
    case Form::Utf16:
        if (c == kNoChar) {
            return lost();
        }
        // Writes the original units in the target byte order, so a pair stays a pair.
        for (size_t k = 0; k < used; ++k) {
            writeUnit(units[index + k], 2, info.bigEndian, out);
        }
        return used;
    case Form::Utf32:
        if (c == kNoChar) {
            return lost();
        }
        writeUnit(c, 4, info.bigEndian, out);
        return used;
    case Form::Ascii:
        if (c > 0x7F) {
            return lost();
        }
        out.push_back(static_cast<char>(c));
        return used;
    case Form::Bytes: {
        const ByteTable* table = byteTable(encoding);
        // Characters beyond the Basic Multilingual Plane never appear in the 8-bit tables.
        const auto it = c > 0xFFFF ? table->fromUnit.end() : table->fromUnit.find(char16_t(c));
        if (it == table->fromUnit.end()) {
            return lost();
        }
        out.push_back(static_cast<char>(it->second));
        return used;
    }
    case Form::None:
        break;
    }
    return 0;
}

bool encodeText(std::u16string_view units, CFStringEncoding encoding, char lossByte, bool external,
                std::string& out) {
    out.clear();
    const EncodingInfo info = infoFor(encoding);
    if (info.form == Form::None) {
        return false;
    }
    // Only UTF-16 and UTF-32 of unfixed order get a mark, in info.bigEndian order, which is
    // little-endian for both.
    if (external && !info.fixedOrder) {
        if (info.form == Form::Utf16 || info.form == Form::Utf32) {
            writeUnit(0xFEFF, info.form == Form::Utf16 ? 2 : 4, info.bigEndian, out);
        }
    }
    for (size_t i = 0; i < units.size();) {
        const size_t used = encodeCharacter(units, i, encoding, lossByte, out);
        // Since `i` is in range, 0 means an unencodable character with no loss byte; the partial
        // output is discarded.
        if (used == 0) {
            out.clear();
            return false;
        }
        i += used;
    }
    return true;
}

} // namespace zr::cf
