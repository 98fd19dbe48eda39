// Damaged movies: cut at every byte, records whose lengths lie, random damage. Reading never
// takes more than the data holds, and a movie that lost bytes reports its damage.

#include "CorpusSupport.h"
#include "TagTestSupport.h"

#include "foundation/ZR_Path.h"
#include "swftk/ZR_SwfBitBuffer.h"
#include "swftk/ZR_SwfReader.h"

#include <gtest/gtest.h>

#include <random>

using namespace swftk;
using namespace swftest;

namespace {

Bytes Uncompressed(const char* name) {
    for (const CorpusMovie& movie : Corpus()) {
        if (std::string(movie.name) != name) {
            continue;
        }
        CZR_SwfReader reader;
        if (reader.Open(CZR_Path(CorpusPath(movie).c_str()), true, 0, false)) {
            return reader.data;
        }
    }
    return {};
}

// Reads the bytes as a movie and writes every tag back; true when the reader saw damage.
bool ReadAndWrite(const Bytes& movie) {
    CZR_SwfReader reader;
    if (!reader.OpenMemory(movie.data(), movie.size(), true, 0, true)) {
        return true;
    }
    CZR_SwfBitBuffer out(reader.header.version);
    reader.WriteTo(out);
    return reader.Damaged();
}

} // namespace

TEST(DamagedMovies, EveryTruncationIsReported) {
    const char* kMovies[] = {
        "DefineSprite.swf",      "DefineButton2-CS6.swf",  "DefineButtonCxformSound-MX.swf",
        "DefineSound.swf",       "DefineBitsLossless.swf", "DefineBitsJpeg3.swf",
        "DefineVideoStream.swf", "SoundStreamHead2.swf"};
    for (const char* name : kMovies) {
        SCOPED_TRACE(name);
        const Bytes movie = Uncompressed(name);
        ASSERT_FALSE(movie.empty());
        EXPECT_FALSE(ReadAndWrite(movie));
        for (std::size_t cut = 0; cut < movie.size(); ++cut) {
            const Bytes part(movie.begin(), movie.begin() + static_cast<std::ptrdiff_t>(cut));
            ASSERT_TRUE(ReadAndWrite(part)) << "cut at " << cut;
        }
    }
}

TEST(DamagedMovies, LyingLengthsInEachTagKind) {
    const int kCodes[] = {6, 7, 8, 14, 15, 17, 18, 19, 20, 21, 23, 34, 35, 36, 39, 45, 60, 61};
    for (int code : kCodes) {
        SCOPED_TRACE(code);
        // A long header claiming far more than the four bytes that follow.
        const Bytes record = {std::uint8_t(code << 6 | 0x3F),
                              std::uint8_t(code >> 2),
                              0xFF,
                              0xFF,
                              0xFF,
                              0x7F,
                              1,
                              0,
                              0xFF,
                              0xFF};
        ReadResult read = ReadRecord(record);
        ASSERT_TRUE(read.tag);
        EXPECT_TRUE(read.reader->Damaged());
        EXPECT_LT(WriteTag(*read.tag).size(), 64u);
    }
}

TEST(DamagedMovies, RandomDamageNeverFaults) {
    std::mt19937 random(20261214);
    const char* kMovies[] = {"DefineSprite.swf", "DefineButton2-CS6.swf", "DefineSound.swf",
                             "DefineBitsJpeg3.swf", "DefineVideoStream.swf"};
    for (const char* name : kMovies) {
        const Bytes movie = Uncompressed(name);
        ASSERT_FALSE(movie.empty());
        for (int round = 0; round < 300; ++round) {
            Bytes damaged = movie;
            for (int hits = 1 + round % 4; hits > 0; --hits) {
                // The header's bytes stay, so the tags are what is damaged.
                const std::size_t at = 21 + random() % (damaged.size() - 21);
                damaged[at] = static_cast<std::uint8_t>(random());
            }
            ReadAndWrite(damaged);
        }
    }
}
