#pragma once

// The framework's owned NUL-terminated string, and its free text functions: number parsing and
// formatting, time codes, localized lookups, trimming, wide strings and Pascal strings. Texts
// are in the encoding of NUL-terminated strings (ZR_GetCStringEncoding) unless said otherwise.
// Numbers parse as 32-bit values, as stored files and preferences expect.

#include "foundation/ZR_CFString.h"

#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>

#define ZR_PRINTF_FORMAT(formatIndex, firstArg)                                                    \
    __attribute__((format(printf, formatIndex, firstArg)))

class CZR_String {
public:
    CZR_String();
    // Null gives the empty text.
    explicit CZR_String(const char* text);
    // The localized text of that number: its digits when the table lacks it.
    explicit CZR_String(int id);
    ~CZR_String();
    CZR_String(const CZR_String& other);
    CZR_String& operator=(const CZR_String& other);
    CZR_String(CZR_String&& other) noexcept;
    CZR_String& operator=(CZR_String&& other) noexcept;

    char* GetString() const { return str; }
    char* GetBuffer() const { return str; }
    uint32_t GetCapacity() const { return capacity; }
    int GetLength() const;

    bool Set(const char* text);
    bool Empty();
    bool SetPascal(ConstStr255Param text);
    bool SetInt(int value);
    bool SetCFString(CFStringRef s);
    bool LoadString(int id);
    // False for a null format or a formatting error; the text is left unchanged then.
    bool Format(const char* format, ...) ZR_PRINTF_FORMAT(2, 3);
    bool FormatFloat(double value, int width, int precision);

    bool Equal(const char* text, bool caseSensitive) const;
    bool EqualTo(const CZR_String& other, bool caseSensitive) const;
    bool IsTrue() const;
    void Trim();
    std::wstring GetWide() const;
    int32_t ToLong() const;
    int32_t ToLongAuto() const;
    uint32_t ToULong() const;
    double ToDouble() const;

private:
    // Makes room for n bytes; a new buffer starts empty (setters write the whole text after).
    void Reserve(uint32_t n);

    char* str = nullptr;
    uint32_t capacity = 0;
};

bool ZR_IsTrue(const char* text);
bool ZR_IsNumber(const char* text);
int32_t ZR_StrToInt(const char* text, int32_t* out);
int32_t ZR_Atol(const char* text);
int32_t ZR_StrToLong(const char* text);
uint32_t ZR_StrToULong(const char* text);
int32_t ZR_HexToLong(const char* text);
uint32_t ZR_HexToULong(const char* text);
double ZR_StrToDouble(const char* text, double* out);
double ZR_Atof(const char* text);
// Writes the decimal text of `value` into `buffer` of `size` bytes.
void ZR_IntToStr(int value, char* buffer, int size = 256);
// "mm:ss.hh" from milliseconds; minutes are not limited to two digits.
void ZR_FormatTimeCode(uint32_t ms, char* buffer, int size);
// The localized text of a number into `buffer` (its digits when the table lacks it); false
// when it does not fit or convert.
bool ZR_LoadString(int id, char* buffer, int size);
// printf-style into `dest` of `size` bytes; false (and `dest` empty) when the text does not fit
// or cannot be formatted.
bool ZR_Sprintf(char* dest, int size, const char* format, ...) ZR_PRINTF_FORMAT(3, 4);
bool ZR_FormatFloat(const double& value, char* dest, int size, int width, int precision);
std::string ZR_TrimString(const char* text);
std::wstring ZR_CStringToWide(const char* text);
std::wstring ZR_WideToWide(const wchar_t* text);
std::string ZR_WideToString(const std::wstring& text);
char* ZR_StrClear(char* text);
int ZR_PStrLength(ConstStr255Param text);
void ZR_PStrCopyFromC(Str255 dest, const char* src);
void ZR_PStrCopy(ConstStr255Param src, Str255 dest);

// Appends text as XML character data or a double-quoted attribute value (&, <, > and " escaped).
void ZR_AppendXmlEscaped(std::string& out, std::string_view text);

namespace zr {
// printf-style formatting into a growing buffer; false on a formatting error.
bool formatV(std::string& out, const char* format, va_list args);
// The format text for a float of that width and precision ("%6.2f", "%6.f", "%.2f", "%f").
std::string floatFormat(int width, int precision);
} // namespace zr
