/*
 * Writes and reads the tagged text form of values: a one-letter tag, then the value. The writer
 * appends 't' or 'f' for booleans, 'z' for zero, 'i' with digits and 'd' with a fixed decimal, and
 * SetText keeps a Base64 form of a text. The reader scans a whole text for tags, builds a variant
 * for each and keeps only the last one. Numbers use to_chars and from_chars so the process locale
 * cannot change them.
 */
#include "runtime/ZR_SwhxWriter.h"

#include "foundation/ZR_Base64.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// A NUL-terminated `new[]` copy of the bytes.
std::unique_ptr<char[]> CopyText(const unsigned char* bytes, size_t count) {
    auto text = std::make_unique<char[]>(count + 1);
    if (count > 0) {
        std::memcpy(text.get(), bytes, count);
    }
    text[count] = '\0';
    return text;
}

// The comma is taken into the run but from_chars stops at it: "d1,5" consumes "1,5" and answers 1.
bool IsDoubleChar(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ',' || c == 'e' || c == 'E';
}

// What `strtod` reads from the run, but independent of the process locale, which a desktop
// toolkit may have set to one with a decimal comma.
double ParseDouble(const char* first, const char* last) {
    double value = 0.0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc::result_out_of_range) {
        return error == std::errc() ? value : 0.0;
    }
    // Too large or too small for a double: infinity or zero with the sign, as strtod answers.
    const bool negative = *first == '-';
    const char* exponent = std::find_if(first, end, [](char c) { return c == 'e' || c == 'E'; });
    const bool tiny = exponent + 1 < end && exponent[1] == '-';
    const double magnitude = tiny ? 0.0 : HUGE_VAL;
    return negative ? -magnitude : magnitude;
}

// Only strings own memory here; the reader never makes object variants.
void ClearVariant(NPVariant& variant) {
    if (variant.type == NPVariantType_String) {
        std::free(const_cast<NPUTF8*>(variant.value.stringValue.UTF8Characters));
    }
    variant.type = NPVariantType_Void;
}

} // namespace

// Null or empty text, text longer than INT_MAX, or a failed encode leaves no encoded result to
// copy.
void CZR_SwhxWriter::SetText(const char* text) {
    CZR_Base64 codec;
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    if (length > 0 && length <= INT_MAX &&
        !codec.Encode(reinterpret_cast<const unsigned char*>(text), static_cast<int>(length))) {
        codec.result.clear();
    }
    text_ = CopyText(codec.result.data(), codec.result.size());
}

// Only exactly 1 writes 't': 2 writes 'f'.
void CZR_SwhxWriter::WriteBool(int value) {
    buffer_ += value == 1 ? 't' : 'f';
}

// 0 writes "z" and -42 writes "i-42".
void CZR_SwhxWriter::WriteInt(int value) {
    if (value == 0) {
        buffer_ += 'z';
        return;
    }
    buffer_ += 'i';
    buffer_ += std::to_string(value);
}

// 2.5 writes "d2.500000"; if to_chars fails, only "d" is written, which the reader parses as 0.
void CZR_SwhxWriter::WriteDouble(double value) {
    char digits[400];
    const auto [end, error] =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 6);
    buffer_ += 'd';
    if (error == std::errc()) {
        buffer_.append(digits, end);
    }
}

// Null answers null; text that fails to decode answers an empty, non-null string.
std::unique_ptr<char[]> ZR_Base64DecodeText(const char* text) {
    if (text == nullptr) {
        return nullptr;
    }
    const size_t length = std::strlen(text);
    CZR_Base64 codec;
    if (length > INT_MAX || !codec.Decode(text, static_cast<int>(length))) {
        codec.result.clear();
    }
    return CopyText(codec.result.data(), codec.result.size());
}

// Characters that are not tags are skipped. Each tag replaces the previous value, freeing an
// earlier string, so "i12t" yields the boolean true. With no tag, `*variant` is left as it was.
// Otherwise the caller owns the stored string. The answer is always 0.
int CZR_SwhxReader::Read(const char* text, NPVariant* variant) {
    start_ = text != nullptr ? text : "";
    index_ = 0;
    length_ = std::strlen(start_);
    NPVariant value{};
    value.type = NPVariantType_Void;
    bool found = false;
    while (!AtEnd()) {
        const char tag = start_[index_++];
        if (std::strchr("ntfzidsj", tag) == nullptr) {
            continue;
        }
        ClearVariant(value);
        found = true;
        switch (tag) {
        case 'n':
            value.type = NPVariantType_Null;
            break;
        case 't':
        case 'f':
            value.type = NPVariantType_Bool;
            value.value.boolValue = tag == 't';
            break;
        case 'z':
        case 'i':
            value.type = NPVariantType_Int32;
            value.value.intValue = tag == 'i' ? ReadInt() : 0;
            break;
        case 'd':
            value.type = NPVariantType_Double;
            value.value.doubleValue = ReadDouble();
            break;
        // Tags 's' and 'j' reach here; only 'j' undoes escapes.
        default: {
            char* chars = ReadString(tag == 'j');
            value.type = NPVariantType_String;
            value.value.stringValue.UTF8Characters = chars;
            value.value.stringValue.UTF8Length = static_cast<uint32_t>(std::strlen(chars));
            break;
        }
        }
    }
    if (found && variant != nullptr) {
        *variant = value;
    } else {
        ClearVariant(value);
    }
    return 0;
}

// An optional "-" right after the tag, then decimal digits; a run too long for an int32 stays at
// the largest value of its sign instead of overflowing.
int CZR_SwhxReader::ReadInt() {
    const bool negative = !AtEnd() && start_[index_] == '-';
    if (negative) {
        ++index_;
    }
    // The negative limit is 2147483648, so "-2147483648" reaches INT_MIN, while "99999999999"
    // stops at INT_MAX.
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    long long value = 0;
    while (!AtEnd() && start_[index_] >= '0' && start_[index_] <= '9') {
        // Clamping at each step keeps value * 10 well inside long long.
        value = std::min(limit, value * 10 + (start_[index_++] - '0'));
    }
    return static_cast<int>(negative ? -value : value);
}

double CZR_SwhxReader::ReadDouble() {
    const size_t first = index_;
    while (!AtEnd() && IsDoubleChar(start_[index_])) {
        ++index_;
    }
    return ParseDouble(start_ + first, start_ + index_);
}

// A decimal length, one separator, then that many bytes, never more than the text still holds.
char* CZR_SwhxReader::ReadString(bool escaped) {
    // Any single character serves as the separator: "s5:hello" copies "hello". A declared 0 or
    // negative gives an empty string, and "s9:ab" is cut to "ab".
    const int declared = ReadInt();
    if (!AtEnd()) {
        ++index_;
    }
    const size_t count = declared > 0 ? std::min<size_t>(declared, length_ - index_) : 0;
    const char* bytes = start_ + index_;
    index_ += count;
    char* out = static_cast<char*>(std::malloc(count + 1));
    size_t written = 0;
    for (size_t i = 0; i < count;) {
        // A doubled backslash followed by n or r becomes a newline or carriage return and consumes
        // three bytes; any other doubled backslash becomes one backslash. Decoding never lengthens
        // the text, so count + 1 bytes suffice.
        const bool pair = escaped && bytes[i] == '\\' && i + 1 < count && bytes[i + 1] == '\\';
        if (!pair) {
            out[written++] = bytes[i++];
            continue;
        }
        const char next = i + 2 < count ? bytes[i + 2] : '\0';
        if (next == 'n' || next == 'r') {
            out[written++] = next == 'n' ? '\n' : '\r';
            i += 3;
            continue;
        }
        out[written++] = '\\';
        i += 2;
    }
    out[written] = '\0';
    return out;
}
