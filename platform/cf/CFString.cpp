/*
 * Implements the CF string functions over String objects that hold UTF-16 units, converting to and
 * from other encodings through decodeText, encodeText and encodeCharacter. Each Create function
 * returns a new object with one reference for the caller, except CFStringCreateCopy, which retains
 * the same immutable object. constantString interns one immortal object per literal text. A null
 * string reads as empty through unitsOf, so length and comparison accept it, while the create and
 * write functions reject it. validRange checks every range before a substring is taken.
 */
#include "platform/cf/CFString.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace zr::cf {

CFStringRef createString(std::u16string units) {
    return new String(std::move(units));
}

std::u16string_view unitsOf(CFStringRef s) {
    return s ? std::u16string_view(s->units()) : u"";
}

bool toUtf8(CFStringRef s, std::string& out) {
    return utf16ToUtf8(unitsOf(s), out);
}

CFStringRef createFromUtf8(std::string_view utf8) {
    std::u16string units;
    if (!utf8ToUtf16(utf8, units)) {
        return nullptr;
    }
    return createString(std::move(units));
}

// Keyed by the UTF-8 text, so repeated CFSTR uses with the same text return the same pointer for
// the life of the process.
CFStringRef constantString(const char* utf8) {
    static std::mutex mutex;
    // Never destroyed: constants stay valid during static destruction.
    static auto& table = *new std::unordered_map<std::string, String*>;
    std::lock_guard lock(mutex);
    auto& slot = table[utf8];
    if (!slot) {
        std::u16string units;
        utf8ToUtf16(utf8, units);
        slot = new String(std::move(units));
        // Immortal, so a CFRelease by any caller never frees the shared constant.
        slot->makeImmortal();
    }
    return slot;
}

} // namespace zr::cf

using zr::cf::createString;
using zr::cf::unitsOf;

namespace {

// The location may equal the length when the range length is 0. The subtraction avoids overflow in
// location + length. For a length of 5, {5,0} and {2,3} pass, and {2,4} fails.
bool validRange(CFStringRef s, CFRange range) {
    const auto length = static_cast<CFIndex>(unitsOf(s).size());
    return range.location >= 0 && range.length >= 0 && range.location <= length &&
           range.length <= length - range.location;
}

// Lowercases only ASCII A–Z and the Latin-1 capitals U+00C0–U+00DE, skipping U+00D7, the
// multiplication sign. For example, U+00C0 becomes U+00E0; letters outside these ranges stay
// case-sensitive.
char16_t foldCase(char16_t u) {
    if ((u >= u'A' && u <= u'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7)) {
        return static_cast<char16_t>(u + 0x20);
    }
    return u;
}

} // namespace

CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* text, CFStringEncoding encoding) {
    if (!text) {
        return nullptr;
    }
    std::u16string units;
    if (!zr::cf::decodeText(text, encoding, false, units)) {
        return nullptr;
    }
    return createString(std::move(units));
}

CFStringRef CFStringCreateWithBytes(CFAllocatorRef, const uint8_t* bytes, CFIndex count,
                                    CFStringEncoding encoding, bool isExternalRepresentation) {
    // A null pointer is allowed only with a count of 0, which gives an empty string.
    if (count < 0 || (!bytes && count > 0)) {
        return nullptr;
    }
    std::u16string units;
    const std::string_view view(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
    if (!zr::cf::decodeText(view, encoding, isExternalRepresentation, units)) {
        return nullptr;
    }
    return createString(std::move(units));
}

CFStringRef CFStringCreateWithCharacters(CFAllocatorRef, const UniChar* chars, CFIndex count) {
    if (count < 0 || (!chars && count > 0)) {
        return nullptr;
    }
    return createString(
        std::u16string(reinterpret_cast<const char16_t*>(chars), static_cast<size_t>(count)));
}

CFStringRef CFStringCreateWithPascalString(CFAllocatorRef alloc, ConstStr255Param text,
                                           CFStringEncoding encoding) {
    if (!text) {
        return nullptr;
    }
    // text[0] is the length byte, and the characters follow it.
    return CFStringCreateWithBytes(alloc, text + 1, text[0], encoding, false);
}

CFStringRef CFStringCreateCopy(CFAllocatorRef, CFStringRef s) {
    // Because strings are immutable, a copy is the same object with one more reference.
    return s ? static_cast<CFStringRef>(CFRetain(s)) : nullptr;
}

CFStringRef CFStringCreateWithSubstring(CFAllocatorRef, CFStringRef s, CFRange range) {
    if (!s || !validRange(s, range)) {
        return nullptr;
    }
    return createString(std::u16string(
        unitsOf(s).substr(static_cast<size_t>(range.location), static_cast<size_t>(range.length))));
}

CFStringRef CFStringCreateWithFormat(CFAllocatorRef, const void*, CFStringRef format, ...) {
    std::string utf8Format;
    if (!format || !zr::cf::toUtf8(format, utf8Format)) {
        return nullptr;
    }
    // vsnprintf returns the full length it needs. When 256 bytes are too few, the buffer grows to
    // n + 1 and formatting runs again with a fresh va_list, because a used one cannot be replayed.
    // A 300-byte result grows the buffer to 301 and fits on the second pass.
    std::vector<char> buffer(256);
    for (;;) {
        va_list args;
        va_start(args, format);
        const int n = std::vsnprintf(buffer.data(), buffer.size(), utf8Format.c_str(), args);
        va_end(args);
        if (n < 0) {
            return nullptr;
        }
        if (static_cast<size_t>(n) < buffer.size()) {
            // Null when the formatted bytes are not valid UTF-8.
            return zr::cf::createFromUtf8(std::string_view(buffer.data(), static_cast<size_t>(n)));
        }
        buffer.resize(static_cast<size_t>(n) + 1);
    }
}

CFIndex CFStringGetLength(CFStringRef s) {
    return static_cast<CFIndex>(unitsOf(s).size());
}

UniChar CFStringGetCharacterAtIndex(CFStringRef s, CFIndex index) {
    const auto units = unitsOf(s);
    if (index < 0 || static_cast<size_t>(index) >= units.size()) {
        // An out-of-range index gives 0, which looks the same as a NUL unit.
        return 0;
    }
    return units[static_cast<size_t>(index)];
}

void CFStringGetCharacters(CFStringRef s, CFRange range, UniChar* buffer) {
    if (!s || !buffer || !validRange(s, range)) {
        return;
    }
    const auto units =
        unitsOf(s).substr(static_cast<size_t>(range.location), static_cast<size_t>(range.length));
    // The caller's buffer must hold range.length units.
    std::copy(units.begin(), units.end(), buffer);
}

bool CFStringGetCString(CFStringRef s, char* buffer, CFIndex size, CFStringEncoding encoding) {
    std::string bytes;
    if (!s || !buffer || size <= 0 || !zr::cf::encodeText(unitsOf(s), encoding, 0, false, bytes)) {
        return false;
    }
    // Room is needed for the NUL: 5 bytes require a size of at least 6.
    if (bytes.size() + 1 > static_cast<size_t>(size)) {
        return false;
    }
    std::memcpy(buffer, bytes.data(), bytes.size());
    buffer[bytes.size()] = '\0';
    return true;
}

bool CFStringGetPascalString(CFStringRef s, StringPtr buffer, CFIndex size,
                             CFStringEncoding encoding) {
    std::string bytes;
    if (!s || !buffer || size <= 0 || !zr::cf::encodeText(unitsOf(s), encoding, 0, false, bytes)) {
        return false;
    }
    // The length byte cannot count past 255.
    if (bytes.size() > 255 || bytes.size() + 1 > static_cast<size_t>(size)) {
        return false;
    }
    buffer[0] = static_cast<unsigned char>(bytes.size());
    std::memcpy(buffer + 1, bytes.data(), bytes.size());
    return true;
}

CFIndex CFStringGetBytes(CFStringRef s, CFRange range, CFStringEncoding encoding, uint8_t lossByte,
                         bool isExternalRepresentation, uint8_t* buffer, CFIndex maxLen,
                         CFIndex* used) {
    if (used) {
        *used = 0;
    }
    if (!s || !validRange(s, range) || !CFStringIsEncodingAvailable(encoding)) {
        return 0;
    }
    // Units are cut at the range end, so encodeCharacter never reads a surrogate pair's second
    // half from beyond the range.
    const auto units = unitsOf(s).substr(0, static_cast<size_t>(range.location + range.length));
    std::string bytes;
    if (isExternalRepresentation) {
        // Whatever encodeText produces for an empty text in external form is placed first and
        // counted against the limit.
        zr::cf::encodeText(u"", encoding, 0, true, bytes);
    }
    // A null buffer means counting only, with no limit; a negative maxLen counts as 0.
    const size_t limit = buffer ? static_cast<size_t>(std::max<CFIndex>(maxLen, 0)) : SIZE_MAX;
    if (bytes.size() > limit) {
        return 0;
    }
    size_t index = static_cast<size_t>(range.location);
    while (index < units.size()) {
        std::string one;
        const size_t consumed =
            zr::cf::encodeCharacter(units, index, encoding, static_cast<char>(lossByte), one);
        // Conversion stops at the first character that does not encode or does not fit, so only
        // part of the range may be converted.
        if (consumed == 0 || bytes.size() + one.size() > limit) {
            break;
        }
        bytes += one;
        index += consumed;
    }
    if (buffer) {
        std::memcpy(buffer, bytes.data(), bytes.size());
    }
    if (used) {
        *used = static_cast<CFIndex>(bytes.size());
    }
    // Units consumed, which may be fewer than range.length; the byte count is in used.
    return static_cast<CFIndex>(index - static_cast<size_t>(range.location));
}

// An upper bound per UTF-16 unit: UTF-8 needs at most 3 bytes, and a surrogate pair's 4 bytes fit
// within 6. Any other encoding is given one byte per unit.
CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding) {
    switch (encoding) {
    case kCFStringEncodingUTF8:
        return length * 3;
    case kCFStringEncodingUTF16:
    case kCFStringEncodingUTF16BE:
    case kCFStringEncodingUTF16LE:
        return length * 2;
    case kCFStringEncodingUTF32:
    case kCFStringEncodingUTF32BE:
    case kCFStringEncodingUTF32LE:
        return length * 4;
    default:
        return length;
    }
}

// Compares unit values in order; only the case flag is read, and the other option bits are
// ignored. A prefix sorts first, so "ab" is less than "abc".
CFComparisonResult CFStringCompare(CFStringRef a, CFStringRef b, CFOptionFlags options) {
    const auto x = unitsOf(a);
    const auto y = unitsOf(b);
    const bool fold = (options & kCFCompareCaseInsensitive) != 0;
    const size_t n = std::min(x.size(), y.size());
    for (size_t i = 0; i < n; ++i) {
        const char16_t p = fold ? foldCase(x[i]) : x[i];
        const char16_t q = fold ? foldCase(y[i]) : y[i];
        if (p != q) {
            return p < q ? kCFCompareLessThan : kCFCompareGreaterThan;
        }
    }
    if (x.size() == y.size()) {
        return kCFCompareEqualTo;
    }
    return x.size() < y.size() ? kCFCompareLessThan : kCFCompareGreaterThan;
}
