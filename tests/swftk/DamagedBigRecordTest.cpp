// Big records (shapes, morph shapes, fonts) with one bit flipped: a record its tag does not read
// exactly is damage, and the movie written back keeps the record as it was read.

#include "TagSupport.h"

#include "swftk/ZR_SwfBitBuffer.h"
#include "swftk/ZR_SwfFont.h"
#include "swftk/ZR_SwfMorph.h"
#include "swftk/ZR_SwfReader.h"
#include "swftk/ZR_SwfShape.h"
#include "swftk/ZR_SwfStyles.h"
#include "swftk/ZR_SwfTagList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

using namespace swftk;
using namespace swftest;

namespace {

const Bytes kShowFrame = Record(1, {});
const Bytes kEnd = Record(0, {});

// Straight and curved edges of a few bits each, tracing a zigzag.
void AddEdges(CZR_SwfShape& shape, int edges) {
    for (int e = 0; e < edges; ++e) {
        if (e % 3 == 2) {
            shape.AddCurve(40 + e % 17, -30, -20, 25 + e % 9);
        } else {
            shape.AddLine(e % 2 == 0 ? 120 + e % 31 : -120, e % 5 - 2);
        }
    }
    shape.records.push_back(std::make_unique<CZR_SwfEndOfShapeRecord>());
}

// A DefineShape whose body is laid out as the mutants below expect: the id, a RECT of 13-bit
// fields (body byte 2), two solid fills (count at 10), one line style (count at 19), the style
// index widths (25), then the edges.
Bytes BigShape(int edges) {
    CZR_SwfDefineShape shape;
    shape.SetCharacterId(1);
    shape.bounds = std::make_unique<CZR_SwfRect>(0, 0, 4000, 4000);
    shape.shape = std::make_unique<CZR_SwfShapeWithStyle>(false);
    shape.shape->fillStyles = std::make_unique<CZR_SwfFillStyleArray>(false);
    for (std::uint8_t red : {200, 20}) {
        auto fill = std::make_unique<CZR_SwfFillStyle>(false);
        fill->color = CZR_SwfColor(red, 30, 40);
        shape.shape->fillStyles->Add(std::move(fill));
    }
    shape.shape->lineStyles = std::make_unique<CZR_SwfLineStyleArray>(false);
    shape.shape->lineStyles->Add(
        std::make_unique<CZR_SwfLineStyle>(20, std::make_unique<CZR_SwfColor>(1, 2, 3)));
    auto start = std::make_unique<CZR_SwfStyleChangeShapeRecord>(0x0F, shape.shape.get());
    start->fillStyle0 = 1;
    start->fillStyle1 = 2;
    start->lineStyle = 1;
    start->moveDeltaX = 10;
    start->moveDeltaY = 10;
    shape.shape->records.push_back(std::move(start));
    AddEdges(*shape.shape, edges);
    return WriteTag(shape);
}

// A morph shape: the id, start and end RECTs, the 32-bit offset to the end edges, one style
// each, then start and end edges alike.
Bytes BigMorph(int edges) {
    CZR_SwfDefineMorphShape morph;
    morph.SetCharacterId(2);
    morph.SetRectangle(0, 0, 100, 100, nullptr, nullptr, true);
    morph.SetRectangle(0, 0, 200, 50, nullptr, nullptr, false);
    for (CZR_SwfShape* edgesOf : {morph.startEdges.get(), morph.endEdges.get()}) {
        edgesOf->records.erase(edgesOf->records.end() - 1);
        AddEdges(*edgesOf, edges);
    }
    return WriteTag(morph);
}

// A DefineFont2 of 32-bit offsets: the id, flags, language, the name "Big" with its length
// byte (body byte 4), the glyph count, then the offset table.
Bytes BigFont(int glyphs) {
    CZR_SwfDefineFont2 font("Big", 3, kSwfFontWideCodes);
    for (int g = 0; g < glyphs; ++g) {
        auto glyph = std::make_unique<CZR_SwfShape>();
        glyph->SetStyleBits(1, 0);
        AddEdges(*glyph, 6 + g % 5);
        font.glyphs.push_back(std::move(glyph));
        font.outputCodes.push_back(static_cast<std::uint16_t>(0x100 + g));
    }
    return WriteTag(font, 8);
}

// The movie of one record, then a frame and End; the record starts at RecordAt().
std::shared_ptr<const Bytes> MovieOfRecord(const Bytes& record) {
    return MovieOf(Concat({record, kShowFrame, kEnd}), 8);
}

std::size_t RecordAt(const Bytes& movie) {
    return static_cast<std::size_t>(SwfHeaderSize(movie[8], true));
}

struct Rewrite {
    Bytes movie;
    bool damaged = false;
    int firstCode = -1;
};

Rewrite ReadAndRewrite(const Bytes& movie) {
    CZR_SwfReader reader;
    Rewrite result;
    if (!reader.OpenShared(std::make_shared<const Bytes>(movie), true, 0, true)) {
        result.damaged = true;
        return result;
    }
    result.damaged = reader.Damaged();
    result.firstCode = reader.tags.empty() ? -1 : reader.tags.CodeAt(0);
    CZR_SwfBitBuffer out(reader.header.version);
    (void)reader.WriteTo(out);
    result.movie = out.GetData();
    // The header keeps the length it was read with; a movie written otherwise states its own.
    if (result.movie.size() != movie.size()) {
        for (int i = 0; i < 4; ++i) {
            result.movie[4 + i] = static_cast<std::uint8_t>(result.movie.size() >> (8 * i));
        }
    }
    return result;
}

Bytes Flipped(const Bytes& movie, std::size_t at, int bit) {
    Bytes mutant = movie;
    mutant[at] = static_cast<std::uint8_t>(mutant[at] ^ (1u << bit));
    return mutant;
}

// The body of the record at `at`, as far as the data holds it.
Bytes BodyAt(const Bytes& movie, std::size_t at) {
    const CZR_SwfRecordHead head = ParseRecordHead(std::span(movie).subspan(at));
    const std::size_t from = std::min(movie.size(), at + head.headerSize);
    const std::size_t to = std::min<std::size_t>(movie.size(), from + head.length);
    return Bytes(movie.begin() + std::ptrdiff_t(from), movie.begin() + std::ptrdiff_t(to));
}

// Bytes of the RECT whose first byte is given.
std::size_t RectBytes(std::uint8_t first) {
    return (5 + 4 * std::size_t(first >> 3) + 7) / 8;
}

// Where the fields a case counts from start in a record's body.
enum class From {
    kBody,
    kAfterRects, // a morph shape's two RECTs: its offset to the end edges
    kAfterName,  // a font's name: its glyph count
};

std::size_t FieldsAt(const Bytes& movie, std::size_t body, From from) {
    if (from == From::kAfterRects) {
        const std::size_t second = body + 2 + RectBytes(movie[body + 2]);
        return second + RectBytes(movie[second]);
    }
    if (from == From::kAfterName) {
        return body + 5 + movie[body + 4];
    }
    return body;
}

struct BigRecord {
    const char* name;
    std::function<Bytes()> make;
};

const BigRecord kShape{"shape", [] { return BigShape(120000); }};
const BigRecord kMorph{"morph shape", [] { return BigMorph(60000); }};
const BigRecord kFont{"font", [] { return BigFont(20000); }};

// Made once: building a 400 KB record takes a while.
const Bytes& MovieFor(const BigRecord& record) {
    static std::map<const BigRecord*, Bytes> made;
    auto [at, fresh] = made.try_emplace(&record);
    if (fresh) {
        at->second = *MovieOfRecord(record.make());
    }
    return at->second;
}

} // namespace

// The intact movies read undamaged and write back byte for byte: what the mutants are held to.
TEST(DamagedBigRecords, IntactRecordsWriteBackAsRead) {
    for (const BigRecord* record : {&kShape, &kMorph, &kFont}) {
        SCOPED_TRACE(record->name);
        const Bytes& movie = MovieFor(*record);
        ASSERT_GT(movie.size(), 380000u);
        const Rewrite intact = ReadAndRewrite(movie);
        EXPECT_FALSE(intact.damaged);
        EXPECT_EQ(intact.movie, movie);
    }
}

// A bit flipped in a big record's header fields sends its parse astray: the record is damaged,
// and the movie written back is the mutant byte for byte, the record as it was read.
TEST(DamagedBigRecords, AFlippedHeaderFieldIsDamageAndTheRecordIsKept) {
    struct Case {
        const char* name;
        const BigRecord* record;
        From from;
        std::size_t byte;
        int bit;
    };
    const Case kCases[] = {
        {"RECT bit count widened", &kShape, From::kBody, 2, 7},
        {"RECT bit count narrowed", &kShape, From::kBody, 2, 3},
        {"fill style count raised", &kShape, From::kBody, 10, 0},
        {"fill style count cleared", &kShape, From::kBody, 10, 1},
        {"line style count raised", &kShape, From::kBody, 19, 1},
        {"fill index width", &kShape, From::kBody, 25, 4},
        {"line index width", &kShape, From::kBody, 25, 1},
        {"start RECT bit count", &kMorph, From::kBody, 2, 6},
        {"offset to the end edges, low byte", &kMorph, From::kAfterRects, 0, 0},
        {"offset to the end edges, third byte", &kMorph, From::kAfterRects, 2, 1},
        {"name length", &kFont, From::kBody, 4, 0},
        {"glyph count lowered", &kFont, From::kAfterName, 0, 0},
        {"glyph count raised past the data", &kFont, From::kAfterName, 1, 7},
        {"first glyph offset", &kFont, From::kAfterName, 2, 2},
        {"a glyph offset in the table", &kFont, From::kAfterName, 2 + 4 * 500 + 1, 0},
        {"code table offset", &kFont, From::kAfterName, 2 + 4 * 20000, 3},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.record->name) + ": " + c.name);
        const Bytes& movie = MovieFor(*c.record);
        const std::size_t at = FieldsAt(movie, RecordAt(movie) + 6, c.from) + c.byte;
        const Bytes mutant = Flipped(movie, at, c.bit);
        const Rewrite read = ReadAndRewrite(mutant);
        EXPECT_TRUE(read.damaged);
        EXPECT_EQ(read.movie.size(), mutant.size());
        EXPECT_TRUE(read.movie == mutant);
    }
}

// Every single-bit flip in the first 62 bytes of a big record, its record header included:
// either the record's tag read it whole (no damage, and the movie written back reads again to
// the same codes without damage, not a kilobyte shorter than the intact movie), or the movie is
// damaged and the movie written back holds the record's code and body as they were read.
TEST(DamagedBigRecords, EverySingleBitFlipOfARecordsFirstBytes) {
    const Bytes movie = *MovieOfRecord(BigShape(5000));
    ASSERT_GT(movie.size(), std::size_t(kSwfKeptRecordMax));
    const std::size_t at = RecordAt(movie);
    int damaged = 0;
    for (std::size_t byte = at; byte < at + 62; ++byte) {
        for (int bit = 0; bit < 8; ++bit) {
            SCOPED_TRACE(testing::Message() << "byte " << byte - at << " bit " << bit);
            const Bytes mutant = Flipped(movie, byte, bit);
            const Rewrite read = ReadAndRewrite(mutant);
            const CZR_SwfRecordHead head = ParseRecordHead(std::span(mutant).subspan(at));
            ASSERT_EQ(read.firstCode, head.code);
            if (!read.damaged) {
                EXPECT_GE(read.movie.size() + 1024, movie.size());
                const Rewrite again = ReadAndRewrite(read.movie);
                EXPECT_FALSE(again.damaged);
                EXPECT_EQ(again.firstCode, head.code);
                continue;
            }
            ++damaged;
            ASSERT_GT(read.movie.size(), at + 2);
            EXPECT_EQ(ParseRecordHead(std::span(read.movie).subspan(at)).code, head.code);
            EXPECT_TRUE(BodyAt(read.movie, at) == BodyAt(mutant, at));
        }
    }
    // Most flips land in fields that decide how the rest is read.
    EXPECT_GT(damaged, 62 * 8 / 4);
}

// A flipped bit count in the movie header's RECT moves where the tags start: the tags read from
// there end long before the movie does, which is damage, not a movie of a few bytes.
TEST(DamagedBigRecords, AMovieHeaderRectGoneWrongIsDamage) {
    const Bytes& movie = MovieFor(kShape);
    for (int bit = 3; bit < 8; ++bit) {
        SCOPED_TRACE(bit);
        const Rewrite read = ReadAndRewrite(Flipped(movie, 8, bit));
        EXPECT_TRUE(read.damaged);
    }
}

// Tags that end before the movie's data does are damage, past the one zero byte the movie
// builder closes a movie with.
TEST(DamagedBigRecords, BytesAfterTheEndTag) {
    struct Case {
        const char* name;
        Bytes after;
        bool damaged;
    };
    const Case kCases[] = {
        {"none", {}, false},
        {"the builder's closing byte", {0}, false},
        {"two bytes", {0, 0}, true},
        {"a frame and End", Concat({kShowFrame, kEnd}), true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Bytes movie = *MovieOf(Concat({kShowFrame, kEnd, c.after}), 8);
        EXPECT_EQ(ReadAndRewrite(movie).damaged, c.damaged);
    }
}
