/*
 * Writes the SWF-to-movie export options as the attributes of one XML element and reads them back.
 * Write emits every field in a fixed order through small helpers. Read looks up each attribute
 * through AttributeReader, which changes a field only when its attribute is present, so fields
 * without one keep their current values.
 */
#include "media/ZR_QuickTimeSwfSettings.h"

#include <strings.h>

namespace {

const char* const kAlphaWords[] = {"none", "auto"};
const char* const kControllerWords[] = {"none", "standard"};

// Values other than 0 and 1 have no word and are written as an empty attribute value.
const char* WordOf(int32_t value, const char* const (&words)[2]) {
    return value == 0 || value == 1 ? words[value] : "";
}

void WriteAttribute(CZR_XmlWriter& writer, const char* name) {
    // Opens an attribute as a space, the name, an equals sign and a quote; each caller then writes
    // the value and the closing quote.
    writer.WriteText(" ").WriteText(name).WriteText("=\"");
}

void WriteInt(CZR_XmlWriter& writer, const char* name, int32_t value) {
    WriteAttribute(writer, name);
    writer.WriteLong(value).WriteText("\"");
}

void WriteWord(CZR_XmlWriter& writer, const char* name, const char* word) {
    WriteAttribute(writer, name);
    writer.WriteText(word).WriteText("\"");
}

void WriteFlag(CZR_XmlWriter& writer, const char* name, bool value) {
    WriteAttribute(writer, name);
    writer.WriteBool(value).WriteText("\"");
}

class AttributeReader {
public:
    explicit AttributeReader(const CZR_XmlAttributes& attributes) : attributes(attributes) {}

    void Int(const char* name, int32_t& field) const {
        CZR_XmlNode value;
        if (attributes.Find(name, value)) {
            field = value.GetInt(0);
        }
    }
    // Matching is exact and case-sensitive, and text matching neither word leaves the field as it
    // was; e.g. "auto" sets alpha to 1, while "Auto" leaves it unchanged.
    void Word(const char* name, const char* const (&words)[2], int32_t& field) const {
        CZR_XmlNode value;
        if (!attributes.Find(name, value)) {
            return;
        }
        const std::string text = value.GetTextString("");
        for (int32_t i = 0; i < 2; ++i) {
            if (text == words[i]) {
                field = i;
            }
        }
    }
    void Flag(const char* name, bool& field) const {
        CZR_XmlNode value;
        if (attributes.Find(name, value)) {
            // Any text other than "true" in some letter case, including "1" or "yes", sets the
            // flag to false.
            field = strcasecmp(value.GetTextString("").c_str(), "true") == 0;
        }
    }

private:
    const CZR_XmlAttributes& attributes;
};

} // namespace

void CZR_QuickTimeSwfSettings::CopyFrom(const CZR_QuickTimeSwfSettings& other) {
    *this = other;
}

bool CZR_QuickTimeSwfSettings::Write(CZR_XmlWriter& writer) const {
    writer.WriteText("<quicktime_swf");
    WriteInt(writer, "swf_width", swfWidth);
    WriteInt(writer, "swf_height", swfHeight);
    WriteInt(writer, "width", width);
    WriteInt(writer, "height", height);
    WriteWord(writer, "alpha", WordOf(alpha, kAlphaWords));
    WriteWord(writer, "controller", WordOf(controller, kControllerWords));
    WriteFlag(writer, "match_movie_dimensions", matchMovieDimensions);
    WriteFlag(writer, "paused_at_start", pausedAtStart);
    WriteFlag(writer, "loop", loop);
    WriteFlag(writer, "flatten_movie", flattenMovie);
    WriteFlag(writer, "export_uncompressed_video", exportUncompressedVideo);
    writer.WriteText(" />\n");
    return true;
}

bool CZR_QuickTimeSwfSettings::Read(const CZR_XmlNode& element) {
    CZR_XmlAttributes attributes;
    // An element without attributes leaves every field unchanged and still counts as read.
    if (!element.GetAttributes(attributes)) {
        return true;
    }
    const AttributeReader reader(attributes);
    reader.Int("swf_width", swfWidth);
    reader.Int("swf_height", swfHeight);
    reader.Int("width", width);
    reader.Int("height", height);
    reader.Word("alpha", kAlphaWords, alpha);
    reader.Word("controller", kControllerWords, controller);
    reader.Flag("match_movie_dimensions", matchMovieDimensions);
    reader.Flag("paused_at_start", pausedAtStart);
    reader.Flag("loop", loop);
    reader.Flag("flatten_movie", flattenMovie);
    reader.Flag("export_uncompressed_video", exportUncompressedVideo);
    return true;
}
