#pragma once

// Attribute writing and reading shared by the project form and the runtime settings file.
// Attributes are written as a blank, the name, "=" and the value between double quotes; they
// are read by name, and a missing attribute leaves the member as it was.

#include "projector_model/ZR_SettingsWords.h"

#include "foundation/ZR_Path.h"
#include "foundation/ZR_XmlReader.h"
#include "foundation/ZR_XmlWriter.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ZR_SettingsXml {

void WriteText(CZR_XmlWriter& writer, const char* name, const std::string& value);
void WritePath(CZR_XmlWriter& writer, const char* name, const CZR_Path& value);
void WriteBool(CZR_XmlWriter& writer, const char* name, bool value);
void WriteLong(CZR_XmlWriter& writer, const char* name, int32_t value);
void WriteULong(CZR_XmlWriter& writer, const char* name, uint32_t value);
// An out-of-range value is written as an empty value.
void WriteWord(CZR_XmlWriter& writer, const char* name, const ZR_SettingsWords& words,
               int64_t value);

// The text read as a decimal integer the way atol reads it (leading blanks and a sign, digits
// up to the first other character, 0 when there are none), kept to its low 32 bits.
uint32_t ParseDecimal(std::string_view text);

// How a present attribute's decoded value is taken into a member; the readers below use them.
// True when the value is "true" in any case.
void TakeBool(std::string_view value, bool& member);
void TakeLong(std::string_view value, int32_t& member);
void TakeULong(std::string_view value, uint32_t& member);
// An unknown word leaves the member unchanged.
void TakeWord(std::string_view value, const ZR_SettingsWords& words, int32_t& member);
void TakeWord(std::string_view value, const ZR_SettingsWords& words, uint32_t& member);

class AttributeReader {
public:
    explicit AttributeReader(CZR_XmlAttributes& attributes) : attributes_(attributes) {}

    // The decoded value of a present attribute.
    [[nodiscard]] bool Find(const char* name, std::string& value);
    void ReadText(const char* name, std::string& member);
    // True when the value is "true" in any case.
    void ReadBool(const char* name, bool& member);
    void ReadLong(const char* name, int32_t& member);
    void ReadULong(const char* name, uint32_t& member);
    // An unknown word leaves the member unchanged.
    void ReadWord(const char* name, const ZR_SettingsWords& words, int32_t& member);
    void ReadWord(const char* name, const ZR_SettingsWords& words, uint32_t& member);

private:
    CZR_XmlAttributes& attributes_;
};

// Calls visit(child) for every child element of the element whose name is exactly the given one,
// in document order, until a visit answers false; answers false then, else true.
template <class Visit>
bool ForEachChildNamed(CZR_XmlNode& element, std::string_view name, Visit visit) {
    CZR_XmlNodeList children;
    if (!element.GetChildren(children)) {
        return true;
    }
    const int count = children.GetCount();
    for (int i = 0; i < count; ++i) {
        CZR_XmlNode child; // a fresh node: GetItem leaves a filled node as it was
        if (children.GetItem(i, child) && child.GetNameView() == name && !visit(child)) {
            return false;
        }
    }
    return true;
}

} // namespace ZR_SettingsXml
