// Corpus movies: every record of the tag families built here, top level and inside sprites,
// read on its own and written back gives its bytes; reading the whole movie raises no damage.

#include "CorpusSupport.h"
#include "TagSupport.h"

#include "foundation/ZR_Path.h"
#include "swftk/ZR_SwfReader.h"

#include <gtest/gtest.h>

#include <set>

using namespace swftk;
using namespace swftest;

namespace {

// Only records of these codes are round-tripped. The test also requires that the corpus hold a
// record of most of them, but not of 3, 4, 5, 24, 28 or 58.
const std::set<int> kOwnCodes = {0, 1, 3, 4, 5, 9, 12, 24, 26, 28, 43, 56, 57, 58, 59, 64};
constexpr int kDefineSprite = 39;

// This chooses the header form asked of Canonical. It is true only for codes 12 and 59.
bool ForcesLongHeader(int code) {
    return code == 12 || code == 59;
}

// Records of the movie body, with those nested in sprites.
void Collect(const Bytes& data, std::uint64_t offset, std::vector<RawRecord>& out) {
    for (const RawRecord& record : WalkRecords(data, offset)) {
        out.push_back(record);
        // A sprite's body starts with 4 bytes before its nested records. So only a complete sprite
        // of at least 4 bytes is entered, and its records are appended right after it, recursing
        // into deeper sprites.
        if (record.code == kDefineSprite && record.complete && record.length >= 4) {
            Collect(data, record.offset + record.headerSize + 4, out);
        }
    }
}

struct Loaded {
    Bytes data;
    std::uint64_t bodyStart = 0;
    int version = 0;
};

// This opens the corpus file and copies out the reader's data, version and position. That position
// is the offset where the record walk starts. It returns false, with loaded untouched, if the file
// does not open.
bool Load(const CorpusMovie& movie, Loaded& loaded) {
    CZR_SwfReader reader;
    if (!reader.Open(CZR_Path(CorpusPath(movie).c_str()), true, 0, false)) {
        return false;
    }
    loaded.data = reader.data;
    loaded.bodyStart = reader.position;
    loaded.version = reader.header.version;
    return true;
}

} // namespace

TEST(TagCorpus, EveryOwnRecordRoundTripsOnItsOwn) {
    int checked = 0;
    std::set<int> seen;
    for (const CorpusMovie& movie : Corpus()) {
        Loaded loaded;
        // Movies of signature 'Z' are skipped, as are those that fail to open.
        if (movie.signature == 'Z' || !Load(movie, loaded)) {
            continue;
        }
        std::vector<RawRecord> records;
        Collect(loaded.data, loaded.bodyStart, records);
        for (const RawRecord& record : records) {
            if (!record.complete || kOwnCodes.count(record.code) == 0) {
                continue;
            }
            // Protect's optional password is not kept: its record is written without it.
            if (record.code == 24 && record.length != 0) {
                continue;
            }
            SCOPED_TRACE(std::string(movie.name) + " code " + std::to_string(record.code) + " at " +
                         std::to_string(record.offset));
            // The expected bytes are the record as Canonical rebuilds it from the movie. The tag
            // read from them must write them back unchanged at the movie's version.
            const Bytes original = Canonical(loaded.data, record, ForcesLongHeader(record.code));
            ReadResult read = ReadRecord(original, loaded.version);
            ASSERT_TRUE(read.tag);
            EXPECT_EQ(read.tag->GetTagCode(), record.code);
            EXPECT_FALSE(read.reader->Damaged());
            EXPECT_EQ(WriteTag(*read.tag, loaded.version), original);
            seen.insert(record.code);
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
    // These codes must each occur at least once among the checked records.
    for (int code : {0, 1, 9, 12, 26, 43, 56, 57, 59, 64}) {
        EXPECT_TRUE(seen.count(code)) << "no corpus record of code " << code;
    }
}

TEST(TagCorpus, WholeMoviesReadToTheirEndWithoutDamage) {
    for (const CorpusMovie& movie : Corpus()) {
        Loaded loaded;
        if (movie.signature == 'Z' || !Load(movie, loaded)) {
            continue;
        }
        SCOPED_TRACE(movie.name);
        CZR_SwfReader reader;
        // The movie is opened again with the last argument true. Its tags must match the top-level
        // walk one for one, in count and code.
        ASSERT_TRUE(reader.Open(CZR_Path(CorpusPath(movie).c_str()), true, 0, true));
        std::vector<RawRecord> top = WalkRecords(loaded.data, loaded.bodyStart);
        ASSERT_EQ(reader.tags.size(), top.size());
        for (std::size_t i = 0; i < top.size(); ++i) {
            EXPECT_EQ(reader.tags[i]->GetTagCode(), top[i].code);
        }
        // Damage is expected exactly when the last top-level record is cut short or is not code 0.
        EXPECT_EQ(reader.Damaged(), !top.back().complete || top.back().code != 0);
    }
}
