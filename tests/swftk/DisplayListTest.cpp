/*
 * Checks that display-list tags (ShowFrame, FreeCharacter, the RemoveObject and PlaceObject kinds)
 * read into their fields and write back byte for byte at a chosen movie version. The helpers build
 * raw record bodies: U32 gives little-endian words, ClipActions lays out a PlaceObject2 event
 * list, and Transform takes a colour transform's bytes from its own Write. Tags are also built in
 * memory to check written bytes, deep copies, id and depth shifting, and the reader's and writer's
 * global depth and id ranges. Damaged and cut-short records must make the reader report damage
 * without reading into the next record.
 */
#include "TagSupport.h"

#include "swftk/ZR_SwfDisplayList.h"

#include <gtest/gtest.h>

#include <functional>

using namespace swftk;
using namespace swftest;

namespace {

// dynamic_cast to a reference throws std::bad_cast when the tag read is not a T, which fails the
// test case.
template <class T> T& As(const ReadResult& read) {
    return dynamic_cast<T&>(*read.tag);
}

// Low byte first: 0x20001 gives {1, 0, 2, 0}.
Bytes U32(std::uint32_t value) {
    return {std::uint8_t(value), std::uint8_t(value >> 8), std::uint8_t(value >> 16),
            std::uint8_t(value >> 24)};
}

// Clip actions of a movie of the given version: events, then the records, then the end mark.
Bytes ClipActions(int version, std::initializer_list<std::pair<std::uint32_t, Bytes>> records) {
    // Event flags are four bytes from version 6 and two before it; resize keeps only the low
    // bytes, so flags(0x20001) at version 5 is {1, 0}.
    const bool wide = version >= 6;
    auto flags = [&](std::uint32_t value) {
        Bytes bytes = U32(value);
        bytes.resize(wide ? 4 : 2);
        return bytes;
    };
    // The leading all-events field is the OR of every record's events.
    std::uint32_t all = 0;
    for (const auto& record : records) {
        all |= record.first;
    }
    // Two zero bytes, then the all-events field.
    Bytes out = Concat({{0, 0}, flags(all)});
    // Each record is its flags, a 32-bit count of its action bytes, then the bytes; ClipActions(5,
    // {{0x01, {0x07, 0}}}) gives {0,0, 1,0, 1,0, 2,0,0,0, 7,0, 0,0}.
    for (const auto& [events, actions] : records) {
        out =
            Concat({out, flags(events), U32(static_cast<std::uint32_t>(actions.size())), actions});
    }
    // Zero flags, as wide as the events, end the list.
    return Concat({out, flags(0)});
}

// A colour transform with add and multiply terms as the record writer lays it out.
template <class T> Bytes Transform() {
    // The bytes come from the type's own Write, so a case that reads them and writes back must
    // reproduce exactly this layout.
    T transform;
    transform.hasAdd = transform.hasMult = true;
    transform.redAdd = 1;
    transform.redMult = 256;
    CZR_SwfBitBuffer buffer;
    transform.Write(buffer);
    return buffer.GetData();
}

} // namespace

// Each case is read at its version, checked field by field, must leave the reader undamaged, and
// must write back to the very bytes it was read from.
TEST(DisplayList, ReadToFieldsAndWriteBack) {
    struct Case {
        const char* name;
        Bytes record;
        int version;
        std::function<void(const ReadResult&)> check;
    };
    const std::uint32_t kPress = CZR_SwfClipAction::kKeyPress;
    const Case kCases[] = {
        {"ShowFrame", Record(1, {}), 6, [](const ReadResult&) {}},
        {"FreeCharacter", Record(3, {7, 0}), 6,
         [](const ReadResult& r) { EXPECT_EQ(As<CZR_SwfFreeCharacter>(r).characterId, 7); }},
        {"RemoveObject", Record(5, {7, 0, 3, 0}), 6,
         [](const ReadResult& r) {
             EXPECT_EQ(As<CZR_SwfRemoveObject>(r).characterId, 7);
             EXPECT_EQ(As<CZR_SwfRemoveObject>(r).depth, 3);
         }},
        {"RemoveObject2", Record(28, {3, 1}), 6,
         [](const ReadResult& r) { EXPECT_EQ(As<CZR_SwfRemoveObject2>(r).depth, 0x103); }},
        {"PlaceObject without colour transform", Record(4, {1, 0, 2, 0, 0x00}), 6,
         [](const ReadResult& r) {
             EXPECT_EQ(As<CZR_SwfPlaceObject>(r).characterId, 1);
             EXPECT_EQ(As<CZR_SwfPlaceObject>(r).depth, 2);
             EXPECT_TRUE(As<CZR_SwfPlaceObject>(r).matrix);
             EXPECT_FALSE(As<CZR_SwfPlaceObject>(r).colorTransform);
         }},
        {"PlaceObject with colour transform",
         Record(4, Concat({{1, 0, 2, 0, 0x00}, Transform<CZR_SwfColorTransform>()})), 6,
         [](const ReadResult& r) {
             ASSERT_TRUE(As<CZR_SwfPlaceObject>(r).colorTransform);
             EXPECT_EQ(As<CZR_SwfPlaceObject>(r).colorTransform->redAdd, 1);
         }},
        {"PlaceObject2 place", Record(26, {0x06, 1, 0, 2, 0, 0x00}), 6,
         [](const ReadResult& r) {
             // Flag byte 0x06 here yields a character id (2) and a matrix (the 0x00 byte); the
             // depth 1 precedes the id.
             const auto& tag = As<CZR_SwfPlaceObject2>(r);
             EXPECT_TRUE(tag.hasCharacter);
             EXPECT_EQ(tag.characterId, 2);
             EXPECT_FALSE(tag.isMove);
         }},
        {"PlaceObject2 move", Record(26, {0x01, 1, 0}), 6,
         [](const ReadResult& r) {
             EXPECT_TRUE(As<CZR_SwfPlaceObject2>(r).isMove);
             EXPECT_FALSE(As<CZR_SwfPlaceObject2>(r).hasCharacter);
         }},
        {"PlaceObject2 ratio, name, clip depth",
         Record(26, Concat({{0x72, 4, 0, 9, 0, 0x10, 0}, Text("mc"), {5, 0}})), 6,
         [](const ReadResult& r) {
             // Flags 0x72 bring ratio 0x10, the name and clip depth 5 after depth 4 and id 9.
             const auto& tag = As<CZR_SwfPlaceObject2>(r);
             EXPECT_EQ(tag.ratio, 0x10);
             EXPECT_EQ(tag.name, "mc");
             EXPECT_EQ(tag.clipDepth, 5);
         }},
        {"PlaceObject2 colour transform with alpha",
         Record(26, Concat({{0x08, 1, 0}, Transform<CZR_SwfColorTransformAlpha>()})), 6,
         [](const ReadResult& r) { EXPECT_TRUE(As<CZR_SwfPlaceObject2>(r).colorTransformAlpha); }},
        {"PlaceObject2 character 0 keeps its id", Record(26, {0x02, 1, 0, 0, 0}), 6,
         [](const ReadResult& r) { EXPECT_TRUE(As<CZR_SwfPlaceObject2>(r).hasCharacter); }},
        {"clip actions at version 5", Record(26, Concat({{0x82, 1, 0, 2, 0}, ClipActions(5, {{0x01, {0x07, 0}}})})),
         5,
         [](const ReadResult& r) {
             const auto& tag = As<CZR_SwfPlaceObject2>(r);
             ASSERT_EQ(tag.clipActions.size(), 1u);
             EXPECT_EQ(tag.clipActions[0]->eventFlags, 1u);
             EXPECT_EQ(tag.clipActions[0]->actions->records.size(), 1u);
             EXPECT_EQ(tag.allEventFlags, 1);
         }},
        {"clip actions at version 6 with a key press",
         Record(26, Concat({{0x82, 1, 0, 2, 0},
                            ClipActions(6, {{0x01, {0x07, 0}}, {kPress, {0x41, 0x06, 0}}})})),
         6,
         [](const ReadResult& r) {
             const auto& tag = As<CZR_SwfPlaceObject2>(r);
             ASSERT_EQ(tag.clipActions.size(), 2u);
             EXPECT_EQ(tag.clipActions[1]->keyCode, 0x41);
             EXPECT_EQ(tag.clipActions[1]->actions->records.size(), 1u);
             EXPECT_EQ(tag.version, 6);
         }},
        {"clip action with an empty list", Record(26, Concat({{0x80, 1, 0}, ClipActions(6, {{0x04, {0}}})})),
         6, [](const ReadResult& r) { EXPECT_EQ(As<CZR_SwfPlaceObject2>(r).clipActions.size(), 1u); }},
    };
    // SCOPED_TRACE tags every failure inside one case with that case's name.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ReadResult read = ReadRecord(c.record, c.version);
        c.check(read);
        EXPECT_FALSE(read.reader->Damaged());
        EXPECT_EQ(WriteTag(*read.tag, c.version), c.record);
    }
}

// The tag has one key-press action with key code 13 and one null action; neither version writes
// anything for the null one.
TEST(DisplayList, ClipActionsFollowTheVersionWrittenTo) {
    CZR_SwfPlaceObject2 tag;
    tag.depth = 1;
    auto action = std::make_unique<CZR_SwfClipAction>(CZR_SwfClipAction::kKeyPress | 0x01);
    action->keyCode = 13;
    action->AddRecord(std::make_unique<CZR_SwfActionUnknown>(0x07));
    tag.AddClipAction(std::move(action));
    tag.AddClipAction(nullptr);
    // Version 4 tag written at 6: 32-bit flags; the key code leads the counted action bytes.
    EXPECT_EQ(WriteTag(tag, 6),
              Record(26, Concat({{0x80, 1, 0}, ClipActions(6, {{0x20001, {13, 0x07, 0}}})})));
    // At version 5 the flags are two bytes, so the all-events and event fields both read 1, yet
    // the key code still leads the three counted action bytes.
    EXPECT_EQ(WriteTag(tag, 5),
              Record(26, Concat({{0x80, 1, 0, 0, 0, 1, 0, 1, 0}, U32(3), {13, 0x07, 0}, {0, 0}})));
}

// Flags 0x62 mark the character, name and clip depth.
TEST(DisplayList, PlaceObject2BuiltInMemory) {
    CZR_SwfPlaceObject2 tag;
    tag.depth = 3;
    tag.SetCharacterId(5);
    tag.SetName("n");
    tag.hasClipDepth = true;
    tag.clipDepth = 9;
    const Bytes written = WriteTag(tag, 6);
    EXPECT_EQ(written, Record(26, Concat({{0x62, 3, 0, 5, 0}, Text("n"), {9, 0}})));
    // Two bytes of record header, five of flags, depth and id, two of the name "n": the clip depth
    // sits at byte 9.
    EXPECT_EQ(tag.GetClipDepthOffset(), 2u + 5u + 2u);
    EXPECT_EQ(written[tag.GetClipDepthOffset()], 9);
    tag.hasClipDepth = false;
    // Without a clip depth the offset is 0.
    EXPECT_EQ(tag.GetClipDepthOffset(), 0u);

    CZR_SwfBitBuffer buffer;
    EXPECT_EQ(tag.Write(buffer), 1);
    tag.Reset();
    EXPECT_FALSE(tag.hasName || tag.hasCharacter);
}

// Flags 0x86 give character, matrix and clip actions; the copy must own its own matrix, and both
// the copied and the assigned tag write the original bytes.
TEST(DisplayList, CopiesAreDeepClipActionsIncluded) {
    const Bytes record = Record(
        26, Concat({{0x86, 1, 0, 2, 0, 0x00}, ClipActions(6, {{0x01, {0x07, 0}}, {0x02, {0}}})}));
    ReadResult read = ReadRecord(record, 6);
    const auto& original = As<CZR_SwfPlaceObject2>(read);
    CZR_SwfPlaceObject2 copy(original);
    EXPECT_NE(copy.matrix.get(), original.matrix.get());
    EXPECT_EQ(WriteTag(copy, 6), record);
    CZR_SwfPlaceObject2 assigned;
    assigned = original;
    EXPECT_EQ(WriteTag(assigned, 6), record);
}

// Depths add and stop at 0xFFFF: 0xFFF0 + 0x20 and 0xFFFE + 0x20 both give 0xFFFF; a tag without a
// character keeps id 0.
TEST(DisplayList, ShiftingIdsAndDepths) {
    CZR_SwfPlaceObject2 place;
    place.depth = 0xFFF0;
    place.hasClipDepth = true;
    place.clipDepth = 0xFFFE;
    place.ShiftCharacterIds(5, 0x20, 0);
    EXPECT_EQ(place.depth, 0xFFFF);
    EXPECT_EQ(place.clipDepth, 0xFFFF);
    EXPECT_EQ(place.characterId, 0);
    place.SetCharacterId(1);
    place.ShiftCharacterIds(5, 1, 0);
    EXPECT_EQ(place.characterId, 6);

    // Ids here wrap: 0xFFFF + 2 gives 1, while the depth 1 + 3 gives 4.
    CZR_SwfRemoveObject remove(0xFFFF, 1);
    remove.ShiftCharacterIds(2, 3, 0);
    EXPECT_EQ(remove.characterId, 1);
    EXPECT_EQ(remove.depth, 4);
    CZR_SwfFreeCharacter free(1);
    free.ShiftCharacterIds(10, 0, 0);
    EXPECT_EQ(free.characterId, 11);
}

// The ranges are global, so they are reset first; a reset range reads min 0xFFFF and max 0.
TEST(DisplayList, RangesOfIdsAndDepths) {
    ResetReadDepthRange();
    ResetReadIdRange();
    EXPECT_EQ(GetReadDepthMin(), 0xFFFF);
    EXPECT_EQ(GetReadDepthMax(), 0);
    for (std::uint8_t depth : {5, 2, 9}) {
        (void)ReadRecord(Record(26, {0x02, depth, 0, std::uint8_t(depth + 10), 0}));
    }
    // Depths 5, 2 and 9 with ids 15, 12 and 19 leave depths 2 to 9 and ids 12 to 19.
    EXPECT_EQ(GetReadDepthMin(), 2);
    EXPECT_EQ(GetReadDepthMax(), 9);
    EXPECT_EQ(GetReadIdMin(), 12);
    EXPECT_EQ(GetReadIdMax(), 19);

    // Writing a tag, not reading it, updates the written ranges.
    ResetWrittenDepthRange();
    ResetWrittenIdRange();
    CZR_SwfPlaceObject place;
    place.depth = 4;
    place.characterId = 40;
    WriteTag(place);
    EXPECT_EQ(GetWrittenDepthMin(), 4);
    EXPECT_EQ(GetWrittenIdMax(), 40);
}

// A 2-byte colour transform after the matrix's byte is read when the record holds it.
TEST(DisplayList, PlaceObjectReadsATransformOnlyWhenTheRecordHoldsOne) {
    ReadResult with = ReadRecord(Record(4, {1, 0, 2, 0, 0x00, 0x89, 0x50}));
    ASSERT_TRUE(As<CZR_SwfPlaceObject>(with).colorTransform);
    EXPECT_EQ(As<CZR_SwfPlaceObject>(with).colorTransform->redAdd, 1);
    EXPECT_EQ(As<CZR_SwfPlaceObject>(with).colorTransform->blueAdd, 1);
    EXPECT_FALSE(As<CZR_SwfPlaceObject>(ReadRecord(Record(4, {1, 0, 2, 0, 0x00}))).colorTransform);
}

// A clip action size of 0xFFFFFFF0, a list with no end mark and a PlaceObject without its matrix
// byte must each be reported as damage.
TEST(DisplayList, DamagedPlacementsAreReported) {
    struct Case {
        const char* name;
        Bytes record;
    };
    const Case kCases[] = {
        {"clip action size past the body",
         Record(26, Concat({{0x80, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, U32(0xFFFFFFF0), {0}}))},
        {"clip actions without their end mark",
         Record(26, Concat({{0x80, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, U32(1), {0}}))},
        {"PlaceObject shorter than its matrix", Record(4, {1, 0, 2, 0})},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(ReadRecord(c.record, 6).reader->Damaged());
    }
    // Flags 0xFE bring every field but the move: id 2, matrix, colour transform, ratio 3, name
    // "x", clip depth 4 and two clip actions.
    const Bytes full =
        Record(26, Concat({{0xFE, 1, 0, 2, 0, 0x00, 0x00, 3, 0},
                           Text("x"),
                           {4, 0},
                           ClipActions(6, {{0x01, {0x96, 2, 0, 5, 1, 0}},
                                           {CZR_SwfClipAction::kKeyPress, {7, 0}}})}));
    EXPECT_FALSE(ReadRecord(full, 6).reader->Damaged());
    // Every prefix of the whole record, from none of its bytes on, must be reported as damaged,
    // and a partial PlaceObject2 never holds more clip actions than the two written.
    for (std::size_t cut = 0; cut < full.size(); ++cut) {
        SCOPED_TRACE(cut);
        CZR_SwfReader reader;
        LoadBytes(reader, Bytes(full.begin(), full.begin() + std::ptrdiff_t(cut)), 6);
        auto tag = reader.ReadTag();
        EXPECT_TRUE(reader.Damaged());
        if (auto* place = dynamic_cast<CZR_SwfPlaceObject2*>(tag.get())) {
            EXPECT_LE(place->clipActions.size(), 2u);
        }
    }
}

// Each row's record length covers only its cut-short clip actions, so the two ShowFrame records
// after it must not be read as events or sizes.
TEST(DisplayList, ClipActionsCutShortNeverReadIntoTheNextRecord) {
    const std::uint32_t kPress = CZR_SwfClipAction::kKeyPress;
    const Bytes whole = ClipActions(6, {{0x01, {0x07, 0}}});
    // Dropping four bytes removes the version 6 end mark and nothing else.
    const Bytes withoutMark(whole.begin(), whole.end() - 4);
    struct Row {
        const char* what;
        Bytes clipActions;
        std::size_t kept;
    };
    const Row rows[] = {
        {"no end mark", withoutMark, 1},
        {"half an end mark", Concat({withoutMark, {0, 0}}), 1},
        {"events without a record size", Concat({withoutMark, {0x02, 0, 0, 0}}), 1},
        {"all events cut", {0, 0, 1, 0}, 0},
        {"key code outside an empty record", Concat({{0, 0}, U32(kPress), U32(kPress), U32(0)}), 1},
    };
    // What follows in the movie: two frame ends, whose bytes read as events and a zero size.
    const Bytes next = Concat({Record(1, {}), Record(1, {}), Record(0, {}), Record(0, {})});
    // Every row keeps the stated number of actions, none with a key code, and the next tag read
    // must be the first ShowFrame, code 1.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CZR_SwfReader reader;
        LoadBytes(reader, Concat({Record(26, Concat({{0x80, 1, 0}, row.clipActions})), next}), 6);
        auto tag = reader.ReadTag();
        EXPECT_TRUE(reader.Damaged());
        auto* place = dynamic_cast<CZR_SwfPlaceObject2*>(tag.get());
        ASSERT_NE(place, nullptr);
        EXPECT_EQ(place->clipActions.size(), row.kept);
        for (const auto& action : place->clipActions) {
            EXPECT_EQ(action->keyCode, 0);
        }
        auto after = reader.ReadTag();
        ASSERT_TRUE(after);
        EXPECT_EQ(after->GetTagCode(), 1);
    }
}
