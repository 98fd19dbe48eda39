// The stand-in plug-in's reading of test movies and of their scripts.

#include "plugin_standin/StandinScript.h"
#include "plugin_standin/movie/ZR_StandinMovie.h"
#include "tests/support/CaseName.h"
#include "tests/support/StandinHarness.h"
#include "tests/support/TestEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Copies the generated movie bytes into a string so the tests can take string_view prefixes of it.
std::string Bytes(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Writes the same movie once plain and once compressed. Both forms must read back with version 10,
// the same size and the same script, and the 24-bit colour 0xFF8000 reads back with a full alpha
// byte as 0xFFFF8000.
TEST(StandinMovie, HeaderBackgroundAndScriptOfBothForms) {
    zr::test::TempDir dir;
    for (bool compressed : {false, true}) {
        const auto path = zr::test::writeStandinMovie(dir.path(), "m.swf", 550, 400, 0xFF8000,
                                                      "#standin\nstype 3\n", compressed);
        const standin::MovieInfo info = standin::ReadMovie(zr::test::readFile(path));
        EXPECT_TRUE(info.ok);
        EXPECT_EQ(info.compressed, compressed);
        EXPECT_EQ(info.version, 10);
        EXPECT_EQ(info.widthPixels, 550);
        EXPECT_EQ(info.heightPixels, 400);
        EXPECT_EQ(info.background, 0xFFFF8000u);
        EXPECT_EQ(info.metadata, "#standin\nstype 3\n");
        EXPECT_TRUE(standin::IsScript(info.metadata));
    }
}

// Every prefix shorter than the whole movie is fed to the reader. Prefixes of 0 to 18 bytes must
// fail and prefixes of 19 or more must succeed.
TEST(StandinMovie, EveryTruncationReadsWithinTheBytes) {
    const std::string whole = Bytes(ZR_StandinMovieBytes(100, 50, 0x102030, "#standin\n"));
    for (size_t length = 0; length < whole.size(); ++length) {
        const standin::MovieInfo info =
            standin::ReadMovie(std::string_view(whole).substr(0, length));
        // The header: signature and length 8 bytes, this frame rectangle 7, rate and count 4.
        EXPECT_EQ(info.ok, length >= 19) << length;
    }
}

TEST(StandinMovie, CompressedBodyStopsAtTheDeclaredLength) {
    zr::test::TempDir dir;
    const auto path =
        zr::test::writeStandinMovie(dir.path(), "c.swf", 10, 10, 0, "#standin\n", true);
    std::string compressed = zr::test::readFile(path);
    // Claim a header-only movie: the tags past the declared length are not read.
    compressed[4] = 21;
    // Bytes 4 to 7 hold the declared total length as a little-endian 32-bit count, here 21. No
    // script is found past it, and the background keeps its default of 0xFFFFFFFF.
    compressed[5] = compressed[6] = compressed[7] = 0;
    const standin::MovieInfo info = standin::ReadMovie(compressed);
    EXPECT_TRUE(info.ok);
    EXPECT_EQ(info.metadata, "");
    EXPECT_EQ(info.background, 0xFFFFFFFFu);
}

// Empty text, a bare start of a signature, another image format and a signature the reader does
// not take each give a failed read.
TEST(StandinMovie, OtherFilesAreNoMovies) {
    for (const char* text : {"", "FW", "GIF89a...", "ZWS\x0a\0\0\0\0"})
        EXPECT_FALSE(standin::ReadMovie(text).ok) << text;
}

// One line for the word splitter and the words it must yield, in order.
struct WordsCase {
    const char* line;
    std::vector<std::string> words;
};

// Blanks and tabs separate words, and a quoted word keeps its blanks. Escaped quote, backslash, n,
// t and x with two hex digits are decoded. An unterminated quote or a trailing backslash keeps
// what was read, and an empty line gives no words.
const WordsCase kWordsCases[] = {
    {"request Api.onInit a b", {"request", "Api.onInit", "a", "b"}},
    {"  eval\t\"x = 1;\"  ", {"eval", "x = 1;"}},
    {R"(s "a \"q\" \\ \n\t\x41\x4")",
     {"s", "a \"q\" \\ \n\tAx4"}}, // a short \x is an unknown escape
    {R"(x "unterminated)", {"x", "unterminated"}},
    {R"(x "ends in escape\)", {"x", "ends in escape\\"}},
    {"", {}},
};

// Lets googletest print a case by its line in failure messages instead of by its raw bytes.
void PrintTo(const WordsCase& c, std::ostream* out) {
    *out << c.line;
}

class StandinWords : public ::testing::TestWithParam<WordsCase> {};

TEST_P(StandinWords, SplitsAtBlanksKeepingQuotedWords) {
    EXPECT_THAT(standin::SplitWords(GetParam().line), ElementsAreArray(GetParam().words));
}

INSTANTIATE_TEST_SUITE_P(Lines, StandinWords, ::testing::ValuesIn(kWordsCases),
                         zr::test::CaseNamer{});

// Lines before the first "on" set options; a CRLF after the marker is accepted, and writeready
// reads 0x4000 as 16384. Each "on" opens a block keyed by the rest of its line, so "on null 3" has
// the key "null 3". Comment lines are dropped, and the later stype 9 becomes an action, so stype
// stays 3.
TEST(StandinScript, ConfigurationThenBlocksPerTrigger) {
    const standin::Script s = standin::ParseScript("#standin\r\n"
                                                   "refuse new\n"
                                                   "refuse stream\n"
                                                   "noobject\n"
                                                   "stype 3\n"
                                                   "writeready 0x4000\n"
                                                   "on loaded\n"
                                                   "request Api.onInit b64:x\n"
                                                   "# a comment\n"
                                                   "on null 3\n"
                                                   "quit\n"
                                                   "on call apiInitFinished\n"
                                                   "return s:ok\n"
                                                   "stype 9\n");
    EXPECT_TRUE(s.refuseNew);
    EXPECT_TRUE(s.refuseStream);
    EXPECT_TRUE(s.noObject);
    EXPECT_EQ(s.stype, 3);
    EXPECT_EQ(s.writeReady, 16384);
    ASSERT_EQ(s.blocks.size(), 3u);
    const auto& loaded = s.blocks.at("loaded");
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].verb, "request");
    EXPECT_THAT(loaded[0].args, ElementsAre("Api.onInit", "b64:x"));
    EXPECT_EQ(s.blocks.at("null 3").at(0).verb, "quit");
    // Configuration words inside a block are actions (the runner logs and skips them).
    EXPECT_EQ(s.blocks.at("call apiInitFinished").size(), 2u);
}

// The marker must end the text or be followed by a line break, so a longer word such as #standing,
// other metadata and the empty text are all refused.
TEST(StandinScript, OnlyTextStartingWithTheMarkerIsAScript) {
    EXPECT_TRUE(standin::IsScript("#standin"));
    EXPECT_TRUE(standin::IsScript("#standin\r\nstype 1"));
    EXPECT_FALSE(standin::IsScript("<rdf:RDF/>"));
    EXPECT_FALSE(standin::IsScript("#standing\n"));
    EXPECT_FALSE(standin::IsScript(""));
}

// Inputs of 0, 1, 2, 5 and 3 bytes cover no padding, two '=', one '=' and none. The last case
// reaches the '/' at the end of the standard alphabet.
TEST(StandinScript, Base64OfEveryPaddingLength) {
    EXPECT_EQ(standin::Base64Encode(""), "");
    EXPECT_EQ(standin::Base64Encode("H"), "SA==");
    EXPECT_EQ(standin::Base64Encode("He"), "SGU=");
    EXPECT_EQ(standin::Base64Encode("Hello"), "SGVsbG8=");
    EXPECT_EQ(standin::Base64Encode("\xff\xfe\xfd"), "//79");
}

} // namespace
