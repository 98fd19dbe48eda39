#include "runtime/ZR_ApiFamily.h"

#include "foundation/ZR_Base64.h"
#include "foundation/ZR_DateTime.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The six characters isspace accepts in the C locale, so SkipBlanks skips what atol and strtod
// would.
constexpr std::string_view kBlanks = " \t\n\v\f\r";

// The text with the leading blanks that atol and strtod skip removed.
std::string_view SkipBlanks(std::string_view text) {
    // All-blank or empty text finds no position and yields the empty view.
    const size_t start = text.find_first_not_of(kBlanks);
    return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Whether a decimal number that does not fit a double is too large rather than too small, by the
// power of ten of its first significant digit.
bool Overflows(std::string_view number) {
    // magnitude ends as the power of ten just above the number. Its integer part adds one per
    // digit from the first nonzero digit on. Its fraction subtracts one per zero before any
    // nonzero digit. The exponent then shifts it. For "123.4e2" it is 3 + 2 = 5, and for "0.004"
    // it is -2.
    size_t i = number.empty() || number[0] != '-' ? 0 : 1;
    int64_t magnitude = 0;
    bool significant = false;
    for (; i < number.size() && IsDigit(number[i]); ++i) {
        significant = significant || number[i] != '0';
        magnitude += significant ? 1 : 0;
    }
    if (i < number.size() && number[i] == '.') {
        for (++i; i < number.size() && IsDigit(number[i]); ++i) {
            significant = significant || number[i] != '0';
            magnitude -= significant ? 0 : 1;
        }
    }
    // The text is only what from_chars accepted, so an 'e' here always has at least one digit
    // after it, with an optional sign.
    if (i + 1 < number.size() && (number[i] == 'e' || number[i] == 'E')) {
        std::string_view exponent = number.substr(i + 1);
        const bool negative = exponent[0] == '-';
        exponent.remove_prefix(exponent[0] == '-' || exponent[0] == '+' ? 1 : 0);
        int64_t value = 0;
        for (const char c : exponent) {
            // The exponent is capped at 2^40 so that a very long exponent cannot overflow int64_t,
            // and any value that large already decides the answer.
            value = std::min<int64_t>(value * 10 + (c - '0'), int64_t(1) << 40);
        }
        magnitude += negative ? -value : value;
    }
    // A positive magnitude means the number is at least 1, so an out-of-range value overflowed.
    // Otherwise it underflowed. For example, "1e400" gives 401, and "1e-400" gives -399.
    return magnitude > 0;
}

// ASCII case-insensitive comparison with "true", so "TRUE" and "True" match. " true" or "true1" do
// not, because the length must be exactly four.
bool EqualsTrue(std::string_view text) {
    constexpr std::string_view kTrue = "true";
    if (text.size() != kTrue.size()) {
        return false;
    }
    for (size_t i = 0; i < kTrue.size(); ++i) {
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? char(text[i] - 'A' + 'a') : text[i];
        if (c != kTrue[i]) {
            return false;
        }
    }
    return true;
}

// The decoded bytes of a base64 argument; empty when it is missing or not base64.
std::vector<unsigned char> DecodeBytes(const ZR_ApiArgs& args, uint32_t index) {
    const std::string_view text = args.Text(index);
    CZR_Base64 codec;
    // The codec takes an int length, so longer text is refused before the cast. A failed decode
    // also yields no bytes.
    if (text.size() > INT_MAX || !codec.Decode(text.data(), static_cast<int>(text.size()))) {
        return {};
    }
    return std::move(codec.result);
}

// The decoded text up to its first NUL.
std::string_view AsText(const std::vector<unsigned char>& bytes) {
    const std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // With no NUL, find gives npos and substr keeps the whole text. The view points into bytes, so
    // it must not outlive that vector.
    return all.substr(0, all.find('\0'));
}

void AppendBase64(std::string& out, std::string_view text) {
    CZR_Base64 codec;
    // On an oversized text or a failed encode, nothing is appended, which leaves out unchanged.
    if (text.size() > INT_MAX || !codec.Encode(reinterpret_cast<const unsigned char*>(text.data()),
                                               static_cast<int>(text.size()))) {
        return;
    }
    out.append(reinterpret_cast<const char*>(codec.result.data()), codec.result.size());
}

std::string_view NulTerminatedOrEmpty(const char* text) {
    return text == nullptr ? std::string_view() : std::string_view(text);
}

char* NumberText(std::string_view digits) {
    std::string text;
    // 17 is the length of "<number>" (8) plus "</number>" (9), so the append never reallocates.
    text.reserve(digits.size() + 17);
    text.append("<number>").append(digits).append("</number>");
    return ZR_ApiNewText(text);
}

} // namespace

std::string_view ZR_ApiArgs::Text(uint32_t index) const {
    // A null array, an index at or past count, or a non-string variant all read as empty, so
    // handlers may ask for arguments the movie never sent.
    if (values == nullptr || index >= count || values[index].type != NPVariantType_String) {
        return {};
    }
    const NPString& s = values[index].value.stringValue;
    if (s.UTF8Characters == nullptr) {
        return {};
    }
    // The view borrows the variant's UTF-8 buffer without copying it, so it is valid only while
    // the request's arguments are.
    return std::string_view(s.UTF8Characters, s.UTF8Length);
}

std::unique_ptr<char[]> CZR_ApiFamily::DecodeText(const ZR_ApiArgs& args, uint32_t index) {
    const std::vector<unsigned char> bytes = DecodeBytes(args, index);
    const std::string_view text = AsText(bytes);
    // The copy is never null and always NUL-terminated, even when decoding failed, so callers can
    // pass .get() to C string functions directly.
    auto copy = std::make_unique<char[]>(text.size() + 1);
    std::copy(text.begin(), text.end(), copy.get());
    copy[text.size()] = '\0';
    return copy;
}

CZR_Path CZR_ApiFamily::DecodePath(const ZR_ApiArgs& args, uint32_t index) {
    const std::vector<unsigned char> bytes = DecodeBytes(args, index);
    // The path is built from the decoded text up to its first NUL. A missing or bad argument gives
    // a path from the empty string.
    return CZR_Path(std::string(AsText(bytes)));
}

bool CZR_ApiFamily::DecodeBool(const ZR_ApiArgs& args, uint32_t index) {
    const std::vector<unsigned char> bytes = DecodeBytes(args, index);
    // The argument is base64 that must decode to "true" in any letter case. Anything else,
    // including a failed decode, is false.
    return EqualsTrue(AsText(bytes));
}

bool CZR_ApiFamily::IsTrue(const ZR_ApiArgs& args, uint32_t index) {
    const std::string_view text = args.Text(index);
    // Unlike DecodeBool, this reads the raw argument text, cut at its first NUL, without base64
    // decoding.
    return EqualsTrue(text.substr(0, text.find('\0')));
}

int32_t CZR_ApiFamily::ToInt(const ZR_ApiArgs& args, uint32_t index) {
    std::string_view text = SkipBlanks(args.Text(index));
    bool negative = false;
    // Only one sign is taken, so "+-5" stops at the '-' and reads 0.
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            break;
        }
        // Accumulation is capped at INT32_MAX + 1, so any number of digits cannot overflow
        // int64_t. That cap is exactly the magnitude of INT32_MIN.
        value = std::min<int64_t>(value * 10 + (c - '0'), int64_t(INT32_MAX) + 1);
    }
    // "-3000000000" is capped to 2147483648 and negated to INT32_MIN. "99999999999" is clamped to
    // INT32_MAX.
    value = negative ? -value : std::min<int64_t>(value, INT32_MAX);
    return static_cast<int32_t>(value);
}

double CZR_ApiFamily::ToDouble(const ZR_ApiArgs& args, uint32_t index) {
    std::string_view text = SkipBlanks(args.Text(index));
    // from_chars rejects a leading '+', so it is dropped here. "+-1" is refused outright, because
    // strtod would not read a second sign either.
    if (!text.empty() && text[0] == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text[0] == '-') {
            return 0.0;
        }
    }
    double value = 0.0;
    // from_chars works in the classic locale regardless of the process locale, and it stops at the
    // first character that cannot continue the number.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // After an out-of-range error, end marks the end of the text that was read, so Overflows sees
    // only the number and not any trailing text.
    if (error == std::errc::result_out_of_range) {
        // strtod's answers: the largest magnitude or zero, with the number's sign.
        value = Overflows(text.substr(0, size_t(end - text.data()))) ? HUGE_VAL : 0.0;
        return text[0] == '-' ? -value : value;
    }
    // Invalid input, such as empty or non-numeric text, gives 0.0, as strtod would.
    return error == std::errc() ? value : 0.0;
}

char* CZR_ApiFamily::ResultNull() {
    return ZR_ApiNewText("<null/>");
}

char* CZR_ApiFamily::ResultBool(bool value) {
    return ZR_ApiNewText(value ? "<true/>" : "<false/>");
}

char* CZR_ApiFamily::ResultInt(int32_t value) {
    // 16 bytes holds the 11 characters of INT32_MIN.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return NumberText(std::string_view(digits, size_t(end - digits)));
}

char* CZR_ApiFamily::ResultInt64(int32_t high, uint32_t low) {
    // high supplies the upper 32 bits and low the lower 32 bits. high = -1 with low = 0xFFFFFFFF
    // reassembles to -1, and high = 1 with low = 0 gives 4294967296.
    const auto value =
        static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) | low);
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return NumberText(std::string_view(digits, size_t(end - digits)));
}

char* CZR_ApiFamily::ResultNumber(double value, int width, int precision) {
    // A double in fixed notation can run to over three hundred digits before the point.
    const int decimals = precision < 0 ? 6 : precision;
    // The buffer is sized for the requested decimals plus the integer digits a fixed double can
    // need. to_chars then writes into it, and the string is trimmed to the length written.
    std::string digits(size_t(decimals) + 330, '\0');
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value,
                                      std::chars_format::fixed, decimals);
    digits.resize(size_t(result.ptr - digits.data()));
    // Padding goes on the left with spaces, as for "%*f". For 3.14159 with width 8 and precision
    // 2, "3.14" becomes "    3.14". Text already at or past the width is left as is.
    if (width > 0 && digits.size() < size_t(width)) {
        digits.insert(0, size_t(width) - digits.size(), ' ');
    }
    return NumberText(digits);
}

char* CZR_ApiFamily::ResultTwoDecimals(double value) {
    // Gives no padding and exactly two decimals, so 1.5 becomes "1.50".
    return ResultNumber(value, -1, 2);
}

char* CZR_ApiFamily::ResultString(const char* text, bool encode) {
    std::string result = "<string>";
    // A null text becomes the empty string, so the result is "<string></string>".
    ZR_ApiAppendString(result, NulTerminatedOrEmpty(text), encode);
    result += "</string>";
    return ZR_ApiNewText(result);
}

char* CZR_ApiFamily::ResultFourCC(uint32_t code, bool encode) {
    // Bytes go most significant first with a NUL terminator, so a zero byte ends the string early.
    const char bytes[5] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code), 0};
    return ResultString(bytes, encode);
}

char* CZR_ApiFamily::ResultDate(const CZR_DateTime& date) {
    CZR_ApiCompositeText object = CZR_ApiCompositeText::Object();
    object.AddNumber("year", date.GetYear());
    // The month is written one lower than GetMonth returns, so a date whose GetMonth is 3 is sent
    // as 2.
    object.AddNumber("month", date.GetMonth() - 1);
    object.AddNumber("date", date.GetDay());
    object.AddNumber("hour", date.GetHour());
    object.AddNumber("minute", date.GetMinute());
    object.AddNumber("second", date.GetSecond());
    return object.Finish();
}

const char* CZR_ApiFamily::EncodeText(const char* text) {
    // Clearing first means each call returns only its own text. Callers must copy the result
    // before calling again.
    scratch.clear();
    AppendBase64(scratch, NulTerminatedOrEmpty(text));
    return scratch.c_str();
}

char* ZR_ApiNewText(std::string_view text) {
    // Allocated with malloc, so callers release it with free, not delete.
    auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy == nullptr) {
        return nullptr;
    }
    std::copy(text.begin(), text.end(), copy);
    copy[text.size()] = '\0';
    return copy;
}

void ZR_ApiAppendInt(std::string& out, int64_t value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    // The digits are wrapped directly, without NumberText's separate allocation, because the text
    // is appended to a larger result.
    out.append("<number>").append(digits, end).append("</number>");
}

void ZR_ApiAppendString(std::string& out, std::string_view text, bool encode) {
    if (encode) {
        // Base64 output needs no XML escaping, so only the plain branch escapes.
        AppendBase64(out, text);
    } else {
        ZR_AppendXmlEscaped(out, text);
    }
}

// The opening tag is written now, and Finish appends the matching closing tag chosen by the same
// flag.
CZR_ApiCompositeText::CZR_ApiCompositeText(bool array)
    : array(array), text(array ? "<array>" : "<object>") {}

void CZR_ApiCompositeText::AddProperty(std::string_view id, std::string_view value) {
    text.append("<property id='").append(id).append("'>").append(value).append("</property>");
}

void CZR_ApiCompositeText::AddElement(std::string_view value) {
    char digits[16];
    // elements counts the members added through this method, so members get ids "0", "1" and so
    // on. Sixteen bytes holds any uint32_t.
    const auto end = std::to_chars(digits, digits + sizeof digits, elements++).ptr;
    AddProperty(std::string_view(digits, size_t(end - digits)), value);
}

void CZR_ApiCompositeText::AddNumber(std::string_view id, int32_t value) {
    text.append("<property id='").append(id).append("'>");
    ZR_ApiAppendInt(text, value);
    text.append("</property>");
}

// Nothing should be added after this call, because the closing tag has already been appended.
char* CZR_ApiCompositeText::Finish() {
    text.append(array ? "</array>" : "</object>");
    return ZR_ApiNewText(text);
}

char* ZR_ApiResultPair(const char* first, int32_t a, const char* second, int32_t b) {
    CZR_ApiCompositeText object = CZR_ApiCompositeText::Object();
    // The names are written as given, for example "w" then "h".
    object.AddNumber(first, a);
    object.AddNumber(second, b);
    return object.Finish();
}

int CZR_ApiHandleCounter::Next() {
    // Once INT_MAX has been given, last stays there and every later call returns 0, so the counter
    // never wraps to a handle already in use.
    if (last == INT_MAX) {
        return 0;
    }
    return ++last;
}
