#pragma once

// The holder of one string of the platform layer, and the framework's two text encodings: the
// encoding of NUL-terminated strings (UTF-8 unless set) and the encoding of output streams.

#include "platform/cf/CFString.h"
#include "platform/files/FileTypes.h"

#include <string>

class CZR_CFString {
public:
    CZR_CFString() = default;
    // Null gives an empty holder.
    explicit CZR_CFString(const char* text);
    explicit CZR_CFString(const wchar_t* text);
    explicit CZR_CFString(ConstStr255Param text);
    // Takes the reference over; it is released with the holder.
    explicit CZR_CFString(CFStringRef s) : string(s) {}
    // The localized string of that number; empty when missing.
    explicit CZR_CFString(int id);
    ~CZR_CFString();
    CZR_CFString(const CZR_CFString&) = delete;
    CZR_CFString& operator=(const CZR_CFString&) = delete;
    CZR_CFString(CZR_CFString&& other) noexcept : string(other.string) { other.string = nullptr; }
    CZR_CFString& operator=(CZR_CFString&& other) noexcept;

    // The caller releases the results; null when the text does not convert.
    static CFStringRef CreateFromCString(const char* text);
    static CFStringRef CreateFromWideString(const wchar_t* text);
    static bool ToCString(CFStringRef s, char* buffer, int size);
    // Writes min(count, length) units and a 0: `dest` must hold count + 1 elements.
    static bool ToWideChars(CFStringRef s, wchar_t* dest, int count);

    void Release();
    bool Set(const char* text);
    bool Set(const wchar_t* text);
    bool SetUniStr255(const HFSUniStr255* name);
    // False (and an empty holder) when the table has no text for the number or its text is the
    // number itself.
    bool LoadString(int id);

    int GetLength() const;
    bool IsEmpty() const;
    bool GetCString(char* buffer, int size) const;
    bool GetCStringEncoded(char* buffer, int size, CFStringEncoding encoding) const;
    bool GetPascalString(Str255 out) const;
    bool GetUniStr255(HFSUniStr255* out) const;
    // "" for an empty holder or a text that does not convert.
    std::string ToStringEncoded(CFStringEncoding encoding) const;
    std::string ToString() const;
    // A new[] array of length + 1 units ending in 0 (the caller deletes it); null when empty.
    UniChar* CopyUniChars() const;
    // One element per UTF-16 unit: a character beyond 16 bits stays a surrogate pair, as the
    // 16-bit character codes written from it expect.
    std::wstring ToWString() const;
    // One element per UTF-16 unit holding its UTF-8 bytes in memory order.
    std::wstring ToUTF8WString() const;
    // The first count - 1 units and a terminating 0, within `count` elements.
    bool GetWideChars(wchar_t* dest, int count) const;

    CFStringRef string = nullptr;
};

CFStringEncoding ZR_GetCStringEncoding();
bool ZR_SetCStringEncoding(CFStringEncoding encoding);
CFStringEncoding ZR_GetStreamEncoding();
CFStringEncoding ZR_SetStreamEncoding(CFStringEncoding encoding);
const wchar_t* ZR_GetDefaultEncodingName();

namespace zr {
// The units of a string as wide characters, one element per UTF-16 unit.
std::wstring wideFromUnits(CFStringRef s);
// The UTF-8 wide form of a string (see CZR_CFString::ToUTF8WString).
std::wstring utf8WideFromString(CFStringRef s);
} // namespace zr
