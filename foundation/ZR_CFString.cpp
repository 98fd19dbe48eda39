/*
 * Wraps one owned CFStringRef and converts it to and from C strings, wide strings, Pascal strings
 * and HFS Unicode names. Each setter releases the held reference before storing a new one, and the
 * destructor and move operations pass that reference on, so one holder owns it. Conversions of
 * NUL-terminated and Pascal text use the shared C-string encoding, which is read at each call, so
 * changing it affects only later conversions. Wide text goes in as UTF-32 in the machine's byte
 * order and comes out one element per UTF-16 unit.
 */
#include "foundation/ZR_CFString.h"

#include "platform/cf/CFBundle.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <cwchar>

namespace {

// Both encodings are shared by every holder and by the free functions; the stream encoding is only
// stored and returned here.
CFStringEncoding g_cStringEncoding = kCFStringEncodingUTF8;
CFStringEncoding g_streamEncoding = kCFStringEncodingUTF8;

// The UTF-32 form in the machine's own byte order, so the bytes of a wide string can be handed
// over without swapping.
CFStringEncoding wideEncoding() {
    const uint32_t format =
        std::endian::native == std::endian::little ? kUnicodeUTF32LEFormat : kUnicodeUTF32Format;
    return CreateTextEncoding(kTextEncodingUnicodeDefault, kTextEncodingDefaultVariant, format);
}

} // namespace

namespace zr {

std::wstring wideFromUnits(CFStringRef s) {
    const auto units = zr::cf::unitsOf(s);
    return std::wstring(units.begin(), units.end());
}

std::wstring utf8WideFromString(CFStringRef s) {
    std::wstring out;
    const CFIndex length = CFStringGetLength(s);
    // Steps one UTF-16 unit at a time; i advances by the count CFStringGetBytes reports as
    // converted, and a step that converts nothing ends the loop, returning what was built so far.
    for (CFIndex i = 0; i < length;) {
        uint8_t bytes[100] = {};
        CFIndex used = 0;
        const CFIndex converted = CFStringGetBytes(s, CFRangeMake(i, 1), kCFStringEncodingUTF8, '?',
                                                   false, bytes, sizeof(bytes), &used);
        if (converted <= 0) {
            break;
        }
        uint32_t element = 0;
        // A single byte is taken as its value, so ASCII stays the same on any byte order; longer
        // sequences keep their first four bytes in memory order, e.g. "é" (C3 A9) becomes 0xA9C3
        // on a little-endian machine.
        if (used == 1) {
            element = bytes[0];
        } else {
            std::memcpy(&element, bytes, static_cast<size_t>(std::min<CFIndex>(used, 4)));
        }
        // A unit that encodes to a zero byte adds nothing.
        if (element != 0) {
            out.push_back(static_cast<wchar_t>(element));
        }
        i += converted;
    }
    return out;
}

} // namespace zr

CZR_CFString::CZR_CFString(const char* text) {
    if (text) {
        string = CreateFromCString(text);
    }
}

CZR_CFString::CZR_CFString(const wchar_t* text) {
    if (text) {
        string = CreateFromWideString(text);
    }
}

CZR_CFString::CZR_CFString(ConstStr255Param text) {
    if (text) {
        string = CFStringCreateWithPascalString(kCFAllocatorDefault, text, g_cStringEncoding);
    }
}

CZR_CFString::CZR_CFString(int id) {
    LoadString(id);
}

CZR_CFString::~CZR_CFString() {
    Release();
}

CZR_CFString& CZR_CFString::operator=(CZR_CFString&& other) noexcept {
    // Without this check a self-move would release the reference it is about to keep.
    if (this != &other) {
        Release();
        string = other.string;
        other.string = nullptr;
    }
    return *this;
}

CFStringRef CZR_CFString::CreateFromCString(const char* text) {
    return CFStringCreateWithCString(kCFAllocatorDefault, text, g_cStringEncoding);
}

CFStringRef CZR_CFString::CreateFromWideString(const wchar_t* text) {
    if (!text) {
        return nullptr;
    }
    // The byte length is the unit count times the element size, without the terminating NUL.
    return CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const uint8_t*>(text),
                                   static_cast<CFIndex>(std::wcslen(text) * sizeof(wchar_t)),
                                   wideEncoding(), false);
}

bool CZR_CFString::ToCString(CFStringRef s, char* buffer, int size) {
    return s && CFStringGetCString(s, buffer, size, g_cStringEncoding);
}

bool CZR_CFString::ToWideChars(CFStringRef s, wchar_t* dest, int count) {
    if (!s || !dest) {
        return false;
    }
    const auto units = zr::cf::unitsOf(s);
    // A negative count is treated as 0, so only the terminating 0 is written.
    const size_t n = std::min(static_cast<size_t>(std::max(count, 0)), units.size());
    for (size_t i = 0; i < n; ++i) {
        dest[i] = static_cast<wchar_t>(units[i]);
    }
    dest[n] = 0;
    return true;
}

void CZR_CFString::Release() {
    if (string) {
        CFRelease(string);
        string = nullptr;
    }
}

bool CZR_CFString::Set(const char* text) {
    Release();
    if (text) {
        string = CreateFromCString(text);
    }
    return string != nullptr;
}

bool CZR_CFString::Set(const wchar_t* text) {
    Release();
    string = CreateFromWideString(text);
    return string != nullptr;
}

bool CZR_CFString::SetUniStr255(const HFSUniStr255* name) {
    Release();
    if (name) {
        // Takes at most 255 units even when the length field claims more.
        string = CFStringCreateWithCharacters(kCFAllocatorDefault, name->unicode,
                                              std::min<CFIndex>(name->length, 255));
    }
    return string != nullptr;
}

bool CZR_CFString::LoadString(int id) {
    // The table key is the number in decimal, e.g. 42 looks up "42"; the same string is passed as
    // the value to return when nothing is found.
    const zr::cf::StringHolder key(
        CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, CFSTR("%d"), id));
    zr::cf::StringHolder value(
        CFBundleCopyLocalizedString(CFBundleGetMainBundle(), key.get(), key.get(), nullptr));
    // Released only after the lookup, so on failure the holder ends empty either way.
    Release();
    // CFBundleCopyLocalizedString hands back the given value (here the key itself) when the table
    // lacks the key, so an answer equal to the key counts as missing.
    if (!value ||
        CFStringCompare(value.get(), key.get(), kCFCompareNonliteral) == kCFCompareEqualTo) {
        return false;
    }
    // The holder takes over the copied reference.
    string = value.release();
    return true;
}

int CZR_CFString::GetLength() const {
    return static_cast<int>(CFStringGetLength(string));
}

bool CZR_CFString::IsEmpty() const {
    return GetLength() == 0;
}

bool CZR_CFString::GetCString(char* buffer, int size) const {
    return ToCString(string, buffer, size);
}

bool CZR_CFString::GetCStringEncoded(char* buffer, int size, CFStringEncoding encoding) const {
    return string && CFStringGetCString(string, buffer, size, encoding);
}

bool CZR_CFString::GetPascalString(Str255 out) const {
    // 256 bytes: the length byte and up to 255 characters.
    return string && CFStringGetPascalString(string, out, 256, g_cStringEncoding);
}

bool CZR_CFString::GetUniStr255(HFSUniStr255* out) const {
    if (!string || !out) {
        return false;
    }
    // Longer strings are cut to their first 255 units; an empty string gives length 0 and false.
    const CFIndex n = std::min<CFIndex>(GetLength(), 255);
    CFStringGetCharacters(string, CFRangeMake(0, n), out->unicode);
    out->length = static_cast<uint16_t>(n);
    return n > 0;
}

std::string CZR_CFString::ToStringEncoded(CFStringEncoding encoding) const {
    // Sized by the conversion itself, not by the unit count: UTF-8 needs up to 3 bytes a unit.
    std::string out;
    if (!string || !zr::cf::encodeText(zr::cf::unitsOf(string), encoding, 0, false, out)) {
        return {};
    }
    return out;
}

std::string CZR_CFString::ToString() const {
    return ToStringEncoded(g_cStringEncoding);
}

UniChar* CZR_CFString::CopyUniChars() const {
    if (!string) {
        return nullptr;
    }
    const CFIndex length = GetLength();
    // One extra unit for the terminating 0.
    auto* out = new UniChar[static_cast<size_t>(length) + 1];
    CFStringGetCharacters(string, CFRangeMake(0, length), out);
    out[length] = 0;
    return out;
}

std::wstring CZR_CFString::ToWString() const {
    return zr::wideFromUnits(string);
}

std::wstring CZR_CFString::ToUTF8WString() const {
    return zr::utf8WideFromString(string);
}

bool CZR_CFString::GetWideChars(wchar_t* dest, int count) const {
    if (!string || !dest || count <= 0) {
        return false;
    }
    // One element is kept back for the terminating 0 that ToWideChars writes after the units.
    return ToWideChars(string, dest, count - 1);
}

CFStringEncoding ZR_GetCStringEncoding() {
    return g_cStringEncoding;
}

bool ZR_SetCStringEncoding(CFStringEncoding encoding) {
    g_cStringEncoding = encoding;
    return true;
}

CFStringEncoding ZR_GetStreamEncoding() {
    return g_streamEncoding;
}

CFStringEncoding ZR_SetStreamEncoding(CFStringEncoding encoding) {
    g_streamEncoding = encoding;
    return g_streamEncoding;
}

const wchar_t* ZR_GetDefaultEncodingName() {
    return L"UTF-8";
}
