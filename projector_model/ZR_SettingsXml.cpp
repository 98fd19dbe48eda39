/*
 * Writes settings attributes as name="value" text through an XML writer, and reads them back by
 * name into members, converting the text to bools, integers or enumeration words. Every writer
 * brackets its value between OpenAttribute and CloseAttribute. Every reader looks the attribute up
 * with Find and, only when it is present, passes its text to the matching Take function, so an
 * absent attribute leaves the member as it was.
 */
#include "projector_model/ZR_SettingsXml.h"

#include <strings.h>
#include <utility>

namespace ZR_SettingsXml {
namespace {

void OpenAttribute(CZR_XmlWriter& writer, const char* name) {
    // The leading blank separates this attribute from the element name or from the attribute
    // written before it.
    writer.WriteText(" ");
    writer.WriteText(name);
    writer.WriteText("=\"");
}

void CloseAttribute(CZR_XmlWriter& writer) {
    writer.WriteText("\"");
}

} // namespace

void WriteText(CZR_XmlWriter& writer, const char* name, const std::string& value) {
    OpenAttribute(writer, name);
    writer.WriteEscaped(value.c_str());
    CloseAttribute(writer);
}

void WritePath(CZR_XmlWriter& writer, const char* name, const CZR_Path& value) {
    OpenAttribute(writer, name);
    writer.WritePath(value);
    CloseAttribute(writer);
}

void WriteBool(CZR_XmlWriter& writer, const char* name, bool value) {
    OpenAttribute(writer, name);
    writer.WriteBool(value);
    CloseAttribute(writer);
}

void WriteLong(CZR_XmlWriter& writer, const char* name, int32_t value) {
    OpenAttribute(writer, name);
    writer.WriteLong(value);
    CloseAttribute(writer);
}

void WriteULong(CZR_XmlWriter& writer, const char* name, uint32_t value) {
    OpenAttribute(writer, name);
    writer.WriteULong(value);
    CloseAttribute(writer);
}

void WriteWord(CZR_XmlWriter& writer, const char* name, const ZR_SettingsWords& words,
               int64_t value) {
    OpenAttribute(writer, name);
    // A value outside the table gives an empty view, so the attribute is written as name="".
    writer.WriteText(words.WordOf(value));
    CloseAttribute(writer);
}

uint32_t ParseDecimal(std::string_view text) {
    // The arithmetic is unsigned 32-bit, so long digit runs wrap instead of overflowing, and a
    // minus sign is applied as 0u - value. For example, " \t-5x" skips the blanks, reads 5 and
    // returns 4294967291, which TakeLong casts back to -5.
    size_t i = 0;
    // Skips the space and the characters tab through carriage return, which is the set isspace
    // accepts in the C locale.
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    uint32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10u + static_cast<uint32_t>(text[i] - '0');
    }
    return negative ? 0u - value : value;
}

bool AttributeReader::Find(const char* name, std::string& value) {
    return attributes_.FindText(name, value);
}

void AttributeReader::ReadText(const char* name, std::string& member) {
    std::string value;
    if (Find(name, value)) {
        member = std::move(value);
    }
}

void TakeBool(std::string_view value, bool& member) {
    // Exactly four characters are required, so " true" or "true1" read as false. A present
    // attribute therefore always overwrites the member.
    member = value.size() == 4 && strncasecmp(value.data(), "true", 4) == 0;
}

void TakeLong(std::string_view value, int32_t& member) {
    // The cast keeps the low 32 bits, so "4294967295" reads as -1.
    member = static_cast<int32_t>(ParseDecimal(value));
}

void TakeULong(std::string_view value, uint32_t& member) {
    member = ParseDecimal(value);
}

void TakeWord(std::string_view value, const ZR_SettingsWords& words, int32_t& member) {
    words.ValueOf(value, member);
}

void TakeWord(std::string_view value, const ZR_SettingsWords& words, uint32_t& member) {
    int32_t word = 0;
    // The value is read into a local first, so the unsigned member changes only when the word is
    // known.
    if (words.ValueOf(value, word)) {
        member = static_cast<uint32_t>(word);
    }
}

void AttributeReader::ReadBool(const char* name, bool& member) {
    std::string value;
    if (Find(name, value)) {
        TakeBool(value, member);
    }
}

void AttributeReader::ReadLong(const char* name, int32_t& member) {
    std::string value;
    if (Find(name, value)) {
        TakeLong(value, member);
    }
}

void AttributeReader::ReadULong(const char* name, uint32_t& member) {
    std::string value;
    if (Find(name, value)) {
        TakeULong(value, member);
    }
}

void AttributeReader::ReadWord(const char* name, const ZR_SettingsWords& words, int32_t& member) {
    std::string value;
    if (Find(name, value)) {
        TakeWord(value, words, member);
    }
}

void AttributeReader::ReadWord(const char* name, const ZR_SettingsWords& words, uint32_t& member) {
    std::string value;
    if (Find(name, value)) {
        TakeWord(value, words, member);
    }
}

} // namespace ZR_SettingsXml
