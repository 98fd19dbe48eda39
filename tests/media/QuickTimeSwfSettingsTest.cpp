/*
 * Checks how CZR_QuickTimeSwfSettings writes itself as a quicktime_swf XML element and reads one
 * back. The fixture writes through a real CZR_XmlWriter into a temporary file, then cuts off what
 * the writer adds on its own, so the element can be compared byte for byte. Reading goes the other
 * way: the element is saved to a file, loaded as a CZR_XmlDocument, and Read is called on a record
 * first copied from a chosen start. The parameterized cases compare the read record by writing it
 * out again, so reading and writing are checked against one expected string.
 */
#include "media/ZR_QuickTimeSwfSettings.h"
#include "tests/support/TestEnvironment.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace {

class SwfSettingsTest : public testing::Test {
protected:
    // Each test gets its own temporary folder; out.xml and in.xml inside it are overwritten by
    // every call.
    zr::test::TempDir dir{"swfsettings"};

    // What the record writes, without the writer's own trailer.
    std::string Written(const CZR_QuickTimeSwfSettings& settings) {
        // Writing nothing gives what the writer adds by itself around a body, which is then cut
        // from the real output.
        const std::string trailer = WrittenBy([](CZR_XmlWriter&) {});
        const std::string file =
            WrittenBy([&](CZR_XmlWriter& w) { EXPECT_TRUE(settings.Write(w)); });
        // std::min keeps the cut position at 0 when the output is shorter than the trailer, so
        // substr does not throw and the check fails instead.
        EXPECT_EQ(trailer, file.substr(file.size() - std::min(file.size(), trailer.size())));
        return file.substr(0, file.size() - std::min(file.size(), trailer.size()));
    }

    template <typename Body> std::string WrittenBy(Body body) {
        const std::string path = dir.str(true) + "out.xml";
        CZR_XmlWriterOptions options;
        // With no XML header, the output begins directly with the element.
        options.writeHeader = false;
        CZR_XmlWriter writer;
        EXPECT_TRUE(writer.Open(CZR_Path(path.c_str()), options, true));
        body(writer);
        EXPECT_TRUE(writer.Close());
        return zr::test::readFile(path);
    }

    // Reads the element into a record that starts from `start`.
    CZR_QuickTimeSwfSettings ReadInto(const CZR_QuickTimeSwfSettings& start,
                                      const std::string& element) {
        const std::string path = dir.str(true) + "in.xml";
        EXPECT_TRUE(zr::test::writeFile(path, element));
        CZR_XmlDocument document;
        EXPECT_TRUE(document.LoadFile(CZR_Path(path.c_str())));
        CZR_XmlNode node;
        EXPECT_TRUE(document.GetFirstChild(node));
        CZR_QuickTimeSwfSettings settings;
        // Starting from a copy shows which fields Read leaves alone: attributes that are absent
        // keep start's values.
        settings.CopyFrom(start);
        EXPECT_TRUE(settings.Read(node));
        return settings;
    }
};

// The defaults appear one attribute per field in this fixed order, ending with " />" and a
// newline.
TEST_F(SwfSettingsTest, DefaultRecordByteForByte) {
    EXPECT_EQ("<quicktime_swf swf_width=\"300\" swf_height=\"200\" width=\"300\" height=\"200\" "
              "alpha=\"none\" controller=\"standard\" match_movie_dimensions=\"true\" "
              "paused_at_start=\"false\" loop=\"false\" flatten_movie=\"true\" "
              "export_uncompressed_video=\"false\" />\n",
              Written(CZR_QuickTimeSwfSettings()));
}

// swf_width -1 is written as is. Alpha 1 writes "auto", and controller 2 has no word, so its value
// is written empty.
TEST_F(SwfSettingsTest, OtherValuesAndUnknownWords) {
    CZR_QuickTimeSwfSettings s;
    s.swfWidth = -1;
    s.height = 1080;
    s.alpha = 1;
    s.controller = 2;
    s.matchMovieDimensions = false;
    s.loop = true;
    EXPECT_EQ("<quicktime_swf swf_width=\"-1\" swf_height=\"200\" width=\"300\" height=\"1080\" "
              "alpha=\"auto\" controller=\"\" match_movie_dimensions=\"false\" "
              "paused_at_start=\"false\" loop=\"true\" flatten_movie=\"true\" "
              "export_uncompressed_video=\"false\" />\n",
              Written(s));
}

TEST_F(SwfSettingsTest, WrittenRecordReadsBack) {
    CZR_QuickTimeSwfSettings s;
    s.swfWidth = 550;
    s.swfHeight = 400;
    s.width = 640;
    s.height = 480;
    s.alpha = 1;
    s.controller = 0;
    s.pausedAtStart = true;
    s.exportUncompressedVideo = true;
    s.flattenMovie = false;
    // Reading into a default record means the changed fields can only come from the written
    // attributes.
    const CZR_QuickTimeSwfSettings back = ReadInto(CZR_QuickTimeSwfSettings(), Written(s));
    // Comparing the written text means the record needs no equality operator.
    EXPECT_EQ(Written(s), Written(back));
}

struct ReadCase {
    const char* name;
    const char* element;
    // Expected record as written.
    const char* expected;
};

// Lets gtest show each case by its name in test names and failure messages.
void PrintTo(const ReadCase& c, std::ostream* out) {
    *out << c.name;
}

class SwfSettingsRead : public SwfSettingsTest, public testing::WithParamInterface<ReadCase> {};

TEST_P(SwfSettingsRead, Fields) {
    CZR_QuickTimeSwfSettings start;
    // Alpha 0 writes as "none", so cases that leave alpha alone expect "none".
    start.alpha = 0;
    EXPECT_EQ(GetParam().expected, Written(ReadInto(start, GetParam().element)));
}

// Adjacent string literals join at compile time, so each case's expected element is one literal
// with the eleven values in the writer's attribute order.
#define ZR_RECORD(sw, sh, w, h, alpha, ctl, match, paused, loop, flat, raw)                        \
    "<quicktime_swf swf_width=\"" sw "\" swf_height=\"" sh "\" width=\"" w "\" height=\"" h        \
    "\" alpha=\"" alpha "\" controller=\"" ctl "\" match_movie_dimensions=\"" match                \
    "\" paused_at_start=\"" paused "\" loop=\"" loop "\" flatten_movie=\"" flat                    \
    "\" export_uncompressed_video=\"" raw "\" />\n"

// Alpha's word is matched with case: "AUTO" leaves alpha at its start value. Boolean words are
// not: "TRUE" and "True" both read as true. A lone attribute changes one field only. "tall" as a
// number reads as 0, "yes" for flatten_movie reads as false, and the unknown colour attribute is
// skipped.
INSTANTIATE_TEST_SUITE_P(
    Cases, SwfSettingsRead,
    testing::Values(ReadCase{"CapitalAutoLeavesAlpha", "<quicktime_swf alpha=\"AUTO\" />",
                             ZR_RECORD("300", "200", "300", "200", "none", "standard", "true",
                                       "false", "false", "true", "false")},
                    ReadCase{"CapitalTrueSetsLoop", "<quicktime_swf loop=\"TRUE\" />",
                             ZR_RECORD("300", "200", "300", "200", "none", "standard", "true",
                                       "false", "true", "true", "false")},
                    ReadCase{"WidthAlone", "<quicktime_swf width=\"640\" />",
                             ZR_RECORD("300", "200", "640", "200", "none", "standard", "true",
                                       "false", "false", "true", "false")},
                    ReadCase{"NoAttributes", "<quicktime_swf />",
                             ZR_RECORD("300", "200", "300", "200", "none", "standard", "true",
                                       "false", "false", "true", "false")},
                    ReadCase{
                        "UnknownIgnoredOthersRead",
                        "<quicktime_swf colour=\"red\" controller=\"none\" flatten_movie=\"yes\" "
                        "swf_height=\"tall\" alpha=\"auto\" paused_at_start=\"True\" />",
                        ZR_RECORD("300", "0", "300", "200", "auto", "none", "true", "true", "false",
                                  "false", "false")}),
    [](const testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

#undef ZR_RECORD

} // namespace
