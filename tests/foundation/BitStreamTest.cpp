/*
 * Checks CZR_BitStream as a writer. Bits gather in a pending byte that GetData can hand back apart
 * from the stored bytes, and typed writes lay down bytes in each class's byte order. Strings carry
 * a 16-bit length prefix, and appending whole streams, storing raw bytes and saving all keep every
 * bit in place. The BitString helper turns stored and pending bits into a '0'/'1' string for exact
 * comparisons. The byte-transform checks drive the rotate and invert helpers against a rotation of
 * that bit string, and they run the self-test that writes a report, including in a child process
 * that has not yet chosen a current folder.
 */
#include "foundation/ZR_BitStream.h"
#include "foundation/ZR_SpecialFolders.h"
#include "foundation/ZR_String.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Returns the stored bytes with any final partial byte padded out, for comparison with expected
// byte lists.
Bytes Stored(CZR_BitStream& stream) {
    return stream.GetData(true, nullptr);
}

// WriteBits(5, 3) then WriteBits(1, 5) writes 101 and then 00001, which is 0xA1. That full byte
// stays pending, so GetData(false) returns no bytes and hands the byte back through the pointer,
// while both counts already include it.
TEST(BitStreamTest, BitsFillAPendingByteThatStaysPendingWhenFull) {
    CZR_BitStream stream;
    stream.WriteBits(5, 3);
    stream.WriteBits(1, 5);
    unsigned char pending = 0;
    EXPECT_TRUE(stream.GetData(false, &pending).empty());
    EXPECT_EQ(pending, 0xA1);
    EXPECT_EQ(stream.GetBitCount(), 8);
    EXPECT_EQ(stream.GetByteCount(), 1);
    stream.WriteByte(0x22);
    EXPECT_EQ(Stored(stream), (Bytes{0xA1, 0x22}));
    // A partial byte is stored with its low bits 0.
    stream.WriteBits(1, 1);
    // WriteUI16 starts on a new byte. The single 1 bit is padded to 0x80, and 0x1234 follows low
    // byte first.
    stream.WriteUI16(0x1234);
    EXPECT_EQ(Stored(stream), (Bytes{0xA1, 0x22, 0x80, 0x34, 0x12}));
    // Widths 0 and 33 write nothing, so the count stays at 40, which is five bytes.
    stream.WriteBits(-1, 0);
    stream.WriteBits(-1, 33);
    EXPECT_EQ(stream.GetBitCount(), 40);
}

// Byte order per class on a little-endian host. The base class writes integers low byte first and
// floats high byte first. The big-endian class writes both high byte first, and the little-endian
// class writes both low byte first.
TEST(BitStreamTest, ByteOrderOfEachClass) {
    CZR_BitStream base;
    CZR_BitStreamBigEndian big;
    CZR_BitStreamLittleEndian little;
    const struct {
        CZR_BitStream* stream;
        Bytes ui32;
        Bytes ui16;
        Bytes floatOne;
        Bytes doubleOne;
    } cases[] = {
        {&base,
         {0x44, 0x33, 0x22, 0x11},
         {0x22, 0x11},
         {0x3F, 0x80, 0, 0},
         {0x3F, 0xF0, 0, 0, 0, 0, 0, 0}},
        {&big,
         {0x11, 0x22, 0x33, 0x44},
         {0x11, 0x22},
         {0x3F, 0x80, 0, 0},
         {0x3F, 0xF0, 0, 0, 0, 0, 0, 0}},
        {&little,
         {0x44, 0x33, 0x22, 0x11},
         {0x22, 0x11},
         {0, 0, 0x80, 0x3F},
         {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
    };
    // The expected byte lists assume a little-endian host.
    ASSERT_TRUE(ZR_IsLittleEndianHost());
    for (const auto& c : cases) {
        CZR_BitStream& stream = *c.stream;
        stream.WriteUI32(0x11223344);
        EXPECT_EQ(Stored(stream), c.ui32);
        for (auto write : {&CZR_BitStream::WriteULong}) {
            stream.Clear();
            (stream.*write)(0x11223344);
            EXPECT_EQ(Stored(stream), c.ui32);
        }
        stream.Clear();
        stream.WriteLong(0x11223344);
        EXPECT_EQ(Stored(stream), c.ui32);
        for (auto write :
             {&CZR_BitStream::WriteUI16, &CZR_BitStream::WriteShort, &CZR_BitStream::WriteUShort}) {
            stream.Clear();
            (stream.*write)(0x1122);
            EXPECT_EQ(Stored(stream), c.ui16);
        }
        stream.Clear();
        stream.WriteFloat(1.0f);
        EXPECT_EQ(Stored(stream), c.floatOne);
        stream.Clear();
        stream.WriteDouble(1.0);
        EXPECT_EQ(Stored(stream), c.doubleOne);
        stream.Clear();
        // The char writers keep only the low 8 bits: 0x141 writes 0x41 and -1 writes 0xFF.
        stream.WriteChar(0x141);
        stream.WriteUChar(-1);
        stream.WriteSChar(0x80);
        EXPECT_EQ(Stored(stream), (Bytes{0x41, 0xFF, 0x80}));
    }
}

// WritePString writes the count byte and only that many characters, so the 'z' after "abc" is left
// out. WriteString16 on the big-endian class writes its length high byte first.
TEST(BitStreamTest, LengthPrefixedStrings) {
    CZR_BitStreamBigEndian big;
    const unsigned char pascal[] = {3, 'a', 'b', 'c', 'z'};
    big.WritePString(pascal);
    big.WriteString16("hi");
    EXPECT_EQ(Stored(big), (Bytes{3, 'a', 'b', 'c', 0, 2, 'h', 'i'}));

    CZR_BitStream base;
    const std::string huge(70000, 'x');
    // A 70000-character string is cut to 65535 characters, the largest 16-bit length, with the
    // prefix 0xFF 0xFF.
    base.WriteString16(huge.c_str());
    const Bytes& bytes = Stored(base);
    ASSERT_EQ(bytes.size(), 2u + 65535u);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xFF);
    EXPECT_TRUE(
        std::all_of(bytes.begin() + 2, bytes.end(), [](unsigned char c) { return c == 'x'; }));
}

// The length written is the smaller of the wide character count and the converted byte count. The
// prefix and the bytes after it therefore never claim more than the conversion produced, even for
// the row of lone surrogate units.
TEST(BitStreamTest, WideStringsNeverCountBytesThatAreNotThere) {
    const struct {
        std::wstring text;
    } cases[] = {{L"plain"}, {L""}, {L"caf\u00e9"}, {std::wstring(L"a\xD800\xD800\xD800b")}};
    for (const auto& c : cases) {
        const std::string converted = ZR_WideToString(c.text);
        const std::size_t length = std::min(c.text.size(), converted.size());
        CZR_BitStream stream;
        stream.WriteWString(c.text.c_str());
        const Bytes& bytes = Stored(stream);
        ASSERT_EQ(bytes.size(), 2 + length);
        // The prefix is low byte first: bytes[0] plus bytes[1] shifted up 8.
        EXPECT_EQ(bytes[0] | (bytes[1] << 8), static_cast<int>(length));
        EXPECT_EQ(std::string(bytes.begin() + 2, bytes.end()), converted.substr(0, length));
    }
    CZR_BitStream empty;
    // A null string writes a zero length and nothing after it.
    empty.WriteWString(nullptr);
    EXPECT_EQ(Stored(empty), (Bytes{0, 0}));
}

// The bits of a stream as a string of '0' and '1', pending bits included.
std::string BitString(CZR_BitStream& stream) {
    unsigned char pending = 0;
    // Stored bytes are written out high bit first. Then only the pending bits beyond 8 times the
    // stored byte count are added, taken from the top of the pending byte.
    const Bytes bytes = stream.GetData(false, &pending);
    std::string bits;
    for (const unsigned char byte : bytes) {
        for (int bit = 7; bit >= 0; --bit) {
            bits += ((byte >> bit) & 1) != 0 ? '1' : '0';
        }
    }
    // For example, with 11 bits and one stored byte, the top three bits of the pending byte are
    // added.
    for (int bit = 0; bit < stream.GetBitCount() - 8 * static_cast<int>(bytes.size()); ++bit) {
        bits += ((pending >> (7 - bit)) & 1) != 0 ? '1' : '0';
    }
    return bits;
}

// WriteBitStream copies the other stream's stored and pending bits after the single leading bit,
// giving 1, then 0xC3, then 101.
TEST(BitStreamTest, AppendingStreamsKeepsEveryBitInPlace) {
    CZR_BitStream other;
    other.WriteByte(0xC3);
    other.WriteBits(5, 3);
    CZR_BitStream stream;
    stream.WriteBits(1, 1);
    stream.WriteBitStream(other);
    EXPECT_EQ(BitString(stream), "1"
                                 "11000011"
                                 "101");

    CZR_BitStream partial;
    partial.WriteBits(1, 2);
    // WriteBitsFrom takes only the first 10 bits of other, which cuts its pending 101 down to 10.
    partial.WriteBitsFrom(other, 10);
    EXPECT_EQ(BitString(partial), "01"
                                  "11000011"
                                  "10");
    // More than the other stream holds takes no more than its bytes.
    CZR_BitStream bounded;
    bounded.WriteBitsFrom(other, 800);
    EXPECT_EQ(BitString(bounded), "11000011");
    // A stream appended to itself doubles.
    other.WriteBitStream(other);
    EXPECT_EQ(BitString(other), "11000011101"
                                "11000011101");
}

// A store changes bytes only when every byte it touches lies inside the six stored bytes. A byte
// at 6, two bytes at 5, four bytes at 3 and a byte at -1 each change nothing.
TEST(BitStreamTest, StoredBytesAreOverwrittenOnlyInRange) {
    CZR_BitStream stream;
    const unsigned char zeros[6] = {};
    stream.AppendBytes(zeros, 6);
    stream.PokeByte(0x7F, 0);
    stream.StoreUI16LE(0x1234, 1);
    stream.StoreUI32LE(0x55667788, 2);
    stream.PokeByte(1, 6);
    stream.StoreUI16LE(1, 5);
    stream.StoreUI32LE(1, 3);
    stream.PokeByte(1, -1);
    EXPECT_EQ(Stored(stream), (Bytes{0x7F, 0x34, 0x88, 0x77, 0x66, 0x55}));
    // Appended bytes go before pending bits.
    stream.Clear();
    stream.WriteBits(1, 1);
    stream.AppendBytes(zeros, 1);
    EXPECT_EQ(Stored(stream), (Bytes{0x00, 0x80}));
}

// Only stored bytes reach the file. The pending single bit is left out, so the file holds just
// 0x41, 'A'. A return of 0 means saved.
TEST(BitStreamTest, SavingWritesStoredBytesAndReportsFailure) {
    zr::test::TempDir folder;
    CZR_BitStream stream;
    stream.WriteByte(0x41);
    stream.WriteBits(1, 1);
    const auto file = folder.path() / "out.bin";
    EXPECT_EQ(stream.SaveToPath(CZR_Path(file.string())), 0);
    EXPECT_EQ(zr::test::readFile(file), "A");
    // A file that cannot be written is not reported as saved.
    EXPECT_NE(stream.SaveToPath(CZR_Path((folder.path() / "missing" / "out.bin").string())), 0);
}

// ZR_RotateBits rotates the whole buffer as one bit string, with positive amounts moving bits
// right. 'a' 'b' is 01100001 01100010, and one step right brings the last 0 to the front: 00110000
// 10110001, or 0x30 0xB1. Amounts act modulo the 16 bits, so 17 equals 1, and 16, -16 and
// INT32_MIN leave the buffer unchanged.
TEST(ByteTransformTest, RotationTable) {
    const struct {
        int bits;
        Bytes result;
    } cases[] = {
        {1, {0x30, 0xB1}},  {-1, {0xC2, 0xC4}}, {16, {0x61, 0x62}}, {-16, {0x61, 0x62}},
        {17, {0x30, 0xB1}}, {8, {0x62, 0x61}},  {0, {0x61, 0x62}},  {INT32_MIN, {0x61, 0x62}},
    };
    for (const auto& c : cases) {
        Bytes ab = {'a', 'b'};
        ZR_RotateBits(ab.data(), 2, c.bits);
        EXPECT_EQ(ab, c.result) << c.bits;
    }
    Bytes ab = {'a', 'b'};
    ZR_RotateBitsLeft(ab.data(), 2, 1);
    EXPECT_EQ(ab, (Bytes{0xC2, 0xC4}));
    // ZR_InvertBytes flips every bit, so 0xC2 0xC4 become 0x3D 0x3B.
    ZR_InvertBytes(ab.data(), 2);
    EXPECT_EQ(ab, (Bytes{0x3D, 0x3B}));
}

// Rotation against a bit-by-bit rotation of the bit string, and undone by the opposite one.
TEST(ByteTransformTest, RotationMatchesTheBitStringAndUndoes) {
    std::mt19937 random(5);
    for (int round = 0; round < 500; ++round) {
        Bytes buffer(1 + random() % 9);
        for (auto& byte : buffer) {
            byte = static_cast<unsigned char>(random());
        }
        const int length = static_cast<int>(buffer.size());
        const int bits = static_cast<int>(random() % 200) - 100;
        std::string expected;
        for (const auto byte : buffer) {
            for (int bit = 7; bit >= 0; --bit) {
                expected += ((byte >> bit) & 1) != 0 ? '1' : '0';
            }
        }
        const int size = static_cast<int>(expected.size());
        // Making the element at size - bits % size the new first one rotates the string right by
        // bits. The outer % size turns a result equal to size into 0. For bits -3 and size 16 the
        // start index is 19 % 16 = 3, which is a left rotation by 3.
        std::rotate(expected.begin(), expected.begin() + ((size - bits % size) % size),
                    expected.end());
        Bytes work = buffer;
        ZR_RotateBits(work.data(), length, bits);
        CZR_BitStream asBits;
        asBits.AppendBytes(work.data(), length);
        EXPECT_EQ(BitString(asBits), expected) << bits;
        ZR_RotateBits(work.data(), length, -bits);
        EXPECT_EQ(work, buffer);
        // Invert-and-rotate by bits, followed by rotate-and-invert by -bits, must also restore the
        // original bytes.
        ZR_InvertAndRotate(work.data(), length, bits);
        ZR_RotateAndInvert(work.data(), length, -bits);
        EXPECT_EQ(work, buffer);
    }
}

TEST(ByteTransformTest, SelfTestReportsEveryAmount) {
    // The fclose deleter closes the temporary report on every path out of the test.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> report(std::tmpfile(), &std::fclose);
    ASSERT_NE(report, nullptr);
    // The report for the two-byte "ab" must start with its header, hold 16 line ends in all, reach
    // amount 15 but not 16, and contain no FAILED line.
    ZR_BitRotationTest("ab", report.get(), true);
    // Rewinds so the text just written can be read back from the start.
    std::rewind(report.get());
    std::string text;
    for (int c; (c = std::fgetc(report.get())) != EOF;) {
        text += static_cast<char>(c);
    }
    EXPECT_EQ(text.rfind("TEST - ab\n", 0), 0u);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 16);
    EXPECT_NE(text.find("\n15: ab -> "), std::string::npos);
    EXPECT_EQ(text.find("16:"), std::string::npos);
    EXPECT_EQ(text.find("FAILED"), std::string::npos);
}

// ZR_BitRotationTestRun writes bitstest.txt into the folder set with ZR_SetCurrentFolder, covering
// the strings ab through abcde. The previous folder is restored before any result is checked, so
// later tests start from it.
TEST(ByteTransformTest, SelfTestRunWritesItsReportInTheCurrentFolder) {
    zr::test::TempDir folder;
    const CZR_Path previous = ZR_GetCurrentFolder();
    ZR_SetCurrentFolder(CZR_Path(folder.str(true)));
    EXPECT_TRUE(ZR_BitRotationTestRun());
    ZR_SetCurrentFolder(previous);
    const std::string text = zr::test::readFile(folder.path() / "bitstest.txt");
    EXPECT_EQ(text.rfind("***********************\nTEST - ab\n", 0), 0u);
    for (const char* header : {"TEST - abc\n", "TEST - abcd\n", "TEST - abcde\n"}) {
        EXPECT_NE(text.find(header), std::string::npos) << header;
    }
    // For abcde, 40 bits, the report reaches amount 39, just as ab with 16 bits reaches 15.
    EXPECT_NE(text.find("\n39: abcde -> "), std::string::npos);
    EXPECT_EQ(text.find("FAILED"), std::string::npos);
}

// A current folder set below a regular file cannot hold the report, so the run returns false.
TEST(ByteTransformTest, SelfTestRunReportsAFolderItCannotWriteIn) {
    zr::test::TempDir folder;
    ASSERT_TRUE(zr::test::writeFile(folder.path() / "file", "x"));
    const CZR_Path previous = ZR_GetCurrentFolder();
    ZR_SetCurrentFolder(CZR_Path((folder.path() / "file" / "below").string()));
    EXPECT_FALSE(ZR_BitRotationTestRun());
    ZR_SetCurrentFolder(previous);
}

// A new process has chosen no current folder yet: the report goes to the process's own.
TEST(ByteTransformTest, SelfTestRunBeforeAFolderIsChosenWritesInTheProcesssFolder) {
    // The threadsafe style re-runs the test binary for the child, so the child reaches this test
    // from its start. The previous style is restored at the end.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs this test afresh: it finds the parent's folder in the environment.
    constexpr const char* kFolderVariable = "ZR_TEST_BITSTEST_FOLDER";
    zr::test::TempDir folder;
    // When the variable is absent, as in the parent, the parent's new folder is used. The child
    // has its own TempDir but reads the parent's folder from the variable, so both look in the
    // same place.
    const char* given = std::getenv(kFolderVariable);
    const std::string where = given != nullptr ? given : folder.str(false);
    ASSERT_EQ(setenv(kFolderVariable, where.c_str(), 1), 0);
    const auto runInFolder = [&] {
        // Exit code 2 marks a child that already had a current folder chosen or could not enter
        // the folder; 0 and 1 carry the run's result. _Exit ends the child without running
        // destructors or exit handlers.
        if (!ZR_GetCurrentFolder().text.empty() || chdir(where.c_str()) != 0) {
            std::_Exit(2);
        }
        std::_Exit(ZR_BitRotationTestRun() ? 0 : 1);
    };
    EXPECT_EXIT(runInFolder(), ::testing::ExitedWithCode(0), "");
    unsetenv(kFolderVariable);
    GTEST_FLAG_SET(death_test_style, style);
    // The parent reads the report the child wrote into the shared folder.
    const std::string text = zr::test::readFile(folder.path() / "bitstest.txt");
    EXPECT_EQ(text.rfind("***********************\nTEST - ab\n", 0), 0u);
}

} // namespace
