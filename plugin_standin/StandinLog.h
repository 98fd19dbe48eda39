#pragma once

// One JSON object per line, appended to the file named by ZR_STANDIN_LOG.

#include "platform/npapi/NPAPI.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace standin {

// A JSON string literal; valid UTF-8 passes as it is, other bytes become \u00XX.
std::string JsonString(std::string_view text);
std::string JsonVariant(const NPVariant& value);

class LogLine {
public:
    explicit LogLine(std::string_view call);
    LogLine& num(const char* key, int64_t value);
    LogLine& real(const char* key, double value);
    LogLine& flag(const char* key, bool value);
    // A null text is written as null.
    LogLine& text(const char* key, const char* value);
    LogLine& text(const char* key, std::string_view value);
    LogLine& json(const char* key, std::string_view json);
    // Appends the line; does nothing when no log is named.
    void write();

private:
    std::string line_;
};

} // namespace standin
