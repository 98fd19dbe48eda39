/*
 * Tests the button tags: DefineButton, DefineButton2 and DefineButtonSound are read from records,
 * checked and written back byte for byte; DefineButton2 is also built from records and condition
 * actions to check the offset to its actions; and damaged bodies must mark the reader damaged and
 * leave it at the record's end. ListOf builds an action list by reading action bytes, and
 * ButtonRecord builds a record with a matrix and a color transform.
 */
#include "TagTestSupport.h"

#include "swftk/ZR_SwfButton.h"

#include <gtest/gtest.h>

#include <functional>

using namespace swftk;
using namespace swftest;

namespace {

// Loads the bytes into a fresh reader and reads all of them as one action list; limitGotoFrame2 is
// cleared before the read.
std::unique_ptr<CZR_SwfDoAction> ListOf(const Bytes& actions) {
    auto list = std::make_unique<CZR_SwfDoAction>();
    list->limitGotoFrame2 = false;
    CZR_SwfReader reader;
    LoadBody(reader, actions);
    list->ReadActions(reader, actions.size());
    return list;
}

// Builds a record at the given character and depth with flags 0x0F, a default matrix and a color
// transform whose multiply terms are set.
std::unique_ptr<CZR_SwfButtonRecord> ButtonRecord(std::uint16_t character, std::uint16_t depth) {
    auto record = std::make_unique<CZR_SwfButtonRecord>();
    record->flags = 0x0F;
    record->characterId = character;
    record->depth = depth;
    record->matrix = std::make_unique<CZR_SwfMatrix>();
    record->colorTransform = std::make_unique<CZR_SwfColorTransformAlpha>();
    record->colorTransform->SetMultiply(128, 128, 128, 256);
    return record;
}

} // namespace

TEST(ButtonTags, ReadToFieldsAndWriteBack) {
    const Bytes info = {0x04, 2, 0};
    struct Case {
        const char* name;
        Bytes record;
        std::function<void(CZR_SwfTag&)> check;
    };
    const Case kCases[] = {
        {"DefineButton with Play", Record(7, {5, 0, 0x0F, 2, 0, 1, 0, 0, 0, 0x06, 0}),
         [](CZR_SwfTag& tag) {
             auto& button = dynamic_cast<CZR_SwfDefineButton&>(tag);
             ASSERT_EQ(button.records.size(), 1u);
             EXPECT_EQ(button.records[0]->characterId, 2);
             ASSERT_EQ(button.actionLists.size(), 1u);
             EXPECT_EQ(button.actionLists[0]->records.size(), 1u);
         }},
        {"DefineButton with a GotoFrame2 last",
         Record(7, {5, 0, 0x0F, 2, 0, 1, 0, 0, 0, 0x9F, 1, 0, 1, 0}),
         [](CZR_SwfTag& tag) {
             EXPECT_EQ(dynamic_cast<CZR_SwfDefineButton&>(tag).actionLists[0]->records.size(), 1u);
         }},
        {"DefineButton without actions", Record(7, {5, 0, 0x0F, 2, 0, 1, 0, 0, 0}),
         [](CZR_SwfTag& tag) {
             EXPECT_TRUE(dynamic_cast<CZR_SwfDefineButton&>(tag).actionLists.empty());
         }},
        {"DefineButtonSound", Record(17, Concat({{9, 0, 0, 0, 7, 0}, info, {0, 0, 0, 0}})),
         [](CZR_SwfTag& tag) {
             auto& sound = dynamic_cast<CZR_SwfDefineButtonSound&>(tag);
             // Index 1 holds 7; index 9 lies past the four slots and gives 0.
             EXPECT_EQ(sound.GetSoundId(1), 7);
             EXPECT_EQ(sound.GetSoundId(9), 0);
             EXPECT_EQ(sound.GetSoundInfo(1).loopCount, 2);
             // Shifting by 3 moves the 7 to 10 and leaves the empty ids at 0; shifting back
             // restores the tag so the write-back below still matches.
             sound.ShiftCharacterIds(3, 0, 0);
             EXPECT_EQ(sound.soundIds, (std::array<std::uint16_t, 4>{0, 10, 0, 0}));
             sound.ShiftCharacterIds(-3, 0, 0);
         }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ReadResult read = ReadRecord(c.record);
        ASSERT_TRUE(read.tag);
        EXPECT_FALSE(read.reader->Damaged());
        c.check(*read.tag);
        EXPECT_EQ(WriteTag(*read.tag), c.record);
    }
}

TEST(ButtonTags, LongActionListIsKept) {
    // 51 five-byte GotoFrame actions and End: a list of 256 bytes.
    Bytes list;
    for (int i = 0; i < 51; ++i) {
        list = Concat({list, {0x81, 2, 0, 1, 0}});
    }
    list = Concat({list, {0}});
    const Bytes record = Record(7, Concat({{5, 0, 0x0F, 2, 0, 1, 0, 0, 0}, list}));
    ReadResult read = ReadRecord(record);
    auto& button = dynamic_cast<CZR_SwfDefineButton&>(*read.tag);
    ASSERT_EQ(button.actionLists.size(), 1u);
    // End is not counted as a record, and the full 256-byte list is written back unchanged.
    EXPECT_EQ(button.actionLists[0]->records.size(), 51u);
    EXPECT_EQ(WriteTag(button), record);
}

TEST(ButtonTags, Button2ConditionLayout) {
    CZR_SwfDefineButton2 button;
    button.characterId = 6;
    button.AddRecord(ButtonRecord(2, 1));
    EXPECT_TRUE(button.AddConditionAction(0x0008, ListOf({0x06, 0})));
    EXPECT_TRUE(button.AddConditionAction(0x0010, ListOf({0x07, 0})));
    const Bytes body = BodyOf(WriteTag(button));
    const std::size_t offset = body[3] | body[4] << 8;
    // The offset runs from its own field to the first condition action.
    const std::size_t first = 3 + offset;
    ASSERT_LT(first + 4, body.size());
    EXPECT_EQ(body[first - 1], 0); // the records' end
    // The first condition's size, 6, spans its own size field, the condition word and the actions
    // 06 00; after it comes the last condition with size 0, condition 0x10 and actions 07 00.
    EXPECT_EQ(body[first] | body[first + 1] << 8, 6);
    EXPECT_EQ(body[first + 2], 0x08);
    EXPECT_EQ(Bytes(body.begin() + first + 6, body.end()), (Bytes{0, 0, 0x10, 0, 0x07, 0}));

    ReadResult read = ReadRecord(WriteTag(button));
    auto& again = dynamic_cast<CZR_SwfDefineButton2&>(*read.tag);
    EXPECT_FALSE(read.reader->Damaged());
    EXPECT_EQ(again.conditions, (std::vector<std::uint16_t>{0x08, 0x10}));
    // The tag read back must write the same bytes as the one built by hand.
    EXPECT_EQ(WriteTag(again), WriteTag(button));

    // A copy has the lists too, so it writes what the original writes.
    CZR_SwfDefineButton2 copy(button);
    EXPECT_EQ(WriteTag(copy), WriteTag(button));

    CZR_SwfDefineButton2 plain;
    plain.AddRecord(ButtonRecord(2, 1));
    const Bytes plainBody = BodyOf(WriteTag(plain));
    // Without condition actions the offset field is 0.
    EXPECT_EQ(plainBody[3] | plainBody[4] << 8, 0);
}

TEST(ButtonTags, RecordsWithoutMatrixAndShifts) {
    CZR_SwfDefineButton2 button;
    auto bare = std::make_unique<CZR_SwfButtonRecord>();
    bare->flags = 1;
    button.AddRecord(std::move(bare));
    // A record with flags 1 and no matrix is written and read back as one record without damage.
    ReadResult read = ReadRecord(WriteTag(button));
    ASSERT_EQ(dynamic_cast<CZR_SwfDefineButton2&>(*read.tag).records.size(), 1u);
    EXPECT_FALSE(read.reader->Damaged());

    // The first argument moves character ids, here to 0xFFFF for both the button and its record;
    // the second moves depths by 2.
    button.ShiftCharacterIds(0xFFFF, 2, 0);
    EXPECT_EQ(button.characterId, 0xFFFF);
    EXPECT_EQ(button.records[0]->characterId, 0xFFFF);
    EXPECT_EQ(button.records[0]->depth, 3);
}

TEST(ButtonTags, DamagedBodies) {
    struct Case {
        const char* name;
        Bytes record;
    };
    // Each body ends before its list end marker or holds a size or list that runs past the body;
    // reading must stop at the record's end with the reader damaged.
    const Case kCases[] = {
        {"records without their end", Record(7, {5, 0, 0x0F, 2, 0, 1, 0, 0})},
        {"Button2 records without their end", Record(34, {5, 0, 0, 0, 0, 0x0F, 2, 0, 1, 0, 0, 0})},
        {"condition size past the body", Record(34, {5, 0, 0, 3, 0, 0, 0x40, 0, 8, 0, 6, 0})},
        {"filter list past the body", Record(34, {5, 0, 0, 0, 0, 0x1F, 2, 0, 1, 0, 0, 0, 3, 0})},
        {"envelope past the body", Record(17, {9, 0, 7, 0, 0x08, 0xFF, 1, 2})},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ReadResult read = ReadRecord(c.record);
        EXPECT_TRUE(read.reader->Damaged());
        EXPECT_EQ(read.reader->position, c.record.size());
    }
}
