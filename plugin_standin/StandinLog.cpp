/*
 * Builds newline-delimited JSON log records. JsonString turns text into a JSON string literal,
 * using Utf8Length to decide which bytes pass through unchanged. JsonVariant renders an NPVariant
 * as an object with a "type" and, for value-carrying types, a "value". A LogLine starts a record
 * from a call name, and each chainable setter appends one ",key:value" pair whose value is already
 * JSON. Nothing reaches the file until write closes the object and appends it.
 */
#include "plugin_standin/StandinLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace standin {
namespace {

// Length of the valid UTF-8 sequence at `i`, 0 when there is none.
size_t Utf8Length(std::string_view text, size_t i) {
    // The lead byte sets the length: below 0x80 gives 1, top bits 110 give 2, 1110 give 3, and
    // 11110 give 4. Anything else gives 0, including a continuation byte or 0xF8 and above. For
    // example, 0xC3 >> 5 is 6, so the length is 2.
    uint8_t c = uint8_t(text[i]);
    size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // The sequence must fit in the text, so a lone 0xC3 as the last byte returns 0. Lead bytes
    // 0xC0 and 0xC1 are also refused for two-byte sequences.
    if (length == 0 || i + length > text.size() || (length == 2 && c < 0xC2))
        return 0;
    // Each following byte must have the form 10xxxxxx, or the whole sequence counts as invalid and
    // returns 0.
    for (size_t k = 1; k < length; ++k)
        if ((uint8_t(text[i + k]) & 0xC0) != 0x80)
            return 0;
    return length;
}

} // namespace

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        char c = text[i];
        // This is computed before the quote test. A quote or backslash always has length 1, so it
        // still takes the escaping branch.
        size_t length = Utf8Length(text, i);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (length > 1) {
            // A valid multi-byte sequence is copied whole, and the index jumps past it instead of
            // taking the single-byte step.
            out.append(text.substr(i, length));
            i += length;
            continue;
        } else if (length == 0 || uint8_t(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(uint8_t(c)));
            out += escaped;
        } else {
            out += c;
        }
        ++i;
    }
    return out + "\"";
}

std::string JsonVariant(const NPVariant& value) {
    switch (value.type) {
    case NPVariantType_Void:
        return R"({"type":"void"})";
    case NPVariantType_Null:
        return R"({"type":"null"})";
    case NPVariantType_Bool:
        return std::string(R"({"type":"bool","value":)") +
               (value.value.boolValue ? "true" : "false") + "}";
    case NPVariantType_Int32:
        return R"({"type":"int32","value":)" + std::to_string(value.value.intValue) + "}";
    case NPVariantType_Double: {
        char number[64];
        // Seventeen significant digits are enough to print any double so that it reads back as the
        // same value.
        std::snprintf(number, sizeof number, "%.17g", value.value.doubleValue);
        return R"({"type":"double","value":)" + std::string(number) + "}";
    }
    case NPVariantType_String: {
        const NPString& s = value.value.stringValue;
        // A null character pointer is logged as an empty string, whatever the length field says.
        std::string_view text = s.UTF8Characters ? std::string_view(s.UTF8Characters, s.UTF8Length)
                                                 : std::string_view();
        return R"({"type":"string","value":)" + JsonString(text) + "}";
    }
    case NPVariantType_Object:
        return R"({"type":"object"})";
    }
    // This is reached only for a type value outside the enumerators handled above, and it records
    // that number.
    return R"({"type":"invalid","value":)" + std::to_string(int(value.type)) + "}";
}

// The object is left open here; write adds the closing brace, so every setter can simply prepend a
// comma.
LogLine::LogLine(std::string_view call) : line_("{\"call\":" + JsonString(call)) {}

LogLine& LogLine::num(const char* key, int64_t value) {
    return json(key, std::to_string(value));
}

LogLine& LogLine::real(const char* key, double value) {
    char number[64];
    std::snprintf(number, sizeof number, "%.17g", value);
    return json(key, number);
}

LogLine& LogLine::flag(const char* key, bool value) {
    return json(key, value ? "true" : "false");
}

LogLine& LogLine::text(const char* key, const char* value) {
    // A null pointer is logged as JSON null instead of being read.
    return value ? text(key, std::string_view(value)) : json(key, "null");
}

LogLine& LogLine::text(const char* key, std::string_view value) {
    return json(key, JsonString(value));
}

// The key is escaped, but the value is inserted verbatim, so callers must pass text that is
// already valid JSON.
LogLine& LogLine::json(const char* key, std::string_view json) {
    line_ += ",";
    line_ += JsonString(key);
    line_ += ":";
    line_ += json;
    return *this;
}

void LogLine::write() {
    // When the variable is unset or empty, write returns before opening anything, so logging costs
    // only the string building.
    const char* path = std::getenv("ZR_STANDIN_LOG");
    if (!path || !*path)
        return;
    // The file is reopened for every line. O_APPEND makes each write land at the current end, and
    // a new file gets mode 0600. A failed open silently drops the line.
    int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    std::string out = line_ + "}\n";
    // One write per line keeps lines whole when several writers append.
    [[maybe_unused]] ssize_t written = ::write(fd, out.data(), out.size());
    ::close(fd);
}

} // namespace standin
