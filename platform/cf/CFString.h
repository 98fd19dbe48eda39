#pragma once

// Immutable, reference-counted strings of UTF-16 units.

#include "platform/cf/CFBase.h"
#include "platform/cf/TextEncoding.h"

#include <string>
#include <string_view>

namespace zr::cf {

class String final : public Object {
public:
    explicit String(std::u16string units) : units_(std::move(units)) {}
    const std::u16string& units() const { return units_; }

private:
    std::u16string units_;
};

} // namespace zr::cf

using CFStringRef = const zr::cf::String*;

namespace zr::cf {
// The one holder of a string reference.
using StringHolder = Holder<CFStringRef>;
} // namespace zr::cf

enum : CFOptionFlags {
    kCFCompareCaseInsensitive = 1,
    // Canonically equivalent texts compare equal. Texts are compared unit by unit, so only
    // identical forms match; names from the file system and string tables are precomposed.
    kCFCompareNonliteral = 64,
};

CFStringRef CFStringCreateWithCString(CFAllocatorRef alloc, const char* text,
                                      CFStringEncoding encoding);
CFStringRef CFStringCreateWithBytes(CFAllocatorRef alloc, const uint8_t* bytes, CFIndex count,
                                    CFStringEncoding encoding, bool isExternalRepresentation);
CFStringRef CFStringCreateWithCharacters(CFAllocatorRef alloc, const UniChar* chars, CFIndex count);
CFStringRef CFStringCreateWithPascalString(CFAllocatorRef alloc, ConstStr255Param text,
                                           CFStringEncoding encoding);
CFStringRef CFStringCreateCopy(CFAllocatorRef alloc, CFStringRef s);
CFStringRef CFStringCreateWithSubstring(CFAllocatorRef alloc, CFStringRef s, CFRange range);
// printf-style formatting; the format and the %s arguments are UTF-8.
CFStringRef CFStringCreateWithFormat(CFAllocatorRef alloc, const void* options, CFStringRef format,
                                     ...);

CFIndex CFStringGetLength(CFStringRef s);
UniChar CFStringGetCharacterAtIndex(CFStringRef s, CFIndex index);
void CFStringGetCharacters(CFStringRef s, CFRange range, UniChar* buffer);

// Writes the text and a terminating NUL; false when it does not fit in `size` bytes or a
// character does not exist in `encoding`.
bool CFStringGetCString(CFStringRef s, char* buffer, CFIndex size, CFStringEncoding encoding);
// Writes a length byte and the text; false when it does not fit or convert.
bool CFStringGetPascalString(CFStringRef s, StringPtr buffer, CFIndex size,
                             CFStringEncoding encoding);
// Converts the units of `range` while they fit into `maxLen` bytes (counting only when
// `buffer` is null); returns the number of units converted and their byte count in `used`.
CFIndex CFStringGetBytes(CFStringRef s, CFRange range, CFStringEncoding encoding, uint8_t lossByte,
                         bool isExternalRepresentation, uint8_t* buffer, CFIndex maxLen,
                         CFIndex* used);
CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding);

CFComparisonResult CFStringCompare(CFStringRef a, CFStringRef b, CFOptionFlags options);

// A constant string for a literal (ASCII or UTF-8): never freed, release is harmless.
#define CFSTR(literal) ::zr::cf::constantString("" literal "")

namespace zr::cf {

CFStringRef constantString(const char* utf8);
// Takes ownership of the units; the caller owns the one reference.
CFStringRef createString(std::u16string units);
// An empty view for null.
std::u16string_view unitsOf(CFStringRef s);
// The text as UTF-8; false when it holds unpaired surrogates.
bool toUtf8(CFStringRef s, std::string& out);
// A UTF-8 text as a string; null when the bytes are not UTF-8.
CFStringRef createFromUtf8(std::string_view utf8);

} // namespace zr::cf
