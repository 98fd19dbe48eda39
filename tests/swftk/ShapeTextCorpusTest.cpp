/*
 * Checks every shape, morph shape, font and text tag in a corpus of movies in two ways. Each tag
 * is read alone from its place in the movie, and each is also read by the reader's own tag factory
 * while the whole movie is opened. NewTag maps the tested codes to their classes and also filters
 * which tags count, and kMovies gives how many such tags each movie should hold. Both tests
 * compare the rewritten body with the original bytes, so a field that is read but not written
 * back, or written in another form, shows up as a byte mismatch.
 */
#include "TagTestSupport.h"

#include "swftk/ZR_SwfFont.h"
#include "swftk/ZR_SwfMorph.h"
#include "swftk/ZR_SwfShape.h"
#include "swftk/ZR_SwfText.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

using namespace swftk;
using namespace swftest;

namespace {

// Returns a fresh, unread tag for a tested code and null for any other, so callers can use a null
// result to skip tags outside this test.
std::unique_ptr<CZR_SwfTag> NewTag(int code) {
    switch (code) {
    case 2:
        return std::make_unique<CZR_SwfDefineShape>();
    case 22:
        return std::make_unique<CZR_SwfDefineShape2>();
    case 32:
        return std::make_unique<CZR_SwfDefineShape3>();
    case 46:
        return std::make_unique<CZR_SwfDefineMorphShape>();
    case 10:
        return std::make_unique<CZR_SwfDefineFont>();
    case 48:
        return std::make_unique<CZR_SwfDefineFont2>();
    case 13:
        return std::make_unique<CZR_SwfDefineFontInfo>();
    case 62:
        return std::make_unique<CZR_SwfDefineFontInfo2>();
    case 11:
        return std::make_unique<CZR_SwfDefineText>();
    case 33:
        return std::make_unique<CZR_SwfDefineText2>();
    case 37:
        return std::make_unique<CZR_SwfDefineEditText>();
    default:
        return nullptr;
    }
}

struct Movie {
    const char* name;
    int tags; // of the codes above, sprites included
};

// Every corpus movie holding shapes, morph shapes, fonts or texts.
const Movie kMovies[] = {
    {"DefineBits-JpegTables-MX.swf", 1},
    {"DefineBitsJpeg2-MX.swf", 1},
    {"DefineBitsJpeg3.swf", 1},
    {"DefineBitsLossless.swf", 1},
    {"DefineBitsLossless2.swf", 1},
    {"DefineButton-MX.swf", 2},
    {"DefineButtonCxformSound-MX.swf", 1},
    {"DefineEditText-MX.swf", 2},
    {"DefineFont-MX.swf", 3},
    {"DefineFont2-CS6.swf", 2},
    {"DefineFont3-CS6.swf", 1},
    {"DefineFont3-DeviceText.swf", 1},
    {"DefineFont4.swf", 1},
    {"DefineMorphShape-MX.swf", 2},
    {"DefineScalingGrid.swf", 1},
    {"DefineShape.swf", 1},
    {"DefineShape3.swf", 1},
    {"DefineText2-MX.swf", 3},
    {"DoInitAction-CS6.swf", 1},
    {"ExportAssets-CS6.swf", 1},
    {"PlaceObject2-ClipActions-CS6.swf", 1},
    {"PlaceObject2-ClipActionsV5-CS6.swf", 1},
    {"PlaceObject3-theworks.swf", 1},
    {"PlaceObject4.swf", 1},
    {"SymbolClass.swf", 1},
    {"uncompressed.swf", 1},
    {"zlib.swf", 1},
};

struct Outcome {
    Bytes written;
    bool damaged;
    std::uint64_t consumed;
};

// Reads one tag on its own out of the movie's bytes and writes it at the movie's version.
Outcome ReadAndWrite(int code, const Bytes& movie, std::uint64_t start, std::uint32_t length) {
    auto tag = NewTag(code);
    CZR_SwfReader reader;
    LoadBody(reader, movie, length);
    // Seeking to the body's offset within the movie lets the bytes consumed be measured as the
    // change in reader position from that offset.
    reader.Seek(start);
    tag->Read(reader);
    // Aligning first means a tag that ends partway through a byte still counts that byte, so
    // consumed can match the record's length.
    reader.AlignByte();
    // movie[3] is the SWF header's version byte, so the tag is written in the layout of the movie
    // it came from.
    return {Written(*tag, movie[3]), reader.Damaged(), reader.position - start};
}

} // namespace

TEST(SwfShapeTextCorpus, EachTagRoundTripsOnItsOwn) {
    for (const Movie& entry : kMovies) {
        SCOPED_TRACE(entry.name);
        const Bytes movie = LoadMovie(entry.name);
        ASSERT_GT(movie.size(), 8u);
        int found = 0;
        for (const FoundTag& at : WalkTags(movie)) {
            // Only tags NewTag knows are checked, and found counts them, so a walk that misses or
            // adds one fails the per-movie total.
            if (!NewTag(at.code)) {
                continue;
            }
            ++found;
            SCOPED_TRACE(at.code);
            const Bytes body(movie.begin() + static_cast<std::ptrdiff_t>(at.bodyStart),
                             movie.begin() + static_cast<std::ptrdiff_t>(at.bodyStart + at.length));
            const Outcome first = ReadAndWrite(at.code, movie, at.bodyStart, at.length);
            EXPECT_FALSE(first.damaged);
            // Consuming exactly the record's length shows the tag neither stops early nor runs
            // into the next record.
            EXPECT_EQ(first.consumed, at.length);
            EXPECT_EQ(BodyOf(first.written), body);
        }
        EXPECT_EQ(found, entry.tags);
    }
}

TEST(SwfShapeTextCorpus, TheFactoryReadsTheseTagsIntoTheirClasses) {
    for (const Movie& entry : kMovies) {
        SCOPED_TRACE(entry.name);
        const Bytes movie = LoadMovie(entry.name);
        CZR_SwfReader reader;
        ASSERT_TRUE(reader.OpenMemory(movie.data(), movie.size(), true, 0, true));
        EXPECT_FALSE(reader.Damaged());
        std::vector<FoundTag> expected;
        for (const FoundTag& at : WalkTags(movie)) {
            if (NewTag(at.code)) {
                expected.push_back(at);
            }
        }
        std::size_t next = 0;
        // Factory tags are matched in order against the walk's list, so a tag read under the wrong
        // class, skipped or reordered fails the code or body check; the ASSERT stops the test if
        // the reader yields more tested tags than the walk found.
        for (const auto& tag : reader.tags) {
            if (!NewTag(tag->GetTagCode())) {
                continue;
            }
            // A CZR_SwfTagUnknown here would mean the factory kept the bytes raw instead of
            // parsing them, which the byte comparison alone would not catch.
            EXPECT_EQ(dynamic_cast<CZR_SwfTagUnknown*>(tag.get()), nullptr);
            ASSERT_LT(next, expected.size());
            const FoundTag& at = expected[next++];
            EXPECT_EQ(tag->GetTagCode(), at.code);
            const Bytes body(movie.begin() + static_cast<std::ptrdiff_t>(at.bodyStart),
                             movie.begin() + static_cast<std::ptrdiff_t>(at.bodyStart + at.length));
            EXPECT_EQ(BodyOf(Written(*tag, movie[3])), body);
        }
    }
}
