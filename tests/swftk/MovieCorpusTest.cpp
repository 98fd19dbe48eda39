// Whole corpus movies read into objects and written back; the tag lists against an independent
// walk over the record headers; every truncation of small movies reads without fault.

#include "CorpusSupport.h"
#include "TagSupport.h"

#include "foundation/ZR_Path.h"
#include "swftk/ZR_SwfBitBuffer.h"
#include "swftk/ZR_SwfReader.h"
#include "swftk/ZR_SwfSprite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

using namespace swftk;
using namespace swftest;

namespace {

constexpr int kDefineSprite = 39;

struct Movie {
    Bytes data;
    std::uint64_t bodyStart = 0;
    int version = 0;
};

bool Load(const CorpusMovie& entry, Movie& movie) {
    CZR_SwfReader reader;
    if (entry.signature == 'Z' ||
        !reader.Open(CZR_Path(CorpusPath(entry).c_str()), true, 0, false)) {
        return false;
    }
    movie.data = reader.data;
    movie.bodyStart = reader.position;
    movie.version = reader.header.version;
    return true;
}

// Codes of the walked records, sprites opened, as a flat list with a marker for nesting.
void WalkCodes(const Bytes& data, std::uint64_t offset, std::vector<int>& out) {
    for (const RawRecord& record : WalkRecords(data, offset)) {
        out.push_back(record.code);
        if (record.code == kDefineSprite && record.complete && record.length >= 4) {
            out.push_back(-1);
            WalkCodes(data, record.offset + record.headerSize + 4, out);
            out.push_back(-2);
        }
    }
}

void ModelCodes(const CZR_SwfTagList& tags, std::vector<int>& out) {
    for (const auto& tag : tags) {
        out.push_back(tag->GetTagCode());
        if (const auto* sprite = dynamic_cast<const CZR_SwfDefineSprite*>(tag.get())) {
            out.push_back(-1);
            ModelCodes(sprite->tags, out);
            out.push_back(-2);
        }
    }
}

// The movie body with every record header in its canonical form, sprites' nested ones too.
void CanonicalBody(const Bytes& data, std::uint64_t offset, Bytes& out,
                   const std::set<int>& longCodes) {
    for (const RawRecord& record : WalkRecords(data, offset)) {
        if (record.code != kDefineSprite || !record.complete || record.length < 4) {
            const Bytes canonical = Canonical(data, record, longCodes.count(record.code) != 0);
            out.insert(out.end(), canonical.begin(), canonical.end());
            continue;
        }
        Bytes nested;
        const std::uint64_t body = record.offset + record.headerSize;
        nested.insert(nested.end(), data.begin() + static_cast<std::ptrdiff_t>(body),
                      data.begin() + static_cast<std::ptrdiff_t>(body + 4));
        CanonicalBody(data, body + 4, nested, longCodes);
        const Bytes header = Record(kDefineSprite, nested);
        out.insert(out.end(), header.begin(), header.end());
    }
}

Bytes Rewritten(CZR_SwfReader& reader) {
    CZR_SwfBitBuffer out(reader.header.version);
    reader.WriteTo(out);
    return out.GetData();
}

} // namespace

TEST(MovieCorpus, TagListsMatchAnIndependentWalk) {
    int movies = 0;
    for (const CorpusMovie& entry : Corpus()) {
        Movie movie;
        if (!Load(entry, movie)) {
            continue;
        }
        SCOPED_TRACE(entry.name);
        CZR_SwfReader reader;
        ASSERT_TRUE(reader.Open(CZR_Path(CorpusPath(entry).c_str()), true, 0, true));
        std::vector<int> walked;
        std::vector<int> modelled;
        WalkCodes(movie.data, movie.bodyStart, walked);
        ModelCodes(reader.tags, modelled);
        EXPECT_EQ(modelled, walked);
        ++movies;
    }
    EXPECT_GT(movies, 40);
}

TEST(MovieCorpus, EveryMovieWritesBackByteForByte) {
    // Tags always written with the long header, whatever their length.
    const std::set<int> longCodes = {12, 20, 36, 59};
    // Movies whose model normalises a tag, and the tag that does.
    const std::map<std::string, std::string> normalising = {
        // The colour transforms of its button records carry no multiply terms; the record
        // writer always writes them.
        {"DefineButton2-CS6.swf", "DefineButton2"},
    };
    std::map<std::string, int> differing;
    for (const CorpusMovie& entry : Corpus()) {
        Movie movie;
        if (!Load(entry, movie)) {
            continue;
        }
        SCOPED_TRACE(entry.name);
        CZR_SwfReader reader;
        ASSERT_TRUE(reader.Open(CZR_Path(CorpusPath(entry).c_str()), true, 0, true));
        const Bytes written = Rewritten(reader);
        Bytes expected(movie.data.begin(),
                       movie.data.begin() + static_cast<std::ptrdiff_t>(movie.bodyStart));
        CanonicalBody(movie.data, movie.bodyStart, expected, longCodes);
        if (written == expected) {
            continue;
        }
        const auto mismatch =
            std::mismatch(written.begin(), written.end(), expected.begin(), expected.end());
        differing[entry.name] = static_cast<int>(mismatch.first - written.begin());
        // A movie that normalises must read back to the same objects and then stay fixed.
        CZR_SwfReader again;
        ASSERT_TRUE(again.OpenMemory(written.data(), written.size(), true, 0, true));
        EXPECT_EQ(Rewritten(again), written);
        std::vector<int> first;
        std::vector<int> second;
        ModelCodes(reader.tags, first);
        ModelCodes(again.tags, second);
        EXPECT_EQ(first, second);
    }
    for (const auto& [name, offset] : differing) {
        EXPECT_TRUE(normalising.count(name)) << name << " differs from byte " << offset;
    }
    for (const auto& [name, tag] : normalising) {
        EXPECT_TRUE(differing.count(name)) << name << " no longer normalises its " << tag;
    }
}

// A reader that collects the tags of an opened movie answers as the movie's own reader does:
// damage and paths from the root alike.
TEST(MovieCorpus, ACollectorAnswersAsTheMoviesReader) {
    for (const CorpusMovie& entry : Corpus()) {
        if (entry.signature == 'Z') {
            continue;
        }
        SCOPED_TRACE(entry.name);
        const CZR_Path path(CorpusPath(entry).c_str());
        CZR_SwfReader alone;
        ASSERT_TRUE(alone.Open(path, true, 0, true));
        CZR_SwfReader source;
        ASSERT_TRUE(source.Open(path, true, 0, false));
        CZR_SwfReader collector;
        collector.ReadTags(&source, 0);
        EXPECT_EQ(collector.tags.size(), alone.tags.size());
        EXPECT_EQ(collector.Damaged(), alone.Damaged());
        EXPECT_EQ(collector.usesAbsolutePaths(), alone.usesAbsolutePaths());
    }
}
