/*
 * Exercises file conversion between plain and zlib-compressed movies: compressing, expanding, the
 * in-place forms with an optional backup, recognition of movie files, and the last error code.
 * Each test runs in a fresh temporary folder, and outputs are compared against zlib references
 * built locally. A scoped file-fault hook counts writes or injects an errno on chosen operations.
 * These checks verify that failures leave sources, destinations and the folder listing unchanged.
 */
#include "CorpusSupport.h"

#include "swftk/ZR_SwfConvert.h"

#include "foundation/ZR_FSRef.h"
#include "foundation/ZR_Path.h"
#include "platform/files/FileErrors.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <random>

#include <zlib.h>

using namespace swftk;
using swftest::Corpus;
using swftest::CorpusMovie;

namespace {

using Bytes = std::vector<std::uint8_t>;

// What compression must give: the first 8 bytes with "C", then zlib level 9 of the rest.
Bytes Compressed(const Bytes& movie) {
    // The 8-byte header is copied and never compressed. Only the rest goes through zlib, sized by
    // compressBound to fit the worst case.
    uLongf size = compressBound(movie.size() - 8);
    Bytes out(8 + size);
    compress2(out.data() + 8, &size, movie.data() + 8, movie.size() - 8, 9);
    // Shrinks the buffer to the size compress2 reported back through `size`.
    out.resize(8 + size);
    std::copy(movie.begin(), movie.begin() + 8, out.begin());
    out[0] = 'C';
    return out;
}

// `length` is the header's length field, meaning the size of the whole expanded movie including
// its 8 header bytes. Only length - 8 bytes of room are given to uncompress.
Bytes Expanded(const Bytes& packed, std::uint32_t length) {
    Bytes out(length);
    uLongf size = length - 8;
    // Fails the calling test if the stream is corrupt or expands past the stated length.
    EXPECT_EQ(uncompress(out.data() + 8, &size, packed.data() + 8, packed.size() - 8), Z_OK);
    out.resize(8 + size);
    std::copy(packed.begin(), packed.begin() + 8, out.begin());
    // Restores the uncompressed signature, while the version and length bytes stay as they were.
    out[0] = 'F';
    return out;
}

// An uncompressed movie of about `size` bytes: a header, then tags of mixed content.
Bytes LargeMovie(std::size_t size) {
    // A fixed seed gives the same movie on every run, so expected bytes stay stable.
    std::mt19937 random(7);
    // Header with signature and version 10, a zeroed length filled in below, and a RECT byte 0x08.
    // That byte gives 0x08 >> 3 = 1 bit per field, so 5 + 4 = 9 bits fit in 0x08, 0x00. Then come
    // rate 0.24 (fraction 0, integer 24) and a frame count of 1.
    Bytes movie = {'F', 'W', 'S', 10, 0, 0, 0, 0, 0x08, 0, 0, 24, 1, 0};
    while (movie.size() < size) {
        // Low six bits all ones select the long form, whose 32-bit length 0x00001000 is 4096.
        movie.insert(movie.end(), {0xBF, 0x14, 0x00, 0x10, 0x00, 0x00}); // long tag of 4 KiB
        for (int i = 0; i < 4096; ++i) {
            // Every third byte is random and the rest repeat in runs of 16, giving zlib both hard
            // and easy data.
            movie.push_back(i % 3 == 0 ? static_cast<std::uint8_t>(random())
                                       : static_cast<std::uint8_t>(i / 16));
        }
    }
    // Tags are added whole, so the size can overshoot. LargeMovie(10000) adds 14 + 3 × 4102 =
    // 12320 bytes, and this End tag makes 12322.
    movie.insert(movie.end(), {0, 0});
    const auto length = static_cast<std::uint32_t>(movie.size());
    for (int i = 0; i < 4; ++i) {
        // Writes the total size little-endian into bytes 4 to 7.
        movie[4 + i] = static_cast<std::uint8_t>(length >> (8 * i));
    }
    return movie;
}

class SwfConvert : public testing::Test {
protected:
    // Every file of a test lives in its own temporary folder.
    std::string PathOf(const std::string& name) const { return folder.str(true) + name; }

    CZR_Path Write(const std::string& name, const Bytes& bytes) {
        // A failed write is reported but the path is still returned, so the test continues and
        // fails on what follows.
        EXPECT_TRUE(swftest::WriteBytes(PathOf(name), bytes));
        return CZR_Path(PathOf(name).c_str());
    }

    Bytes Read(const std::string& name) const { return swftest::ReadBytes(PathOf(name)); }

    // Every name in the folder: a failed conversion leaves no stray files behind.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        // Lists the real folder contents, so temporary or backup files left by a conversion show
        // up in comparisons.
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    zr::test::TempDir folder;
};

} // namespace

TEST_F(SwfConvert, CompressingGivesLevelNineAndExpandingGivesItBack) {
    std::vector<std::pair<std::string, Bytes>> movies;
    for (const CorpusMovie& movie : Corpus()) {
        // Only uncompressed corpus movies can be compressed and compared with the zlib reference.
        if (movie.signature == 'F') {
            movies.emplace_back(movie.name, swftest::ReadBytes(swftest::CorpusPath(movie)));
        }
    }
    // Adds a movie larger than the corpus files to exercise long streams.
    movies.emplace_back("large.swf", LargeMovie(600 * 1024));
    for (const auto& [name, movie] : movies) {
        SCOPED_TRACE(name);
        const CZR_Path source = Write("in.swf", movie);
        const CZR_Path packed(PathOf("packed.swf").c_str());
        const CZR_Path back(PathOf("back.swf").c_str());
        ASSERT_TRUE(CompressSwf(source, packed, true));
        // The output must match level-9 zlib byte for byte, not merely expand back correctly.
        EXPECT_EQ(Read("packed.swf"), Compressed(movie));
        EXPECT_TRUE(IsCompressedSwf(packed));
        ASSERT_TRUE(DecompressSwf(packed, back, true));
        EXPECT_EQ(Read("back.swf"), movie);
    }
}

TEST_F(SwfConvert, ExpandingEveryCompressedCorpusMovie) {
    for (const CorpusMovie& movie : Corpus()) {
        if (movie.signature != 'C') {
            continue;
        }
        SCOPED_TRACE(movie.name);
        const auto packed = swftest::ReadBytes(swftest::CorpusPath(movie));
        const CZR_Path out(PathOf("out.swf").c_str());
        ASSERT_TRUE(DecompressSwf(CZR_Path(swftest::CorpusPath(movie).c_str()), out, true));
        const auto expanded = Read("out.swf");
        // The corpus length field sizes the reference expansion. The CRC then checks it against
        // the value recorded for the corpus.
        EXPECT_EQ(expanded, Expanded(packed, movie.lengthField));
        EXPECT_EQ(crc32(0, expanded.data(), expanded.size()), movie.crc);
        EXPECT_TRUE(IsSwfFile(out));
        EXPECT_FALSE(IsCompressedSwf(out));
    }
}

TEST_F(SwfConvert, ErrorCodesOfEachFailingCase) {
    const Bytes movie = LargeMovie(10000);
    const CZR_Path plain = Write("plain.swf", movie);
    const CZR_Path packed = Write("packed.swf", Compressed(movie));
    const CZR_Path text = Write("text.txt", {'h', 'i', '!', '!'});
    const CZR_Path missing(PathOf("missing.swf").c_str());
    const CZR_Path out(PathOf("out.swf").c_str());
    const CZR_Path noFolder(PathOf("no/such/folder/out.swf").c_str());

    EXPECT_TRUE(IsSwfFile(plain));
    EXPECT_TRUE(IsSwfFile(packed));
    EXPECT_FALSE(IsSwfFile(text));
    EXPECT_FALSE(IsSwfFile(missing));

    // A text file and a missing file both fail the movie check first and give the same code.
    EXPECT_FALSE(CompressSwf(text, out, true));
    EXPECT_EQ(GetConversionError(), kSwfConvertNotSwf);
    EXPECT_FALSE(CompressSwf(missing, out, true));
    EXPECT_EQ(GetConversionError(), kSwfConvertNotSwf);
    // Asking whether a missing file is compressed fails on opening instead.
    EXPECT_FALSE(IsCompressedSwf(missing));
    EXPECT_EQ(GetConversionError(), kSwfConvertCannotOpen);
    EXPECT_FALSE(DecompressSwf(missing, out, true)); // 5 from the form test is replaced by 3
    EXPECT_EQ(GetConversionError(), kSwfConvertNotCompressed);
    EXPECT_FALSE(DecompressSwf(plain, out, true));
    EXPECT_EQ(GetConversionError(), kSwfConvertNotCompressed);
    // A destination folder that does not exist fails at creation.
    EXPECT_FALSE(CompressSwf(plain, noFolder, true));
    EXPECT_EQ(GetConversionError(), kSwfConvertCannotCreate);
    EXPECT_FALSE(DecompressSwf(packed, noFolder, true));
    EXPECT_EQ(GetConversionError(), kSwfConvertCannotCreate);
    // None of the failing calls above left an output file.
    EXPECT_FALSE(std::filesystem::exists(PathOf("out.swf")));

    // A success leaves the last code.
    ASSERT_TRUE(CompressSwf(plain, out, false));
    // Success does not reset the error: the code from the last failure is still reported.
    EXPECT_EQ(GetConversionError(), kSwfConvertCannotCreate);
}

// Failures never touch the source or an existing destination, and leave no partial file.
TEST_F(SwfConvert, FailuresKeepSourceAndDestination) {
    const Bytes movie = LargeMovie(300000);
    const Bytes packedBytes = Compressed(movie);
    const Bytes old = {'o', 'l', 'd'};
    const CZR_Path plain = Write("plain.swf", movie);
    const CZR_Path packed = Write("packed.swf", packedBytes);
    const CZR_Path cut =
        Write("cut.swf", Bytes(packedBytes.begin(), packedBytes.begin() + packedBytes.size() / 2));
    const CZR_Path dest = Write("dest.swf", old);
    // A folder with the destination's name, which the conversion must not replace.
    std::filesystem::create_directory(PathOf("folder.swf"));
    const CZR_Path folderDest(PathOf("folder.swf").c_str());
    const auto before = Names();

    // The destination exists and overwriting is off.
    EXPECT_FALSE(CompressSwf(plain, dest, false)); // exists, no overwrite
    EXPECT_EQ(GetConversionError(), kSwfConvertCannotCreate);
    EXPECT_FALSE(DecompressSwf(packed, dest, false));
    EXPECT_EQ(GetConversionError(), kSwfConvertCannotCreate);
    // Compressing fails because the source is already compressed. No error code is checked here.
    EXPECT_FALSE(CompressSwf(packed, dest, true)); // already compressed
    EXPECT_FALSE(DecompressSwf(cut, dest, true));  // stream cut short
    EXPECT_FALSE(CompressSwf(plain, folderDest, true));
    EXPECT_EQ(GetConversionError(), kSwfConvertCannotCreate);
    EXPECT_TRUE(std::filesystem::is_directory(PathOf("folder.swf")));

    EXPECT_EQ(Read("dest.swf"), old);
    EXPECT_EQ(Read("plain.swf"), movie);
    EXPECT_EQ(Read("packed.swf"), packedBytes);
    // No temporary file survived any of the failures.
    EXPECT_EQ(Names(), before);
}

TEST_F(SwfConvert, ConvertingAFileOntoItself) {
    const Bytes movie = LargeMovie(200000);
    const CZR_Path path = Write("self.swf", movie);
    // Even with source and destination the same, the conversion refuses to overwrite when not
    // allowed.
    EXPECT_FALSE(CompressSwf(path, path, false));
    EXPECT_EQ(GetConversionError(), kSwfConvertCannotCreate);
    EXPECT_EQ(Read("self.swf"), movie);
    // With overwriting allowed, the file is converted in place and must match the reference
    // exactly.
    ASSERT_TRUE(CompressSwf(path, path, true));
    EXPECT_EQ(Read("self.swf"), Compressed(movie));
    ASSERT_TRUE(DecompressSwf(path, path, true));
    EXPECT_EQ(Read("self.swf"), movie);
    // Converting onto itself leaves no extra file in the folder.
    EXPECT_EQ(Names(), std::vector<std::string>({"self.swf"}));
}

TEST_F(SwfConvert, InPlaceWithAndWithoutBackup) {
    const Bytes movie = LargeMovie(50000);
    const Bytes packedBytes = Compressed(movie);
    const CZR_Path path = Write("m.swf", packedBytes);
    ASSERT_TRUE(DecompressSwfInPlace(path, true));
    EXPECT_EQ(Read("m.swf"), movie);
    // The backup is the file name with "~" added, holding the bytes from before the conversion.
    EXPECT_EQ(Read("m.swf~"), packedBytes);

    // A second backup replaces the first.
    ASSERT_TRUE(CompressSwfInPlace(path, true));
    EXPECT_EQ(Read("m.swf"), packedBytes);
    EXPECT_EQ(Read("m.swf~"), movie);

    // Without a backup request, the existing "m.swf~" is left as it was.
    ASSERT_TRUE(DecompressSwfInPlace(path, false));
    EXPECT_EQ(Read("m.swf"), movie);
    ASSERT_TRUE(CompressSwfInPlace(path, false));
    EXPECT_EQ(Read("m.swf"), packedBytes);
    EXPECT_EQ(Names(), std::vector<std::string>({"m.swf", "m.swf~"}));

    // A failing in-place conversion changes nothing.
    EXPECT_FALSE(CompressSwfInPlace(path, true));
    EXPECT_FALSE(CompressSwfInPlace(path, false));
    EXPECT_EQ(Read("m.swf"), packedBytes);
    EXPECT_EQ(Read("m.swf~"), movie);
    // A missing file fails and creates neither it nor a backup.
    EXPECT_FALSE(DecompressSwfInPlace(CZR_Path(PathOf("gone.swf").c_str()), true));
    EXPECT_EQ(Names(), std::vector<std::string>({"m.swf", "m.swf~"}));
}

TEST_F(SwfConvert, OutputsCarryTheMovieTypeAndCreator) {
    const Bytes movie = LargeMovie(5000);
    const CZR_Path plain = Write("plain.swf", movie);
    const CZR_Path packed(PathOf("packed.swf").c_str());
    const CZR_Path back(PathOf("back.swf").c_str());
    ASSERT_TRUE(CompressSwf(plain, packed, false));
    ASSERT_TRUE(DecompressSwf(packed, back, false));
    for (const CZR_Path* path : {&packed, &back}) {
        FSRef ref;
        // Creator and type are read from the file system through an FSRef of each output.
        ASSERT_TRUE(ZR_PathGetFSRef(*path, &ref));
        OSType creator = 0, type = 0;
        ASSERT_TRUE(ZR_FSRefGetCreatorAndType(&ref, &creator, &type));
        EXPECT_EQ(creator, ZR_FourCC('S', 'W', 'F', '2'));
        EXPECT_EQ(type, ZR_FourCC('S', 'W', 'F', 'L'));
    }
}

// The converted movie goes to the file as it is produced, in pieces of bounded size, instead of
// being built whole in memory first.
TEST_F(SwfConvert, OutputIsWrittenAsItIsProduced) {
    const Bytes movie = LargeMovie(6u << 20);
    const Bytes packedBytes = Compressed(movie);
    const CZR_Path plain = Write("plain.swf", movie);
    const CZR_Path packed = Write("packed.swf", packedBytes);
    const CZR_Path dest(PathOf("dest.swf").c_str());
    int writes = 0;
    // Returning 0 injects no fault. The hook only counts write calls whose path names the
    // destination.
    ZR_ScopedFileFault counter([&](ZR_FileOp op, const std::string& path) {
        writes += op == ZR_FileOp::Write && path.find("dest.swf") != std::string::npos;
        return 0;
    });
    ASSERT_TRUE(DecompressSwf(packed, dest, true));
    EXPECT_EQ(Read("dest.swf"), movie);
    // 6 MiB of output in at least six writes shows no single write carried the whole movie.
    EXPECT_GE(writes, 6);
    writes = 0;
    ASSERT_TRUE(CompressSwf(plain, dest, true));
    EXPECT_EQ(Read("dest.swf"), packedBytes);
    // The compressed output is far smaller, so fewer writes are required.
    EXPECT_GE(writes, 2);
}

// Conversions save through the file layer's temporary file and rename: a failure of any step
// there fails the conversion with 7, keeps an existing destination and leaves no file behind.
TEST_F(SwfConvert, SaveFailuresFailTheConversion) {
    const Bytes movie = LargeMovie(20000);
    const Bytes packedBytes = Compressed(movie);
    const CZR_Path plain = Write("plain.swf", movie);
    const CZR_Path packed = Write("packed.swf", packedBytes);
    // Each fault fails one kind of file operation on the destination with a given errno.
    const struct {
        const char* name;
        ZR_FileOp op;
        int error;
    } faults[] = {
        {"disk full", ZR_FileOp::Write, ENOSPC},
        {"rename refused", ZR_FileOp::Rename, EIO},
        {"create refused", ZR_FileOp::Create, EACCES},
    };
    for (const auto& fault : faults) {
        for (const bool existing : {false, true}) {
            SCOPED_TRACE(std::string(fault.name) + (existing ? ", over a file" : ", new file"));
            // Each round starts without a destination, and adds one only for the over-a-file case.
            std::filesystem::remove(PathOf("dest.swf"));
            if (existing) {
                Write("dest.swf", {'o', 'l', 'd'});
            }
            const auto before = Names();
            const CZR_Path dest(PathOf("dest.swf").c_str());
            ZR_ScopedFileFault injected([&](ZR_FileOp op, const std::string& path) {
                // Only the chosen operation on a path naming dest.swf fails. Reads of the sources
                // go through untouched.
                return op == fault.op && path.find("dest.swf") != std::string::npos ? fault.error
                                                                                    : 0;
            });
            EXPECT_FALSE(CompressSwf(plain, dest, true));
            EXPECT_EQ(GetConversionError(), kSwfConvertCannotCreate);
            EXPECT_FALSE(DecompressSwf(packed, dest, true));
            EXPECT_EQ(GetConversionError(), kSwfConvertCannotCreate);
            // The listing matches the snapshot, so no temporary file was left and no new
            // destination appeared.
            EXPECT_EQ(Names(), before);
            if (existing) {
                EXPECT_EQ(Read("dest.swf"), Bytes({'o', 'l', 'd'}));
            }
        }
    }
    // In place: the file keeps its bytes whether or not a backup was asked for.
    ZR_ScopedFileFault full([](ZR_FileOp op, const std::string& path) {
        // Writes to any path containing "packed.swf" fail with ENOSPC while this object lives.
        return op == ZR_FileOp::Write && path.find("packed.swf") != std::string::npos ? ENOSPC : 0;
    });
    for (const bool keepBackup : {false, true}) {
        EXPECT_FALSE(DecompressSwfInPlace(packed, keepBackup));
        // The failing expansion must leave the compressed bytes in place for both backup settings.
        EXPECT_EQ(Read("packed.swf"), packedBytes);
    }
}
