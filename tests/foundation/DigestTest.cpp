/*
 * Tests CZR_Md5 and the CRC-32 helpers against known values and against each other. CZR_Md5 takes
 * input through Update, and only after Finalize do HexDigest, RawDigest and operator<< report a
 * result; its constructors also digest a whole istream or FILE* stream. Md5Of, the one-shot digest
 * of a string in memory, is the reference that the stream, file and piecewise results must match.
 * CookieSource and ReadCalls let the tests force short reads, read errors and a count of system
 * reads. For the CRC helpers, each failing call returns false and leaves the output value
 * untouched.
 */
#include "foundation/ZR_Digest.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>

namespace {

// One Update over the whole string and then Finalize; the other tests compare against this result.
std::string Md5Of(const std::string& bytes) {
    CZR_Md5 md5;
    md5.Update(reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned>(bytes.size()));
    md5.Finalize();
    return md5.HexDigest();
}

// One input with its expected digest as lowercase hex.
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
        // The input is cut to 20 characters so that a failure on the million-character case keeps
        // its message short.
        EXPECT_EQ(Md5Of(c.input), c.md5) << c.input.substr(0, 20);
    }
}

TEST(DigestTest, Md5FedInPiecesEqualsOneCall) {
    // A fixed seed gives the same bytes and the same piece sizes on every run.
    std::mt19937 random(7);
    std::string bytes(5000, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(random());
    }
    const std::string whole = Md5Of(bytes);
    for (int round = 0; round < 20; ++round) {
        CZR_Md5 md5;
        for (std::size_t done = 0; done < bytes.size();) {
            // random() % 200 can be 0, so empty updates are also mixed in; the min keeps the last
            // piece inside the bytes that remain.
            const std::size_t piece = std::min<std::size_t>(random() % 200, bytes.size() - done);
            md5.Update(reinterpret_cast<const unsigned char*>(bytes.data() + done),
                       static_cast<unsigned>(piece));
            done += piece;
        }
        md5.Finalize();
        EXPECT_EQ(md5.HexDigest(), whole);
    }
    // A split inside a short input, where no block is ever full.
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
    // The raw bytes match the first and last hex pairs of the "abc" digest, "90" and "72".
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
    // Update and a second Finalize after the first Finalize change nothing.
    md5.Update(reinterpret_cast<const unsigned char*>("more"), 4);
    md5.Finalize();
    EXPECT_EQ(md5.HexDigest(), "900150983cd24fb0d6963f7d28e17f72");
    // Init returns the object to a fresh state, so the next Finalize gives the digest of empty
    // input, the first entry of kRfc1321Suite.
    md5.Init();
    EXPECT_EQ(md5.HexDigest(), "");
    md5.Finalize();
    EXPECT_EQ(md5.HexDigest(), "d41d8cd98f00b204e9800998ecf8427e");
}

// A fixture file of a million "a" plus a tail that leaves a partial last block.
class DigestFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With the tail this is 1000004 bytes.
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
    // The cast chooses the istream constructor rather than the ifstream one.
    EXPECT_EQ(CZR_Md5(static_cast<std::istream&>(plain)).HexDigest(), expected);

    std::istringstream memory(content);
    EXPECT_EQ(CZR_Md5(static_cast<std::istream&>(memory)).HexDigest(), expected);

    // The constructor closes the file it was given.
    EXPECT_EQ(CZR_Md5(std::fopen(file().c_str(), "rb")).HexDigest(), expected);
}

TEST_F(DigestFileTest, MissingSourcesGiveTheEmptyInputsDigest) {
    std::ifstream missing((folder.path() / "missing").string(), std::ios::binary);
    // A stream that failed to open, or a null FILE*, is digested as zero bytes.
    EXPECT_EQ(CZR_Md5(missing).HexDigest(), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(CZR_Md5(static_cast<std::FILE*>(nullptr)).HexDigest(),
              "d41d8cd98f00b204e9800998ecf8427e");
}

// A stdio stream that hands out `content` in reads of at most `chunk` bytes, then fails every
// read once `failAt` bytes have gone (when set).
class CookieSource {
public:
    // done_ counts the bytes handed out so far.
    CookieSource(std::string content, std::size_t chunk, std::size_t failAt)
        : content_(std::move(content)), chunk_(chunk), failAt_(failAt) {}

    // fopencookie keeps only the this pointer, so the CookieSource must outlive the stream; only a
    // read function is given, so the stream can only be read.
    std::FILE* Open() {
        const cookie_io_functions_t functions{&CookieSource::Read, nullptr, nullptr, nullptr};
        return fopencookie(this, "rb", functions);
    }

private:
    // End is the smaller of the content size and failAt. Once done_ reaches it, the call returns
    // -1 (a read error) while content remains, or 0 (end of file) otherwise. For example, with
    // 700000 bytes, chunk 3001 and failAt 1000, the first read gives 1000 bytes and every later
    // read gives -1.
    static ssize_t Read(void* cookie, char* buffer, std::size_t size) {
        auto* self = static_cast<CookieSource*>(cookie);
        const std::size_t end = std::min(self->content_.size(), self->failAt_);
        if (self->done_ >= end) {
            return self->done_ < self->content_.size() ? -1 : 0;
        }
        const std::size_t n = std::min({size, self->chunk_, end - self->done_});
        std::memcpy(buffer, self->content_.data() + self->done_, n);
        self->done_ += n;
        return static_cast<ssize_t>(n);
    }

    std::string content_;
    std::size_t chunk_;
    std::size_t failAt_;
    std::size_t done_ = 0;
};

// Deterministic bytes for a given seed.
std::string RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(random());
    }
    return bytes;
}

TEST(DigestTest, Md5OfAStdioFileEqualsMemoryAtEverySizeAroundTheBlocks) {
    zr::test::TempDir folder;
    // Empty, one byte, one byte either side of 4096, at and either side of 262144, and a size
    // spanning several 262144-byte steps.
    for (const std::size_t size : {0u, 1u, 4095u, 4097u, 262143u, 262144u, 262145u, 600001u}) {
        // Seeding with the size gives each size its own bytes.
        const std::string bytes = RandomBytes(size, static_cast<unsigned>(size));
        const auto file = folder.path() / "sized.bin";
        ASSERT_TRUE(zr::test::writeFile(file, bytes));
        EXPECT_EQ(CZR_Md5(std::fopen(file.string().c_str(), "rb")).HexDigest(), Md5Of(bytes))
            << size;
        // Short reads from the source change nothing either.
        CookieSource source(bytes, 7777, SIZE_MAX);
        EXPECT_EQ(CZR_Md5(source.Open()).HexDigest(), Md5Of(bytes)) << size;
    }
}

TEST(DigestTest, Md5OfAStdioFileStartsWhereTheCallerLeftIt) {
    const std::string bytes = RandomBytes(300000, 3);
    zr::test::TempDir folder;
    const auto file = folder.path() / "read.bin";
    ASSERT_TRUE(zr::test::writeFile(file, bytes));
    // Bytes the caller took already (and the ones stdio holds for it) count from where it is.
    std::FILE* stream = std::fopen(file.string().c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    // Two bytes are taken before the digest starts, so it must cover bytes.substr(2), even though
    // stdio has buffered further ahead.
    ASSERT_NE(std::fgetc(stream), EOF);
    ASSERT_NE(std::fgetc(stream), EOF);
    EXPECT_EQ(CZR_Md5(stream).HexDigest(), Md5Of(bytes.substr(2)));
}

TEST(DigestTest, Md5OfAStdioFileStopsAtAReadErrorWithTheBytesBeforeIt) {
    const std::string bytes = RandomBytes(700000, 5);
    // failAt 0 gives the digest of empty input, and the other values stop inside or across the
    // 262144-byte steps.
    for (const std::size_t failAt : {0u, 1000u, 262144u, 500001u}) {
        CookieSource source(bytes, 3001, failAt);
        EXPECT_EQ(CZR_Md5(source.Open()).HexDigest(), Md5Of(bytes.substr(0, failAt))) << failAt;
    }
}

// The read calls this process has made so far, or -1 where the system does not count them.
long long ReadCalls() {
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value) {
        if (key == "syscr:") {
            return value;
        }
    }
    return -1;
}

TEST(DigestTest, Md5OfALargeStdioFileTakesFewReads) {
    zr::test::TempDir folder;
    const auto file = folder.path() / "large.bin";
    // 4 MiB of data.
    const std::string bytes = RandomBytes(std::size_t{4} << 20, 9);
    ASSERT_TRUE(zr::test::writeFile(file, bytes));
    const long long before = ReadCalls();
    if (before < 0) {
        GTEST_SKIP() << "the system does not count read calls";
    }
    EXPECT_EQ(CZR_Md5(std::fopen(file.string().c_str(), "rb")).HexDigest(), Md5Of(bytes));
    // Through stdio's own buffer this is a read for every 4 KiB: over a thousand.
    EXPECT_LE(ReadCalls() - before, 64);
}

// Init sets the start value. ZR_Crc32 replaces *crc with the checksum of the buffer and ignores
// the value it held, which is why the empty input below gives 0 right after 0xCBF43926.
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
    // A negative length is refused just like a null buffer.
    EXPECT_FALSE(ZR_Crc32(reinterpret_cast<const unsigned char*>("abc"), -1, &crc));
    EXPECT_FALSE(ZR_Crc32String(nullptr, &crc));
    EXPECT_EQ(crc, 0x12345678u);
    EXPECT_FALSE(ZR_Crc32(reinterpret_cast<const unsigned char*>("abc"), 3, nullptr));
}

// ZR_Crc32Update takes a finished CRC and continues it, so starting from 0, the CRC of nothing,
// and feeding both pieces gives the whole checksum. Splits range from an empty first piece to an
// empty second one.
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
    // Null data is refused even with length 0.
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
            // The bytes are varied by position, so a block read twice or skipped would change the
            // CRC.
            bytes[i] = static_cast<char>(i * 131 + (i >> 9));
        }
        ASSERT_TRUE(zr::test::writeFile(file(), bytes));
        std::uint32_t expected = 0;
        ASSERT_TRUE(ZR_Crc32(reinterpret_cast<const unsigned char*>(bytes.data()),
                             static_cast<int>(size), &expected));
        // Starting from ~expected means a call that left crc unchanged could not pass.
        std::uint32_t crc = ~expected;
        ASSERT_TRUE(ZR_Crc32File(CZR_Path(file()), &crc)) << size;
        EXPECT_EQ(crc, expected) << size;
    }
}

TEST_F(DigestFileTest, Crc32OfAMissingFileOrAFolderFailsAndStoresNothing) {
    std::uint32_t crc = 0x12345678;
    EXPECT_FALSE(ZR_Crc32File(CZR_Path((folder.path() / "missing").string()), &crc));
    // A folder fails the same way as a missing file.
    EXPECT_FALSE(ZR_Crc32File(CZR_Path(folder.path().string()), &crc));
    EXPECT_EQ(crc, 0x12345678u);
    EXPECT_FALSE(ZR_Crc32File(CZR_Path(file()), nullptr));
}

} // namespace
