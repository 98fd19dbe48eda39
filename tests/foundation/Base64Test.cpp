/*
 * Tests CZR_Base64 and the file functions ZR_Base64EncodeFile and ZR_Base64DecodeFile. In-memory
 * Encode and Decode write into the codec's result vector, which GetText copies out as a C string,
 * and the EncodeFile and DecodeFile methods fill the same vector from a whole file. The free
 * functions stream one file to another and answer 0 or -1. File encoding breaks the text into CR
 * LF lines, and file decoding skips bytes outside the alphabet, which in-memory decoding refuses.
 * Random-byte round trips check both paths against each other.
 */
#include "foundation/ZR_Base64.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>

namespace {

// Reads the result vector as a string, with embedded NULs kept.
std::string Text(const CZR_Base64& codec) {
    return std::string(codec.result.begin(), codec.result.end());
}

// The bytes are counted by size, so NULs are encoded too; a refused encode counts as a test
// failure.
std::string EncodeText(const std::string& bytes) {
    CZR_Base64 codec;
    EXPECT_TRUE(codec.Encode(reinterpret_cast<const unsigned char*>(bytes.data()),
                             static_cast<int>(bytes.size())));
    return Text(codec);
}

// Decoded bytes, or "<fail>" when the decoder refuses the text.
std::string DecodeText(const std::string& text) {
    CZR_Base64 codec;
    if (!codec.Decode(text.data(), static_cast<int>(text.size()))) {
        // A refused decode must also empty the result, unlike the refused arguments in
        // NullAndNegativeArgumentsLeaveResultUntouched.
        EXPECT_TRUE(codec.result.empty());
        return "<fail>";
    }
    return Text(codec);
}

struct Vector {
    const char* plain;
    const char* coded;
};

// The test vectors of RFC 4648, section 10.
constexpr Vector kRfcVectors[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
};

TEST(Base64Test, RfcVectorsEncodeAndDecode) {
    for (const auto& v : kRfcVectors) {
        EXPECT_EQ(EncodeText(v.plain), v.coded) << v.plain;
        EXPECT_EQ(DecodeText(v.coded), v.plain) << v.coded;
    }
}

TEST(Base64Test, ShortInputsPadToFullGroups) {
    // Three bytes give four characters. One leftover byte gives two characters and two '=', and
    // two leftover bytes give three characters and one '='.
    EXPECT_EQ(EncodeText("M"), "TQ==");
    EXPECT_EQ(EncodeText("Ma"), "TWE=");
    EXPECT_EQ(EncodeText("Man"), "TWFu");
}

TEST(Base64Test, DecodeTable) {
    const struct {
        const char* text;
        std::string expected;
    } cases[] = {
        {"TWE=", "Ma"},
        {"TWE", "Ma"}, // unpadded last group
        {"TQ==", "M"},
        {"TQ", "M"},
        {"TQ=", "M"},
        {"TWFuTQ==TWFu", "ManM"},   // padding ends decoding; later groups are ignored
        {"TWFu\r\nTWE=", "<fail>"}, // line ends are not skipped in memory
        {"TWF", "Ma"},
        {"T", "<fail>"}, // a lone character cannot form a byte
        {"TWFuT", "<fail>"},
        {"=WFu", "<fail>"},
        {"T=Fu", "<fail>"},
        {"TW*u", "<fail>"},
        {"TWF*", "<fail>"},
        {"TW u", "<fail>"},
        {"TWFu-A==", "<fail>"},
        {"", ""},
    };
    // Padding is optional and may be short, but a group needs at least two characters. A lone one,
    // as in "T" or the trailing T of "TWFuT", fails, and so does '=' in the first or second place
    // of a group. Any character outside the alphabet, space included, fails the whole decode.
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeText(c.text), c.expected) << c.text;
    }
}

TEST(Base64Test, EmbeddedNulAndHighBytesAreRejected) {
    // A NUL inside the given length, and bytes above 0x7F, fail instead of ending the text or
    // being skipped.
    EXPECT_EQ(DecodeText(std::string("TW\0u", 4)), "<fail>");
    EXPECT_EQ(DecodeText("TW\xC3\xA9"), "<fail>");
}

TEST(Base64Test, NullAndNegativeArgumentsLeaveResultUntouched) {
    CZR_Base64 codec;
    ASSERT_TRUE(codec.Encode(reinterpret_cast<const unsigned char*>("Man"), 3));
    // Null pointers and negative lengths are refused before the result is touched, so the "TWFu"
    // from the first Encode remains.
    EXPECT_FALSE(codec.Encode(nullptr, 3));
    EXPECT_FALSE(codec.Decode(nullptr, 4));
    EXPECT_FALSE(codec.Encode(reinterpret_cast<const unsigned char*>("Man"), -1));
    EXPECT_FALSE(codec.Decode("TWFu", -4));
    EXPECT_EQ(Text(codec), "TWFu");
}

TEST(Base64Test, DecodeReadsOnlyTheGivenLength) {
    // The characters after `length` would fail the decoding if they were read.
    const char text[] = "TWFu*";
    CZR_Base64 codec;
    // Only 4 of the 5 characters are given, so the '*' is never seen.
    ASSERT_TRUE(codec.Decode(text, 4));
    EXPECT_EQ(Text(codec), "Man");
    // An exactly sized heap copy lets the address sanitizer catch any read past the end.
    for (size_t len = 0; len <= 8; ++len) {
        auto* exact = new char[len];
        std::memcpy(exact, "TWFuTWE=", len);
        // The answer is not checked; the loop only lets the sanitizer watch reads for lengths 0
        // through 8, the zero-length array included.
        codec.Decode(exact, static_cast<int>(len));
        delete[] exact;
    }
}

TEST(Base64Test, BinaryRoundTripsOfEveryLengthAndByte) {
    // A fixed seed keeps the random bytes the same on every run.
    std::mt19937 random(42);
    for (int length = 0; length < 300; ++length) {
        std::string bytes(static_cast<size_t>(length), '\0');
        for (auto& b : bytes) {
            b = static_cast<char>(random() & 0xFF);
        }
        const std::string coded = EncodeText(bytes);
        // The output length rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8
        // characters.
        EXPECT_EQ(coded.size(), static_cast<size_t>((length + 2) / 3 * 4));
        EXPECT_EQ(coded.find_first_not_of(
                      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
                  std::string::npos);
        EXPECT_EQ(DecodeText(coded), bytes) << "length " << length;
    }
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all.push_back(static_cast<char>(b));
    }
    // Every byte value from 0 to 255 sits in one buffer, so no value can map wrongly in either
    // direction unseen.
    EXPECT_EQ(DecodeText(EncodeText(all)), all);
}

TEST(Base64Test, GetTextNeedsRoomForTheNul) {
    CZR_Base64 codec;
    ASSERT_TRUE(codec.Decode("TWFu", 4));
    char buffer[8] = "xxxxxxx";
    // Size 3 cannot hold "Man" and its NUL, so the call fails and leaves an empty string; size 4
    // fits exactly.
    EXPECT_FALSE(codec.GetText(buffer, 3));
    EXPECT_STREQ(buffer, "");
    EXPECT_TRUE(codec.GetText(buffer, 4));
    EXPECT_STREQ(buffer, "Man");
}

} // namespace

namespace {

using zr::test::readFile;
using zr::test::TempDir;
using zr::test::writeFile;

class Base64FileTest : public ::testing::Test {
protected:
    // Fixed input and output paths inside the temporary folder, converted to CZR_Path on each
    // call.
    CZR_Path In() const { return CZR_Path(in_.c_str()); }
    CZR_Path Out() const { return CZR_Path(out_.c_str()); }

    TempDir dir_;
    std::string in_ = (dir_.path() / "in").string();
    std::string out_ = (dir_.path() / "out").string();
};

TEST_F(Base64FileTest, WholeFileIntoTheResult) {
    ASSERT_TRUE(writeFile(in_, "Man"));
    CZR_Base64 codec;
    ASSERT_TRUE(codec.EncodeFile(In()));
    EXPECT_EQ(Text(codec), "TWFu");
    ASSERT_TRUE(writeFile(in_, "TWE="));
    ASSERT_TRUE(codec.DecodeFile(In()));
    EXPECT_EQ(Text(codec), "Ma");
    // A missing file fails both methods and keeps the earlier result "Ma".
    EXPECT_FALSE(codec.EncodeFile(CZR_Path((dir_.str() + "/missing").c_str())));
    EXPECT_FALSE(codec.DecodeFile(CZR_Path((dir_.str() + "/missing").c_str())));
    EXPECT_EQ(Text(codec), "Ma");
}

TEST_F(Base64FileTest, AnEmptyFileCodesToAnEmptyResult) {
    ASSERT_TRUE(writeFile(in_, ""));
    CZR_Base64 codec;
    ASSERT_TRUE(codec.Encode(reinterpret_cast<const unsigned char*>("M"), 1));
    // An empty file replaces the earlier "TQ==" with an empty result instead of failing.
    EXPECT_TRUE(codec.EncodeFile(In()));
    EXPECT_EQ(Text(codec), "");
    ASSERT_TRUE(codec.Encode(reinterpret_cast<const unsigned char*>("M"), 1));
    EXPECT_TRUE(codec.DecodeFile(In()));
    EXPECT_EQ(Text(codec), "");
}

// The memory encoder's text cut into lines of `groups` groups, each ended by CR LF.
std::string Lines(const std::string& text, size_t groups) {
    std::string out;
    // Steps 4 * groups characters at a time; the last line may be shorter, and empty text gives no
    // lines at all.
    for (size_t at = 0; at < text.size(); at += 4 * groups) {
        out += text.substr(at, 4 * groups) + "\r\n";
    }
    return out;
}

// Inputs around the sizes the file functions read at a time, so that groups and lines run
// across their blocks.
TEST_F(Base64FileTest, FilesOfManyBlocksMatchTheMemoryCodec) {
    std::mt19937 random(11);
    // 3 * 65536 bytes encode to exactly 4 * 65536 characters; one byte less or more leaves a short
    // last group.
    for (const size_t size : {3 * 65536 - 1, 3 * 65536, 3 * 65536 + 1, 6 * 65536 + 2}) {
        std::string bytes(size, '\0');
        for (auto& b : bytes) {
            b = static_cast<char>(random());
        }
        ASSERT_TRUE(writeFile(in_, bytes));
        const std::string text = EncodeText(bytes);
        // 76 gives 19 groups a line, 1 is shorter than one group, and 1 << 30 is longer than any
        // output, so that file is a single line.
        for (const int lineLength : {76, 1, 1 << 30}) {
            ASSERT_EQ(ZR_Base64EncodeFile(In(), Out(), lineLength), 0);
            // Below 8 characters a line holds one group; otherwise it holds lineLength / 4 groups,
            // for example 76 / 4 = 19.
            const std::string lines = Lines(text, lineLength < 8 ? 1 : lineLength / 4);
            ASSERT_EQ(readFile(out_), lines) << size << " " << lineLength;
            const std::string back = (dir_.path() / "back").string();
            ASSERT_EQ(ZR_Base64DecodeFile(Out(), CZR_Path(back.c_str())), 0);
            ASSERT_EQ(readFile(back), bytes) << size << " " << lineLength;
        }
    }
}

TEST_F(Base64FileTest, EncodeFileBreaksLines) {
    const struct {
        std::string input;
        int lineLength;
        std::string output;
    } cases[] = {
        {"", 76, ""},
        {"Man", 76, "TWFu\r\n"},
        {"ManMaM", 6, "TWFu\r\nTWFN\r\n"},
        {"ManMa", 0, "TWFu\r\nTWE=\r\n"},
        {"ManManMa", 8, "TWFuTWFu\r\nTWE=\r\n"},
    };
    // Line length 0 still gives one group a line, and 8 gives two. The last line holds what is
    // left and also ends with CR LF.
    for (const auto& c : cases) {
        ASSERT_TRUE(writeFile(in_, c.input));
        EXPECT_EQ(ZR_Base64EncodeFile(In(), Out(), c.lineLength), 0);
        EXPECT_EQ(readFile(out_), c.output) << c.input << " " << c.lineLength;
    }
    // 38 groups at 76 characters a line: two lines of 19 groups.
    ASSERT_TRUE(writeFile(in_, std::string(114, 'x')));
    EXPECT_EQ(ZR_Base64EncodeFile(In(), Out(), 76), 0);
    // 57 equal bytes form 19 identical groups, so one encoding stands for both lines.
    const std::string line = EncodeText(std::string(57, 'x'));
    EXPECT_EQ(line.size(), 76u);
    EXPECT_EQ(readFile(out_), line + "\r\n" + line + "\r\n");
}

TEST_F(Base64FileTest, DecodeFileSkipsEverythingOutsideTheAlphabet) {
    ASSERT_TRUE(writeFile(in_, "TWFu\r\nTWE=\r\n"));
    // Unlike memory decoding, CR LF between groups is skipped.
    EXPECT_EQ(ZR_Base64DecodeFile(In(), Out()), 0);
    EXPECT_EQ(readFile(out_), "ManMa");
    ASSERT_TRUE(writeFile(in_, "T"));
    // A lone trailing character decodes to nothing, and the call still succeeds.
    EXPECT_EQ(ZR_Base64DecodeFile(In(), Out()), 0);
    EXPECT_EQ(readFile(out_), "");
    ASSERT_TRUE(writeFile(in_, ""));
    EXPECT_EQ(ZR_Base64DecodeFile(In(), Out()), 0);
    EXPECT_EQ(readFile(out_), "");
    // Groups of two and three characters at the end, split by line ends and other bytes.
    ASSERT_TRUE(writeFile(in_, "TW\r\nFu TW-E"));
    // With the skipped bytes removed this reads TWFuTWE: one full group, then three characters
    // giving two bytes.
    EXPECT_EQ(ZR_Base64DecodeFile(In(), Out()), 0);
    EXPECT_EQ(readFile(out_), "ManMa");
    ASSERT_TRUE(writeFile(in_, "TWFuTQ"));
    // Two trailing characters give one more byte.
    EXPECT_EQ(ZR_Base64DecodeFile(In(), Out()), 0);
    EXPECT_EQ(readFile(out_), "ManM");
}

TEST_F(Base64FileTest, FileRoundTrip) {
    std::string bytes(100000, '\0');
    std::mt19937 random(5);
    for (auto& b : bytes) {
        b = static_cast<char>(random());
    }
    ASSERT_TRUE(writeFile(in_, bytes));
    // Lines of 76 characters must still decode back byte for byte.
    ASSERT_EQ(ZR_Base64EncodeFile(In(), Out(), 76), 0);
    const std::string back = (dir_.path() / "back").string();
    ASSERT_EQ(ZR_Base64DecodeFile(Out(), CZR_Path(back.c_str())), 0);
    EXPECT_EQ(readFile(back), bytes);
}

TEST_F(Base64FileTest, MissingInputWritesNothing) {
    const CZR_Path missing((dir_.str() + "/missing").c_str());
    // A missing input answers -1 from both functions.
    EXPECT_EQ(ZR_Base64EncodeFile(missing, Out(), 76), -1);
    EXPECT_EQ(ZR_Base64DecodeFile(missing, Out()), -1);
    // The output file is never created when the input is missing.
    EXPECT_FALSE(std::filesystem::exists(out_));
}

} // namespace
