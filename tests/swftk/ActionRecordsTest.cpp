/*
 * Tests action records inside DoAction tags using the TagSupport helpers. Bytes are built with
 * Concat and Text and wrapped by Record. ReadRecord parses them, and both single records and whole
 * tags are written back and compared byte for byte. The cases check the class each action is read
 * into and its fields; malformed actions are kept raw so the lengths still line up. Other tests
 * build records in memory, rewrite paths under a retarget prefix, and check the reader's
 * absolute-path flag.
 */
#include "TagSupport.h"

#include "swftk/ZR_SwfActionRecords.h"
#include "swftk/ZR_SwfDoAction.h"

#include <gtest/gtest.h>

#include <functional>
#include <typeindex>

using namespace swftk;
using namespace swftest;

namespace {

// Checks that the count Write returns and GetLength both match the bytes actually produced, then
// returns those bytes.
Bytes Written(CZR_SwfActionRecord& record) {
    CZR_SwfBitBuffer buffer;
    const std::int64_t bytes = record.Write(buffer);
    Bytes out = buffer.GetData();
    EXPECT_EQ(static_cast<std::size_t>(bytes), out.size());
    EXPECT_EQ(record.GetLength(), out.size());
    return out;
}

// A DoAction record whose body is the actions followed by the End action.
Bytes DoAction(const Bytes& actions) {
    // The trailing {0} byte is the End action. Record code 12 is the DoAction tag, which the tests
    // below read back with a dynamic_cast.
    return Record(12, Concat({actions, {0}}), true);
}

} // namespace

// Each action read from a DoAction body to its class and fields, and written back the same.
TEST(ActionRecords, ReadToTheirClassesAndWriteBack) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::type_index type;
        std::function<void(const CZR_SwfActionRecord&)> check;
    };
    auto none = [](const CZR_SwfActionRecord&) {};
    // Each case is one action. Multi-byte lengths are little-endian, as the goto frame case shows:
    // {0x34, 0x12} is expected to read as frame 0x1234. For get url, the length 9 is "a.htm" and
    // "_s" with their zero ends: 6 + 3.
    const Case kCases[] = {
        {"play", {0x06}, typeid(CZR_SwfActionUnknown), none},
        {"next frame", {0x04}, typeid(CZR_SwfActionUnknown), none},
        {"set variable", {0x1D}, typeid(CZR_SwfActionSetVariable), none},
        {"goto frame",
         {0x81, 2, 0, 0x34, 0x12},
         typeid(CZR_SwfActionGotoFrame),
         [](const CZR_SwfActionRecord& r) {
             EXPECT_EQ(static_cast<const CZR_SwfActionGotoFrame&>(r).frame, 0x1234);
         }},
        {"get url", Concat({{0x83, 9, 0}, Text("a.htm"), Text("_s")}), typeid(CZR_SwfActionGetUrl),
         [](const CZR_SwfActionRecord& r) {
             EXPECT_EQ(static_cast<const CZR_SwfActionGetUrl&>(r).url, "a.htm");
             EXPECT_EQ(static_cast<const CZR_SwfActionGetUrl&>(r).target, "_s");
         }},
        {"store register", {0x87, 1, 0, 3}, typeid(CZR_SwfActionStoreRegister), none},
        {"constant pool",
         {0x88, 6, 0, 2, 0, 'a', 0, 'b', 0},
         typeid(CZR_SwfActionConstantPool),
         [](const CZR_SwfActionRecord& r) {
             EXPECT_EQ(static_cast<const CZR_SwfActionConstantPool&>(r).strings,
                       (std::vector<std::string>{"a", "b"}));
         }},
        {"constant pool keeps duplicates",
         {0x88, 6, 0, 2, 0, 'a', 0, 'a', 0},
         typeid(CZR_SwfActionConstantPool),
         none},
        {"wait for frame", {0x8A, 3, 0, 7, 0, 2}, typeid(CZR_SwfActionWaitForFrame), none},
        {"set target", Concat({{0x8B, 3, 0}, Text("/a")}), typeid(CZR_SwfActionSetTarget), none},
        {"goto label", Concat({{0x8C, 4, 0}, Text("end")}), typeid(CZR_SwfActionGotoLabel), none},
        {"wait for frame 2", {0x8D, 1, 0, 9}, typeid(CZR_SwfActionWaitForFrame2), none},
        {"with, no name",
         {0x94, 2, 0, 0, 0},
         typeid(CZR_SwfActionWith),
         [](const CZR_SwfActionRecord& r) {
             EXPECT_TRUE(static_cast<const CZR_SwfActionWith&>(r).name.empty());
         }},
        {"with, named", Concat({{0x94, 4, 0, 0, 0}, Text("o")}), typeid(CZR_SwfActionWith), none},
        {"push of every kind",
         Concat({{0x96, 33, 0},
                 {0},
                 Text("s"),
                 {1, 0, 0, 0x80, 0x3F},
                 {2},
                 {3},
                 {4, 1},
                 {5, 1},
                 {6, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0},
                 {7, 0xFF, 0xFF, 0xFF, 0xFF},
                 {8, 3},
                 {9, 0x00, 0x01}}),
         typeid(CZR_SwfActionPush),
         [](const CZR_SwfActionRecord& r) {
             const auto& push = static_cast<const CZR_SwfActionPush&>(r);
             // The ten values begin with type bytes 0 to 9 in turn, and their sizes add up to the
             // 33 in the length field. The expectations read {0xFF, 0xFF, 0xFF, 0xFF} as -1 and
             // {0x00, 0x01} as 0x100.
             ASSERT_EQ(push.values.size(), 10u);
             EXPECT_EQ(push.values[6].number, 1.0);
             EXPECT_EQ(static_cast<std::int32_t>(push.values[7].bits), -1);
             EXPECT_EQ(push.values[9].bits, 0x100u);
             EXPECT_EQ(push.payloadLength, 33u);
         }},
        {"branch always",
         {0x99, 2, 0, 0xFB, 0xFF},
         typeid(CZR_SwfActionBranchAlways),
         [](const CZR_SwfActionRecord& r) {
             // The offset bytes {0xFB, 0xFF} make 0xFFFB, which is expected to read as the signed
             // value -5.
             EXPECT_EQ(static_cast<const CZR_SwfActionBranch&>(r).offset, -5);
         }},
        {"get url 2", {0x9A, 1, 0, 0x40}, typeid(CZR_SwfActionGetUrl2), none},
        {"define function kept raw",
         {0x9B, 8, 0, 'f', 0, 1, 0, 'x', 0, 0, 0},
         typeid(CZR_SwfActionUnknown),
         none},
        {"branch if true", {0x9D, 2, 0, 0, 0}, typeid(CZR_SwfActionBranchIfTrue), none},
        {"goto frame 2 with scene bias",
         {0x9F, 3, 0, 3, 2, 0},
         typeid(CZR_SwfActionGotoFrame2),
         [](const CZR_SwfActionRecord& r) {
             EXPECT_EQ(static_cast<const CZR_SwfActionGotoFrame2&>(r).sceneBias, 2);
         }},
        {"unknown long action", {0x8E, 3, 0, 1, 2, 3}, typeid(CZR_SwfActionUnknown), none},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each case is checked five ways: exactly one record, its class, the case's own field
        // check, writing the record alone, and writing the whole tag. The reader must also not be
        // marked damaged.
        ReadResult read = ReadRecord(DoAction(c.bytes));
        auto& list = dynamic_cast<CZR_SwfDoAction&>(*read.tag);
        ASSERT_EQ(list.records.size(), 1u);
        const auto& record = *list.records[0];
        EXPECT_EQ(std::type_index(typeid(record)), c.type);
        c.check(*list.records[0]);
        EXPECT_EQ(Written(*list.records[0]), c.bytes);
        EXPECT_EQ(WriteTag(list), DoAction(c.bytes));
        EXPECT_FALSE(read.reader->Damaged());
    }
}

// Actions whose typed form would not give back their bytes are kept raw, so the list stays in
// step with the length fields.
TEST(ActionRecords, MisfitsAreKeptByteForByte) {
    struct Case {
        const char* name;
        Bytes actions;
        std::size_t records;
    };
    // Every case ends with a single byte 0x07, so the record count shows where the malformed
    // action ended. In "pool string past its length", the length field 3 covers {1, 0, 0x06}. The
    // following 0x06 is then read as its own action, which gives 3 records.
    const Case kCases[] = {
        {"goto frame with a padding byte", {0x81, 3, 0, 1, 0, 9, 0x07}, 2},
        {"push type this toolkit does not know", {0x96, 2, 0, 0x0A, 1, 0x07}, 2},
        {"pool count disagrees with its strings", {0x88, 4, 0, 3, 0, 'a', 0, 0x07}, 2},
        {"pool string past its length", {0x88, 3, 0, 1, 0, 0x06, 0x06, 0x07}, 3},
        {"with whose name is empty", {0x94, 3, 0, 0, 0, 0, 0x07}, 2},
        {"goto frame 2 claiming a bias it lacks", {0x9F, 1, 0, 0x02, 0x06, 0x07}, 3},
        {"get url with a stray byte", {0x83, 3, 0, 'a', 0, 0, 'x', 0x07}, 3},
        {"branch with a stray byte", {0x99, 3, 0, 1, 0, 9, 0x07}, 2},
        {"goto frame without its frame", {0x81, 1, 0, 5, 0x07}, 2},
        {"set target cut", {0x8B, 1, 0, '/', 0x07}, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ReadResult read = ReadRecord(DoAction(c.actions));
        auto& list = dynamic_cast<CZR_SwfDoAction&>(*read.tag);
        ASSERT_EQ(list.records.size(), c.records);
        EXPECT_EQ(list.records.back()->GetActionCode(), 0x07);
        EXPECT_EQ(WriteTag(list), DoAction(c.actions));
        EXPECT_FALSE(read.reader->Damaged());
        // Raw records keep their code but are never taken for the typed kind.
        list.dropGotoPlay = true;
        list.dropStop = true;
        ASSERT_TRUE(list.SetRetarget("/box"));
        EXPECT_EQ(WriteTag(list), DoAction(Bytes(c.actions.begin(), c.actions.end() - 1)));
    }
}

// A Push string that runs past its length: the length field decides, and what follows it is
// read as the actions it encodes.
TEST(ActionRecords, PushStringPastItsLengthKeepsTheListInStep) {
    // The length field 2 limits the push to {0, 0x06}, so GetLength is 3 header bytes + 2 = 5. The
    // second 0x06 and the 0x07 become two further records.
    const Bytes actions = {0x96, 2, 0, 0, 0x06, 0x06, 0x07};
    ReadResult read = ReadRecord(DoAction(actions));
    auto& list = dynamic_cast<CZR_SwfDoAction&>(*read.tag);
    ASSERT_EQ(list.records.size(), 3u);
    EXPECT_EQ(list.records[0]->GetLength(), 5u);
    EXPECT_EQ(list.records[1]->GetActionCode(), 0x06);
    EXPECT_EQ(WriteTag(list), DoAction(actions));
}

TEST(ActionRecords, BuiltInMemory) {
    // A code below 0x80 (nextFrame) is written as a single byte with no length. For 0x8E, the
    // length field 3 counts only the data bytes.
    CZR_SwfActionUnknown nextFrame(0x04);
    EXPECT_EQ(Written(nextFrame), (Bytes{0x04}));
    CZR_SwfActionUnknown longOne(0x8E);
    longOne.data = {1, 2, 3};
    EXPECT_EQ(Written(longOne), (Bytes{0x8E, 3, 0, 1, 2, 3}));

    CZR_SwfActionPush push(std::string("abc"));
    push.AddInteger(7, CZR_SwfActionPush::kEnd);
    // The payload is 5 bytes for the string ({0}, 'a', 'b', 'c', 0) plus 5 for the integer (7 and
    // four bytes of value), which makes 10.
    EXPECT_EQ(push.payloadLength, 10u);
    EXPECT_EQ(Written(push), (Bytes{0x96, 0x0A, 0, 0, 'a', 'b', 'c', 0, 7, 7, 0, 0, 0}));

    CZR_SwfActionPush number(1.0);
    EXPECT_EQ(Written(number), (Bytes{0x96, 9, 0, 6, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0}));

    // Only the final lengths are checked here, relative to full, after each removal. The last call
    // fails because too few values remain for index 1.
    CZR_SwfActionPush removing;
    removing.AddUndefined(0);
    removing.AddString("ab", 0);
    removing.AddRegister(1, 1);
    EXPECT_EQ(removing.values[1].type, CZR_SwfPushValue::kRegister);
    const std::uint32_t full = removing.payloadLength;
    EXPECT_TRUE(removing.RemoveValue(2));
    EXPECT_EQ(removing.payloadLength, full - 1);
    EXPECT_TRUE(removing.RemoveValue(0));
    EXPECT_EQ(removing.payloadLength, full - 5);
    EXPECT_FALSE(removing.RemoveValue(1));

    // Given a count and kConstant16, the push holds one value. Given kInteger, it holds none.
    CZR_SwfActionPush typed(3u, CZR_SwfPushValue::kConstant16);
    EXPECT_EQ(Written(typed), (Bytes{0x96, 3, 0, 9, 3, 0}));
    CZR_SwfActionPush untyped(3u, CZR_SwfPushValue::kInteger);
    EXPECT_TRUE(untyped.values.empty());

    CZR_SwfActionConstantPool pool;
    pool.AddString("a", 0);
    pool.AddString("b", 5);
    // AddString skips a string that is already in the pool, which gives 2 strings. Reading a pool,
    // by contrast, keeps duplicates, as the first test shows.
    pool.AddString("a", 0);
    EXPECT_EQ(pool.strings.size(), 2u);
    EXPECT_EQ(Written(pool), (Bytes{0x88, 6, 0, 2, 0, 'a', 0, 'b', 0}));
    EXPECT_EQ(pool.IndexOf("b"), 1);
    EXPECT_EQ(pool.IndexOf("c"), -1);
    EXPECT_EQ(pool.GetString(9), "b");
    EXPECT_FALSE(pool.RemoveString(2));

    CZR_SwfActionGotoFrame2 gotoFrame(0x03);
    gotoFrame.sceneBias = 2;
    EXPECT_EQ(Written(gotoFrame), (Bytes{0x9F, 3, 0, 3, 2, 0}));
    // The constructor value 0x03 becomes 0x02 after SetPlay(false). The scene-bias bit stays, so
    // the earlier write still carries the bias.
    gotoFrame.SetPlay(false);
    EXPECT_EQ(gotoFrame.flags, 0x02);

    CZR_SwfActionDefineFunction function("f");
    function.AddParam("b", 0);
    function.AddParam("a", 0);
    // "a" inserted at 0 goes before "b", and 9 is past the end, so "c" is appended. The length 12
    // is "f\0" (2), the count (2), "a\0b\0c\0" (6) and codeSize (2).
    function.AddParam("c", 9);
    function.codeSize = 4;
    EXPECT_EQ(Written(function), (Bytes{0x9B, 12, 0, 'f', 0, 3, 0, 'a', 0, 'b', 0, 'c', 0, 4, 0}));
    EXPECT_EQ(function.GetParam(7), "c");
    EXPECT_FALSE(function.SetParam("z", 3));
    EXPECT_TRUE(function.RemoveParam(0));
}

TEST(ActionRecords, RetargetingPrefixesAbsolutePaths) {
    CZR_SwfActionPush push(std::string("/clip"));
    push.AddString("_root", CZR_SwfActionPush::kEnd);
    push.AddString("_root.x", CZR_SwfActionPush::kEnd);
    push.SetRetarget("/box");
    // "/clip" gains "/box" and "_root" gains ".box", 4 bytes each, so PrefixBytes is 8 and
    // "_root.x" is left as it is. The payload 31 is three entries of 11, 11 and 9 bytes, each a
    // type byte plus a string and its zero end.
    EXPECT_EQ(push.PrefixBytes(), 8u);
    EXPECT_EQ(
        Written(push),
        Concat(
            {{0x96, 31, 0}, {0}, Text("/box/clip"), {0}, Text("_root.box"), {0}, Text("_root.x")}));
    // A path added after retargeting is counted too.
    push.AddString("/late", CZR_SwfActionPush::kEnd);
    // "/late" adds another 4 bytes, so the prefix count goes from 8 to 12.
    EXPECT_EQ(push.PrefixBytes(), 12u);
    EXPECT_EQ(Written(push).size(), push.GetLength());
    push.SetRetarget(nullptr);
    EXPECT_EQ(push.PrefixBytes(), 0u);

    CZR_SwfActionSetTarget slash;
    slash.target = "/a";
    slash.SetRetarget("/box");
    EXPECT_EQ(Written(slash), Concat({{0x8B, 7, 0}, Text("/box/a")}));
    CZR_SwfActionSetTarget relative;
    relative.target = "b";
    relative.SetRetarget("/box");
    EXPECT_TRUE(relative.prefix.empty());

    CZR_SwfActionConstantPool pool(std::string("_root"));
    pool.AddString("/x", 1);
    pool.SetRetarget("/box");
    // In the pool, only "_root" is rewritten. "/x" is written unchanged, giving 2 + 10 + 3 = 15
    // bytes.
    EXPECT_EQ(Written(pool), Concat({{0x88, 15, 0, 2, 0}, Text("_root.box"), Text("/x")}));

    CZR_SwfActionPush wide(std::string("/c"));
    EXPECT_TRUE(wide.SetRetargetWide(L"/w"));
    EXPECT_EQ(wide.prefix, "/w");
}

TEST(ActionRecords, ReadingSetsAbsolutePathUse) {
    struct Case {
        Bytes action;
        bool absolute;
    };
    const Case kCases[] = {
        {Concat({{0x96, 8, 0, 0}, Text("_Root/x")}), true},
        {Concat({{0x96, 6, 0, 0}, Text("_roo")}), false},
        {Concat({{0x8B, 3, 0}, Text("/a")}), true},
        {Concat({{0x8C, 3, 0}, Text("/a")}), false},
        {Concat({{0x88, 5, 0, 1, 0}, Text("/p")}), true},
    };
    for (const Case& c : kCases) {
        // Each action is read from a tag of code 12 and of code 59. The code 59 body has the two
        // bytes {1, 0} ahead of the actions. The expected flags show that the check depends on the
        // action's kind: "/a" counts in one kind and not in the other. They also show that
        // "_Root/x" counts regardless of case, while "_roo" does not.
        for (int code : {12, 59}) {
            const Bytes body =
                code == 12 ? Concat({c.action, {0}}) : Concat({{1, 0}, c.action, {0}});
            ReadResult read = ReadRecord(Record(code, body, true));
            EXPECT_EQ(read.reader->usesAbsolutePaths(), c.absolute)
                << ::testing::PrintToString(c.action) << " in " << code;
        }
    }
}
