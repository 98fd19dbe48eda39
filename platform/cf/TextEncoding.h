#pragma once

// Text encodings: conversions between encoded bytes and UTF-16 units. Unicode forms are
// converted here; 8-bit encodings (MacRoman and the Latin ones) through iconv tables.
// Every conversion is strict: a byte sequence or character that the other side cannot
// represent fails the conversion unless a loss byte is given for the encoding direction.

#include "platform/cf/CFBase.h"

#include <string>
#include <string_view>

constexpr CFStringEncoding kCFStringEncodingMacRoman = 0;
constexpr CFStringEncoding kCFStringEncodingISOLatin1 = 0x0201;
constexpr CFStringEncoding kCFStringEncodingWindowsLatin1 = 0x0500;
constexpr CFStringEncoding kCFStringEncodingASCII = 0x0600;
constexpr CFStringEncoding kCFStringEncodingUnicode = 0x0100;
constexpr CFStringEncoding kCFStringEncodingUTF8 = 0x08000100;
constexpr CFStringEncoding kCFStringEncodingUTF16 = 0x0100;
constexpr CFStringEncoding kCFStringEncodingUTF16BE = 0x10000100;
constexpr CFStringEncoding kCFStringEncodingUTF16LE = 0x14000100;
constexpr CFStringEncoding kCFStringEncodingUTF32 = 0x0c000100;
constexpr CFStringEncoding kCFStringEncodingUTF32BE = 0x18000100;
constexpr CFStringEncoding kCFStringEncodingUTF32LE = 0x1c000100;
constexpr CFStringEncoding kCFStringEncodingInvalidId = 0xffffffffU;

// Text encoding values built from a base, a variant and a format, as the encoding numbers
// above are (for example UTF-32 little-endian is base 0x100 with format 7).
using TextEncoding = uint32_t;
constexpr TextEncoding kTextEncodingUnicodeDefault = 0x0100;
constexpr uint32_t kTextEncodingDefaultVariant = 0;
constexpr uint32_t kUnicodeUTF16Format = 0;
constexpr uint32_t kUnicodeUTF32Format = 3;
constexpr uint32_t kUnicodeUTF16BEFormat = 4;
constexpr uint32_t kUnicodeUTF16LEFormat = 5;
constexpr uint32_t kUnicodeUTF32BEFormat = 6;
constexpr uint32_t kUnicodeUTF32LEFormat = 7;
constexpr uint32_t kUnicodeUTF8Format = 2;
TextEncoding CreateTextEncoding(TextEncoding base, uint32_t variant, uint32_t format);

bool CFStringIsEncodingAvailable(CFStringEncoding encoding);

namespace zr::cf {

// Bytes in `encoding` to UTF-16. With `external` set, UTF-16 and UTF-32 text may start with a
// byte-order mark that chooses the byte order and is dropped (UTF-8 drops its mark as well).
bool decodeText(std::string_view bytes, CFStringEncoding encoding, bool external,
                std::u16string& out);

// UTF-16 to bytes in `encoding`. A character the encoding lacks (or an unpaired surrogate) is
// written as `lossByte` when that is not 0, else the conversion fails and `out` is left empty.
// With `external` set the Unicode forms start with a byte-order mark.
bool encodeText(std::u16string_view units, CFStringEncoding encoding, char lossByte, bool external,
                std::string& out);

// Encodes the character (one unit, or a surrogate pair) starting at `units[index]`; returns the
// number of units consumed (0 on failure without a loss byte) and appends its bytes to `out`.
size_t encodeCharacter(std::u16string_view units, size_t index, CFStringEncoding encoding,
                       char lossByte, std::string& out);

// UTF-8 helpers for the rest of the layer (strict; invalid input gives false).
bool utf8ToUtf16(std::string_view bytes, std::u16string& out);
bool utf16ToUtf8(std::u16string_view units, std::string& out);

} // namespace zr::cf
