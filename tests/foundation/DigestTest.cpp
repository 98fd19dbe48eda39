#include "foundation/ZR_Digest.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>
#include <string>

namespace {

std::string Md5Of(const std::string& bytes) {
    CZR_Md5 md5;
    md5.Update(reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned>(bytes.size()));
    md5.Finalize();
    return md5.HexDigest();
}

struct DigestCase {
    std::string input;
    const char* md5;
};

// The test suite of RFC 1321, appendix A.5, and a million "a" (longer than any block size).
const DigestCase kRfc1321Suite[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
    {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
};

TEST(DigestTest, Md5MatchesTheRfc1321Suite) {
    for (const auto& c : kRfc1321Suite) {
        EXPECT_EQ(Md5Of(c.input), c.md5) << c.input.substr(0, 20);
    }
}

TEST(DigestTest, Md5FedInPiecesEqualsOneCall) {
    std::mt19937 random(7);
    std::string bytes(5000, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(random());
    }
    const std::string whole = Md5Of(bytes);
    for (int round = 0; round < 20; ++round) {
        CZR_Md5 md5;
        for (std::size_t done = 0; done < bytes.size();) {
            const std::size_t piece = std::min<std::size_t>(random() % 200, bytes.size() - done);
            md5.Update(reinterpret_cast<const unsigned char*>(bytes.data() + done),
                       static_cast<unsigned>(piece));
            done += piece;
        }
        md5.Finalize();
        EXPECT_EQ(md5.HexDigest(), whole);
    }
    CZR_Md5 abc;
    abc.Update(reinterpret_cast<const unsigned char*>("a"), 1);
    abc.Update(reinterpret_cast<const unsigned char*>("bc"), 2);
    abc.Finalize();
    EXPECT_EQ(abc.HexDigest(), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(DigestTest, BeforeFinalizeTheDigestIsEmptyAndNeverShort) {
    CZR_Md5 md5;
    md5.Update(reinterpret_cast<const unsigned char*>("abc"), 3);
    EXPECT_EQ(md5.HexDigest(), "");
    // No short array that a reader of 16 bytes would run past.
    EXPECT_EQ(md5.RawDigest(), nullptr);
    md5.Finalize();
    const auto raw = md5.RawDigest();
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw[0], 0x90);
    EXPECT_EQ(raw[15], 0x72);
    std::ostringstream out;
    out << md5;
    EXPECT_EQ(out.str(), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(DigestTest, FinalizedDigestIgnoresInputUntilInit) {
    CZR_Md5 md5;
    md5.Update(reinterpret_cast<const unsigned char*>("abc"), 3);
    md5.Finalize();
    md5.Update(reinterpret_cast<const unsigned char*>("more"), 4);
    md5.Finalize();
    EXPECT_EQ(md5.HexDigest(), "900150983cd24fb0d6963f7d28e17f72");
    md5.Init();
    EXPECT_EQ(md5.HexDigest(), "");
    md5.Finalize();
    EXPECT_EQ(md5.HexDigest(), "d41d8cd98f00b204e9800998ecf8427e");
}

// A fixture file of a million "a" plus a tail that leaves a partial last block.
class DigestFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        content.assign(1000000, 'a');
        content.append("tail");
        ASSERT_TRUE(zr::test::writeFile(file(), content));
    }
    std::string file() const { return (folder.path() / "fixture.bin").string(); }

    zr::test::TempDir folder;
    std::string content;
};

TEST_F(DigestFileTest, StreamAndFileSourcesEqualMemory) {
    const std::string expected = Md5Of(content);
    std::ifstream fileStream(file(), std::ios::binary);
    EXPECT_EQ(CZR_Md5(fileStream).HexDigest(), expected);

    std::ifstream plain(file(), std::ios::binary);
    EXPECT_EQ(CZR_Md5(static_cast<std::istream&>(plain)).HexDigest(), expected);

    std::istringstream memory(content);
    EXPECT_EQ(CZR_Md5(static_cast<std::istream&>(memory)).HexDigest(), expected);

    // The constructor closes the file it was given.
    EXPECT_EQ(CZR_Md5(std::fopen(file().c_str(), "rb")).HexDigest(), expected);
}

TEST_F(DigestFileTest, MissingSourcesGiveTheEmptyInputsDigest) {
    std::ifstream missing((folder.path() / "missing").string(), std::ios::binary);
    EXPECT_EQ(CZR_Md5(missing).HexDigest(), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(CZR_Md5(static_cast<std::FILE*>(nullptr)).HexDigest(),
              "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(DigestTest, Crc32CheckValueAndEdges) {
    std::uint32_t crc = 0;
    ASSERT_TRUE(ZR_Crc32Init(&crc));
    EXPECT_EQ(crc, 0xFFFFFFFFu);
    ASSERT_TRUE(ZR_Crc32(reinterpret_cast<const unsigned char*>("123456789"), 9, &crc));
    EXPECT_EQ(crc, 0xCBF43926u);
    ASSERT_TRUE(ZR_Crc32String("123456789", &crc));
    EXPECT_EQ(crc, 0xCBF43926u);
    ASSERT_TRUE(ZR_Crc32(reinterpret_cast<const unsigned char*>(""), 0, &crc));
    EXPECT_EQ(crc, 0u);
    ASSERT_TRUE(ZR_Crc32String("", &crc));
    EXPECT_EQ(crc, 0u);
    ASSERT_TRUE(ZR_Crc32String("The quick brown fox jumps over the lazy dog", &crc));
    EXPECT_EQ(crc, 0x414FA339u);
}

TEST(DigestTest, Crc32RefusesMissingArgumentsAndStoresNothing) {
    std::uint32_t crc = 0x12345678;
    EXPECT_FALSE(ZR_Crc32(nullptr, 3, &crc));
    EXPECT_FALSE(ZR_Crc32(reinterpret_cast<const unsigned char*>("abc"), -1, &crc));
    EXPECT_FALSE(ZR_Crc32String(nullptr, &crc));
    EXPECT_EQ(crc, 0x12345678u);
    EXPECT_FALSE(ZR_Crc32(reinterpret_cast<const unsigned char*>("abc"), 3, nullptr));
}

TEST(DigestTest, Crc32RunningValueOverPiecesEqualsTheWhole) {
    const std::string text = "The quick brown fox jumps over the lazy dog";
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t split = 0; split <= text.size(); ++split) {
        std::uint32_t crc = 0;
        ASSERT_TRUE(ZR_Crc32Update(bytes, split, &crc));
        ASSERT_TRUE(ZR_Crc32Update(bytes + split, text.size() - split, &crc));
        EXPECT_EQ(crc, 0x414FA339u) << "split at " << split;
    }
    std::uint32_t crc = 0x12345678;
    EXPECT_FALSE(ZR_Crc32Update(nullptr, 0, &crc));
    EXPECT_EQ(crc, 0x12345678u);
    EXPECT_FALSE(ZR_Crc32Update(bytes, 1, nullptr));
}

// Sizes around the file reader's 128 KiB block, and the fixture's million bytes and a tail.
TEST_F(DigestFileTest, Crc32OfAFileEqualsTheCrcOfItsBytes) {
    constexpr std::size_t kBlock = std::size_t{128} << 10;
    const std::size_t sizes[] = {0, 1, kBlock - 1, kBlock, kBlock + 1, 3 * kBlock, content.size()};
    for (const std::size_t size : sizes) {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i) {
            bytes[i] = static_cast<char>(i * 131 + (i >> 9));
        }
        ASSERT_TRUE(zr::test::writeFile(file(), bytes));
        std::uint32_t expected = 0;
        ASSERT_TRUE(ZR_Crc32(reinterpret_cast<const unsigned char*>(bytes.data()),
                             static_cast<int>(size), &expected));
        std::uint32_t crc = ~expected;
        ASSERT_TRUE(ZR_Crc32File(CZR_Path(file()), &crc)) << size;
        EXPECT_EQ(crc, expected) << size;
    }
}

TEST_F(DigestFileTest, Crc32OfAMissingFileOrAFolderFailsAndStoresNothing) {
    std::uint32_t crc = 0x12345678;
    EXPECT_FALSE(ZR_Crc32File(CZR_Path((folder.path() / "missing").string()), &crc));
    EXPECT_FALSE(ZR_Crc32File(CZR_Path(folder.path().string()), &crc));
    EXPECT_EQ(crc, 0x12345678u);
    EXPECT_FALSE(ZR_Crc32File(CZR_Path(file()), nullptr));
}

} // namespace
