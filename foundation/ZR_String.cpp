/*
 * Holds a heap C string in CZR_String, whose buffer is never null and always NUL-terminated once
 * constructed, because each constructor and the move source get at least one byte from Reserve.
 * Setters copy through Set or a local copy, so text that already lies in the buffer survives
 * reallocation. Number parsers mimic 32-bit strtol and strtoul by clamping wider results.
 * Formatting goes through formatV, which grows a buffer until vsnprintf fits. Localized strings
 * come from the main bundle, keyed by the decimal id.
 */
#include "foundation/ZR_String.h"

#include "platform/cf/CFBundle.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

namespace {

const char* skipSpace(const char* text) {
    while (std::isspace(static_cast<unsigned char>(*text))) {
        ++text;
    }
    return text;
}

// strtol as a 32-bit long behaves: out-of-range values clamp to the 32-bit limits.
int32_t toLong32(const char* text, int base) {
    if (!text) {
        return 0;
    }
    const long long v = std::strtoll(text, nullptr, base);
    return static_cast<int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

// strtoul as a 32-bit unsigned long behaves: a magnitude above 32 bits gives the maximum, a
// minus sign negates in 32 bits.
uint32_t toULong32(const char* text, int base) {
    if (!text) {
        return 0;
    }
    const char* p = skipSpace(text);
    bool negative = false;
    // The sign is taken here so strtoull sees a bare magnitude. A sign followed by anything but a
    // letter or digit gives 0, and "-1" gives 0xFFFFFFFF through the 32-bit negation.
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
        if (!std::isalnum(static_cast<unsigned char>(*p))) {
            return 0;
        }
    }
    // errno is reset so that ERANGE can only come from this strtoull call.
    errno = 0;
    const unsigned long long magnitude = std::strtoull(p, nullptr, base);
    if (errno == ERANGE || magnitude > UINT32_MAX) {
        return UINT32_MAX;
    }
    const auto v = static_cast<uint32_t>(magnitude);
    return negative ? static_cast<uint32_t>(0U - v) : v;
}

// The localized value of a number's key, the key itself when the table lacks it.
zr::cf::StringHolder copyLocalized(int id) {
    // The key is the id in decimal (128 gives "128"). It is passed as both key and default value,
    // which is why a missing entry answers the key.
    const zr::cf::StringHolder key(
        CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, CFSTR("%d"), id));
    if (!key) {
        return nullptr;
    }
    return zr::cf::StringHolder(
        CFBundleCopyLocalizedString(CFBundleGetMainBundle(), key.get(), key.get(), nullptr));
}

} // namespace

namespace zr {

// vsnprintf consumes a va_list, so each attempt works on a fresh copy. n is the full length
// without the terminator. A 300-character result first overflows 256 bytes, then the buffer grows
// to max(512, 301), and the second pass fits.
bool formatV(std::string& out, const char* format, va_list args) {
    if (!format) {
        return false;
    }
    std::vector<char> buffer(256);
    for (;;) {
        va_list copy;
        va_copy(copy, args);
        const int n = std::vsnprintf(buffer.data(), buffer.size(), format, copy);
        va_end(copy);
        // A negative result is an output error (such as an unconvertible wide character),
        // not a short buffer: growing would never end.
        if (n < 0) {
            return false;
        }
        if (static_cast<size_t>(n) < buffer.size()) {
            out.assign(buffer.data(), static_cast<size_t>(n));
            return true;
        }
        buffer.resize(std::max(buffer.size() * 2, static_cast<size_t>(n) + 1));
    }
}

// Width 8 and precision 2 give "%8.2f". Width 8 alone gives "%8.f", which prints no decimals, and
// zero for both gives "%f". A zero argument means "not given".
std::string floatFormat(int width, int precision) {
    char format[32];
    if (width != 0 && precision != 0) {
        std::snprintf(format, sizeof(format), "%%%d.%df", width, precision);
    } else if (width != 0) {
        std::snprintf(format, sizeof(format), "%%%d.f", width);
    } else if (precision != 0) {
        std::snprintf(format, sizeof(format), "%%.%df", precision);
    } else {
        std::snprintf(format, sizeof(format), "%%f");
    }
    return format;
}

} // namespace zr

CZR_String::CZR_String() {
    Reserve(1);
}

CZR_String::CZR_String(const char* text) {
    Reserve(1);
    Set(text);
}

CZR_String::CZR_String(int id) {
    Reserve(1);
    // A failed load leaves the buffer empty.
    if (!LoadString(id)) {
        Empty();
    }
}

CZR_String::~CZR_String() {
    delete[] str;
}

CZR_String::CZR_String(const CZR_String& other) {
    Reserve(1);
    Set(other.str);
}

CZR_String& CZR_String::operator=(const CZR_String& other) {
    if (this != &other) {
        const std::string copy(other.str);
        Set(copy.c_str());
    }
    return *this;
}

// The moved-from string gets a fresh one-byte buffer, so it stays usable as an empty string.
CZR_String::CZR_String(CZR_String&& other) noexcept : str(other.str), capacity(other.capacity) {
    other.str = nullptr;
    other.capacity = 0;
    other.Reserve(1);
}

CZR_String& CZR_String::operator=(CZR_String&& other) noexcept {
    if (this != &other) {
        // Swapping hands our old buffer to the source, whose destructor frees it.
        std::swap(str, other.str);
        std::swap(capacity, other.capacity);
    }
    return *this;
}

// Growing throws away the old text: the new buffer starts empty. Callers therefore copy their text
// only after reserving.
void CZR_String::Reserve(uint32_t n) {
    if (str && capacity >= n) {
        return;
    }
    n = std::max<uint32_t>(n, 1);
    delete[] str;
    str = new char[n];
    str[0] = '\0';
    capacity = n;
}

int CZR_String::GetLength() const {
    return static_cast<int>(std::strlen(str));
}

bool CZR_String::Set(const char* text) {
    if (!text) {
        return false;
    }
    // Text inside our own buffer would be freed by Reserve, so it is copied out first.
    if (text >= str && text < str + capacity) {
        const std::string copy(text);
        return Set(copy.c_str());
    }
    const size_t length = std::strlen(text);
    Reserve(static_cast<uint32_t>(length + 1));
    std::memcpy(str, text, length + 1);
    return true;
}

bool CZR_String::Empty() {
    return Set("");
}

bool CZR_String::SetPascal(ConstStr255Param text) {
    if (!text) {
        return false;
    }
    // text[0] is the length byte, so the copy takes that many bytes after it. The copy also
    // protects against text lying in our buffer.
    const std::string copy(reinterpret_cast<const char*>(text + 1), text[0]);
    Reserve(static_cast<uint32_t>(copy.size() + 1));
    std::memcpy(str, copy.c_str(), copy.size() + 1);
    return true;
}

bool CZR_String::SetInt(int value) {
    char buffer[256];
    ZR_IntToStr(value, buffer, sizeof(buffer));
    return Set(buffer);
}

bool CZR_String::SetCFString(CFStringRef s) {
    if (!s) {
        return false;
    }
    // The length counts UTF-16 units, and the first try with one byte each fits single-byte text.
    // The retry allows three bytes per unit for encodings that need more.
    const auto length = static_cast<uint32_t>(CFStringGetLength(s));
    Reserve(length + 1);
    if (CFStringGetCString(s, str, length + 1, ZR_GetCStringEncoding())) {
        return true;
    }
    Reserve(3 * length + 1);
    if (CFStringGetCString(s, str, 3 * length + 1, ZR_GetCStringEncoding())) {
        return true;
    }
    // On failure the string is left empty rather than partly filled.
    str[0] = '\0';
    return false;
}

bool CZR_String::LoadString(int id) {
    const zr::cf::StringHolder value = copyLocalized(id);
    if (!value) {
        return false;
    }
    SetCFString(value.get());
    return true;
}

bool CZR_String::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text;
    const bool ok = zr::formatV(text, format, args);
    va_end(args);
    // The text is replaced only when formatting succeeded.
    return ok && Set(text.c_str());
}

bool CZR_String::FormatFloat(double value, int width, int precision) {
    const std::string format = zr::floatFormat(width, precision);
    return Format(format.c_str(), value);
}

bool CZR_String::Equal(const char* text, bool caseSensitive) const {
    if (!text) {
        return false;
    }
    // The case-insensitive form uses strcasecmp, which folds ASCII letters only.
    return (caseSensitive ? std::strcmp(str, text) : strcasecmp(str, text)) == 0;
}

bool CZR_String::EqualTo(const CZR_String& other, bool caseSensitive) const {
    return Equal(other.str, caseSensitive);
}

bool CZR_String::IsTrue() const {
    return ZR_IsTrue(str);
}

void CZR_String::Trim() {
    // For "  ab  ", begin is 2 and end is 4, so "ab" moves to the front and the NUL goes at index
    // 2. All-space text ends with end equal to begin and becomes empty.
    const size_t length = std::strlen(str);
    size_t begin = 0;
    while (begin < length && std::isspace(static_cast<unsigned char>(str[begin]))) {
        ++begin;
    }
    size_t end = length;
    while (end > begin && std::isspace(static_cast<unsigned char>(str[end - 1]))) {
        --end;
    }
    std::memmove(str, str + begin, end - begin);
    str[end - begin] = '\0';
}

std::wstring CZR_String::GetWide() const {
    CZR_CFString s(str);
    return s.ToWString();
}

int32_t CZR_String::ToLong() const {
    return ZR_Atol(str);
}

int32_t CZR_String::ToLongAuto() const {
    return ZR_StrToLong(str);
}

uint32_t CZR_String::ToULong() const {
    return ZR_StrToULong(str);
}

double CZR_String::ToDouble() const {
    return ZR_Atof(str);
}

bool ZR_IsTrue(const char* text) {
    // Only "true" in any letter case counts; "1" or "yes" are false.
    return text && strcasecmp(text, "true") == 0;
}

bool ZR_IsNumber(const char* text) {
    // Accepts plain ASCII digits only; a sign or point makes it false.
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') {
            return false;
        }
    }
    return true;
}

int32_t ZR_StrToInt(const char* text, int32_t* out) {
    const int32_t v = ZR_Atol(text);
    if (out) {
        *out = v;
    }
    return v;
}

int32_t ZR_Atol(const char* text) {
    return toLong32(text, 10);
}

int32_t ZR_StrToLong(const char* text) {
    // Base 0 here: "0x1F" gives 31 and "010" gives 8.
    return toLong32(text, 0);
}

uint32_t ZR_StrToULong(const char* text) {
    return toULong32(text, 0);
}

int32_t ZR_HexToLong(const char* text) {
    return toLong32(text, 16);
}

uint32_t ZR_HexToULong(const char* text) {
    return toULong32(text, 16);
}

double ZR_StrToDouble(const char* text, double* out) {
    const double v = ZR_Atof(text);
    if (out) {
        *out = v;
    }
    return v;
}

double ZR_Atof(const char* text) {
    return text ? std::strtod(text, nullptr) : 0.0;
}

void ZR_IntToStr(int value, char* buffer, int size) {
    if (buffer && size > 0) {
        std::snprintf(buffer, static_cast<size_t>(size), "%d", value);
    }
}

void ZR_FormatTimeCode(uint32_t ms, char* buffer, int size) {
    if (!buffer || size <= 0) {
        return;
    }
    const auto n = static_cast<size_t>(size);
    // For 83456 ms, the minutes are 83456 / 60000 = 1, the seconds are 83 % 60 = 23 and the
    // hundredths are 456 / 10 = 45, giving "01:23.45". Under one second, 450 gives "00:00.45".
    // Minutes above 99 widen the field.
    const int hundredths = static_cast<int>((ms % 1000) / 10);
    if (ms == 0) {
        std::snprintf(buffer, n, "00:00.00");
    } else if (ms < 1000) {
        std::snprintf(buffer, n, "00:00.%02d", static_cast<int>(ms / 10));
    } else if (ms < 60000) {
        std::snprintf(buffer, n, "00:%02d.%02d", static_cast<int>(ms / 1000), hundredths);
    } else {
        std::snprintf(buffer, n, "%02d:%02d.%02d", static_cast<int>(ms / 60000),
                      static_cast<int>((ms / 1000) % 60), hundredths);
    }
}

bool ZR_LoadString(int id, char* buffer, int size) {
    if (!buffer || size <= 0) {
        return false;
    }
    const zr::cf::StringHolder value = copyLocalized(id);
    // CFStringGetCString fails when the text does not fit size bytes with its terminator, and the
    // call then answers false.
    return value && CFStringGetCString(value.get(), buffer, size, ZR_GetCStringEncoding());
}

bool ZR_Sprintf(char* dest, int size, const char* format, ...) {
    if (!dest || size <= 0) {
        return false;
    }
    va_list args;
    va_start(args, format);
    std::string text;
    const bool ok = zr::formatV(text, format, args);
    va_end(args);
    // Text that does not fit is never truncated: dest becomes empty and the call fails. size must
    // count the terminator.
    if (!ok || text.size() + 1 > static_cast<size_t>(size)) {
        dest[0] = '\0';
        return false;
    }
    std::memcpy(dest, text.c_str(), text.size() + 1);
    return true;
}

bool ZR_FormatFloat(const double& value, char* dest, int size, int width, int precision) {
    const std::string format = zr::floatFormat(width, precision);
    return ZR_Sprintf(dest, size, format.c_str(), value);
}

std::string ZR_TrimString(const char* text) {
    if (!text) {
        return {};
    }
    CZR_String s(text);
    s.Trim();
    return s.GetString();
}

std::wstring ZR_CStringToWide(const char* text) {
    CZR_CFString s(text);
    return s.ToUTF8WString();
}

std::wstring ZR_WideToWide(const wchar_t* text) {
    CZR_CFString s(text);
    return s.ToUTF8WString();
}

std::string ZR_WideToString(const std::wstring& text) {
    CZR_CFString s(text.c_str());
    return s.ToString();
}

char* ZR_StrClear(char* text) {
    if (text) {
        text[0] = '\0';
    }
    return text;
}

int ZR_PStrLength(ConstStr255Param text) {
    return text ? text[0] : 0;
}

void ZR_PStrCopyFromC(Str255 dest, const char* src) {
    if (!dest) {
        return;
    }
    // Copies at most 255 bytes, the limit of the length byte; a null source gives an empty Pascal
    // string.
    const size_t length = src ? std::min<size_t>(std::strlen(src), 255) : 0;
    std::memcpy(dest + 1, src ? src : "", length);
    dest[0] = static_cast<unsigned char>(length);
}

void ZR_PStrCopy(ConstStr255Param src, Str255 dest) {
    if (!src || !dest) {
        return;
    }
    // memmove copies the length byte and the text even when source and destination overlap.
    std::memmove(dest, src, static_cast<size_t>(src[0]) + 1);
}

void ZR_AppendXmlEscaped(std::string& out, std::string_view text) {
    // Escapes &, <, > and the double quote; every other byte, apostrophe included, is appended
    // unchanged.
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
}
