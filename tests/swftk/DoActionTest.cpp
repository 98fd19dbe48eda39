#include "TagSupport.h"

#include "swftk/ZR_SwfActionRecords.h"
#include "swftk/ZR_SwfDoAction.h"

#include <gtest/gtest.h>

using namespace swftk;
using namespace swftest;

namespace {

Bytes Body(CZR_SwfDoAction& list) {
    CZR_SwfBitBuffer buffer;
    list.WriteActions(buffer, false);
    return buffer.GetData();
}

// A list read back from the bytes of an action list (End action included).
std::unique_ptr<CZR_SwfDoAction> ReadList(const Bytes& body) {
    CZR_SwfReader reader;
    LoadBytes(reader, body);
    reader.currentTagLength = static_cast<std::uint32_t>(body.size());
    auto list = std::make_unique<CZR_SwfDoAction>();
    list->Read(reader);
    EXPECT_FALSE(reader.Damaged());
    return list;
}

// The index of the record a branch lands on, -1 inside a record, the count at the list's end.
long Target(const CZR_SwfDoAction& list, std::size_t branch) {
    std::vector<std::int64_t> at(list.records.size() + 1, 0);
    for (std::size_t i = 0; i < list.records.size(); ++i) {
        at[i + 1] = at[i] + list.records[i]->GetLength();
    }
    const auto& record = static_cast<const CZR_SwfActionBranch&>(*list.records[branch]);
    const std::int64_t target = at[branch + 1] + record.offset;
    for (std::size_t i = 0; i < at.size(); ++i) {
        if (at[i] == target) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

std::uint16_t FrameOf(const CZR_SwfActionRecord& record) {
    return dynamic_cast<const CZR_SwfActionGotoFrame&>(record).frame;
}

template <class T, class... Args> std::unique_ptr<CZR_SwfActionRecord> New(Args&&... args) {
    return std::make_unique<T>(std::forward<Args>(args)...);
}

std::unique_ptr<CZR_SwfActionRecord> Op(std::uint8_t code) {
    return std::make_unique<CZR_SwfActionUnknown>(code);
}

} // namespace

TEST(DoAction, ReadAndWriteAsTheFormatLaysThemOut) {
    struct Case {
        const char* name;
        Bytes record;
        std::size_t records;
    };
    const Case kCases[] = {
        // An empty list keeps its End action, so the tag is written back as it was.
        {"empty", Record(12, {0}, true), 0},
        {"play stop", Record(12, {0x06, 0x07, 0}, true), 2},
        {"short header", Record(12, {0x06, 0}), 1},
        {"unterminated, ends with the body", Record(12, {0x06, 0x07}, true), 2},
        {"goto frame 2 then a zero inside the body", Record(12, {0x9F, 1, 0, 1, 0, 0x06, 0}, true),
         2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ReadResult read = ReadRecord(c.record);
        auto& list = dynamic_cast<CZR_SwfDoAction&>(*read.tag);
        EXPECT_EQ(list.records.size(), c.records);
        EXPECT_FALSE(read.reader->Damaged());
        EXPECT_TRUE(list.trackBranches);
    }
    // Written back: the long header always, and the End action; an unterminated body gains it.
    EXPECT_EQ(WriteTag(*ReadRecord(Record(12, {0})).tag), Record(12, {0}, true));
    EXPECT_EQ(WriteTag(*ReadRecord(Record(12, {0x06, 0x07})).tag),
              Record(12, {0x06, 0x07, 0}, true));
    const Bytes trailing = Record(12, {0x9F, 1, 0, 1, 0, 0x06, 0}, true);
    EXPECT_EQ(WriteTag(*ReadRecord(trailing).tag), trailing);
}

TEST(DoAction, FiltersLeaveOutStopAndGotoPlay) {
    struct Case {
        const char* name;
        Bytes actions;
        bool dropStop;
        bool dropGotoPlay;
        Bytes written;
    };
    const Bytes goto5 = {0x81, 2, 0, 5, 0};
    const Bytes goto4 = {0x81, 2, 0, 4, 0};
    const Case kCases[] = {
        {"stop", {0x06, 0x07, 0}, true, false, {0x06, 0}},
        {"goto 5 play stop", Concat({goto5, {0x06, 0x07, 0}}), false, true, {0x07, 0}},
        {"goto 4 play kept", Concat({goto4, {0x06, 0}}), false, true, Concat({goto4, {0x06, 0}})},
        {"goto 5 alone", Concat({goto5, {0x07, 0}}), false, true, {0x07, 0}},
        {"both", Concat({goto5, {0x06, 0x07, 0x06, 0}}), true, true, {0x06, 0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto list = ReadList(c.actions);
        list->dropStop = c.dropStop;
        list->dropGotoPlay = c.dropGotoPlay;
        list->gotoFrame = 5;
        EXPECT_EQ(Body(*list), c.written);
    }
    auto list = ReadList({0x06, 0x07, 0});
    list->dropStop = true;
    EXPECT_EQ(WriteTag(*list), Record(12, {0x06, 0}, true));
}

TEST(DoAction, TrackingExtendsTheOpenBranch) {
    CZR_SwfDoAction list;
    list.AddRecord(New<CZR_SwfActionBranchIfTrue>());
    list.AddRecord(New<CZR_SwfActionGetUrl2>());
    list.AddRecord(New<CZR_SwfActionPush>(std::int32_t(1)));
    EXPECT_EQ(static_cast<CZR_SwfActionBranch&>(*list.records[0]).offset, 12);
    list.EndBranch();
    list.AddRecord(Op(0x07));
    EXPECT_EQ(static_cast<CZR_SwfActionBranch&>(*list.records[0]).offset, 12);
    EXPECT_EQ(Target(list, 0), 3);

    // A second branch becomes the open one, and the first also jumps over it.
    CZR_SwfDoAction nested;
    nested.AddRecord(New<CZR_SwfActionBranchAlways>());
    nested.AddRecord(New<CZR_SwfActionBranchIfTrue>());
    nested.AddRecord(Op(0x06));
    EXPECT_EQ(static_cast<CZR_SwfActionBranch&>(*nested.records[0]).offset, 5);
    EXPECT_EQ(static_cast<CZR_SwfActionBranch&>(*nested.records[1]).offset, 1);
    nested.SetTrackBranches(false, true);
    nested.AddRecord(Op(0x07));
    EXPECT_EQ(static_cast<CZR_SwfActionBranch&>(*nested.records[1]).offset, 1);
    EXPECT_TRUE(nested.branches.empty());
}

TEST(DoAction, BranchSpans) {
    // -10 from the end of a branch preceded by records of 4 and 5 bytes: itself and the 5.
    auto list = ReadList({0x9A, 1, 0, 0, 0x81, 2, 0, 1, 0, 0x9D, 2, 0, 0xF6, 0xFF, 0});
    const auto& back = static_cast<const CZR_SwfActionBranch&>(*list->records[2]);
    EXPECT_EQ(back.spanBegin, 1u);
    EXPECT_EQ(back.spanEnd, 3u);
    EXPECT_TRUE(back.spanExact);
    // Into the middle of a record: the span holds that record, and the offset stays as stored.
    auto inside = ReadList({0x99, 2, 0, 2, 0, 0x81, 2, 0, 1, 0, 0x07, 0});
    const auto& into = static_cast<const CZR_SwfActionBranch&>(*inside->records[0]);
    EXPECT_EQ(into.spanEnd, 2u);
    EXPECT_FALSE(into.spanExact);
    inside->dropStop = true;
    EXPECT_EQ(Body(*inside), (Bytes{0x99, 2, 0, 2, 0, 0x81, 2, 0, 1, 0, 0}));
    // Past the end of the list.
    auto past = ReadList({0x99, 2, 0, 9, 0, 0x07, 0});
    EXPECT_FALSE(static_cast<const CZR_SwfActionBranch&>(*past->records[0]).spanExact);
}

// Branches keep landing on the same actions when the filters leave records out and
// retargeting lengthens strings; the sizes of function bodies follow too.
TEST(DoAction, OffsetsFollowFiltersAndRetargeting) {
    CZR_SwfDoAction built;
    built.AddRecord(New<CZR_SwfActionPush>(std::string("/a")));     // 0, backward target
    built.AddRecord(New<CZR_SwfActionBranchIfTrue>());              // 1, forward to 5
    built.AddRecord(Op(0x07));                                      // 2, dropped
    built.AddRecord(New<CZR_SwfActionPush>(std::string("/clip")));  // 3
    built.AddRecord(New<CZR_SwfActionGotoFrame>(std::uint16_t(1))); // 4
    built.EndBranch();
    built.AddRecord(New<CZR_SwfActionGotoFrame>(std::uint16_t(2))); // 5
    auto setTarget = std::make_unique<CZR_SwfActionSetTarget>();
    setTarget->target = "/t";
    built.AddRecord(std::move(setTarget)); // 6
    std::int16_t back = 0;
    for (std::size_t i = 0; i < built.records.size(); ++i) {
        back = static_cast<std::int16_t>(back - built.records[i]->GetLength());
    }
    built.AddRecord(New<CZR_SwfActionBranchAlways>(std::int16_t(back - 5))); // 7, back to 0
    built.EndBranch();
    built.AddRecord(New<CZR_SwfActionGotoFrame>(std::uint16_t(3))); // 8

    auto list = ReadList(Body(built));
    ASSERT_EQ(list->records.size(), 9u);
    EXPECT_EQ(Target(*list, 1), 5);
    EXPECT_EQ(Target(*list, 7), 0);

    list->dropStop = true;
    ASSERT_TRUE(list->SetRetarget("/box"));
    auto rewritten = ReadList(Body(*list));
    ASSERT_EQ(rewritten->records.size(), 8u);
    EXPECT_EQ(FrameOf(*rewritten->records[Target(*rewritten, 1)]), 2);
    EXPECT_EQ(Target(*rewritten, 6), 0);
    EXPECT_EQ(dynamic_cast<CZR_SwfActionPush&>(*rewritten->records[0]).values[0].text, "/box/a");
    EXPECT_EQ(dynamic_cast<CZR_SwfActionSetTarget&>(*rewritten->records[5]).target, "/box/t");
}

TEST(DoAction, BlockSizesFollowTheirBodies) {
    struct Case {
        const char* name;
        Bytes opener;       // with its size fields covering the next `covered` bytes
        std::size_t sizeAt; // offset of the (first) size field in the opener
    };
    // Bodies: Push "/p" (7 bytes) and Stop (1 byte).
    const Case kCases[] = {
        {"function", {0x9B, 5, 0, 0, 0, 0, 8, 0}, 6},
        {"function 2", {0x8E, 9, 0, 'f', 0, 0, 0, 1, 0, 0, 8, 0}, 10},
        {"with", {0x94, 2, 0, 8, 0}, 3},
        {"try, all in the try block", {0x8F, 8, 0, 0, 8, 0, 0, 0, 0, 0, 0}, 4},
    };
    const Bytes body = {0x96, 4, 0, 0, '/', 'p', 0, 0x07};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto list = ReadList(Concat({c.opener, body, {0x06, 0}}));
        ASSERT_EQ(list->records.size(), 4u);
        list->dropStop = true;
        ASSERT_TRUE(list->SetRetarget("/box/x"));
        const Bytes written = Body(*list);
        // Push grows by 6 bytes, Stop goes: the body is 13 bytes.
        EXPECT_EQ(written[c.sizeAt], 13);
        EXPECT_EQ(written[c.sizeAt + 1], 0);
        EXPECT_EQ(written.size(), c.opener.size() + 13 + 2);
    }
}

TEST(DoAction, RetargetingThatCannotBeEncodedIsRefused) {
    CZR_SwfDoAction strings;
    auto push = std::make_unique<CZR_SwfActionPush>();
    for (int i = 0; i < 700; ++i) {
        push->AddString("/", CZR_SwfActionPush::kEnd);
    }
    strings.AddRecord(std::move(push));
    const std::string prefix = "/" + std::string(100, 'p');
    EXPECT_FALSE(strings.SetRetarget(prefix.c_str()));
    EXPECT_EQ(static_cast<CZR_SwfActionPush&>(*strings.records[0]).PrefixBytes(), 0u);

    // A backward jump over 32,000 bytes cannot grow past the 16-bit offset.
    CZR_SwfDoAction far;
    for (int i = 0; i < 300; ++i) {
        far.AddRecord(New<CZR_SwfActionPush>("/" + std::string(95, 'x')));
    }
    std::int32_t span = 0;
    for (const auto& record : far.records) {
        span += static_cast<std::int32_t>(record->GetLength());
    }
    far.AddRecord(New<CZR_SwfActionBranchAlways>(static_cast<std::int16_t>(-span - 5)));
    far.ResolveBranches();
    const Bytes before = Body(far);
    EXPECT_FALSE(far.SetRetarget("/abcdefghijklmnop"));
    EXPECT_EQ(Body(far), before);
    EXPECT_TRUE(far.SetRetarget("/a"));
}

TEST(DoAction, CopyTakesTheWrittenForm) {
    auto source = ReadList({0x06, 0x07, 0x81, 2, 0, 3, 0, 0});
    source->dropStop = true;
    CZR_SwfDoAction copy;
    copy.AddRecord(Op(0x04));
    copy = *source;
    ASSERT_EQ(copy.records.size(), 3u);
    EXPECT_EQ(copy.records[0]->GetActionCode(), 0x04);
    EXPECT_EQ(copy.records[2]->GetActionCode(), 0x81);
    EXPECT_TRUE(copy.dropStop);
}

TEST(DoAction, ShiftingMovesFrameNumbers) {
    auto list = ReadList({0x81, 2, 0, 1, 0, 0x8A, 3, 0, 0xFF, 0xFF, 1, 0x8C, 2, 0, 'a', 0, 0});
    list->ShiftCharacterIds(100, 100, 2);
    EXPECT_EQ(FrameOf(*list->records[0]), 3);
    EXPECT_EQ(dynamic_cast<CZR_SwfActionWaitForFrame&>(*list->records[1]).frame, 1);
}

TEST(DoAction, DamagedListsEndAndAreReported) {
    struct Case {
        const char* name;
        Bytes body;
        std::size_t records;
        bool damaged;
    };
    const Case kCases[] = {
        {"length past the body", {0x06, 0x96, 0xFF, 0xFF, 0, 'a', 0}, 1, true},
        {"length field cut", {0x06, 0x96, 0x05}, 1, true},
        {"pool count lies: kept raw", {0x88, 4, 0, 0xFF, 0xFF, 'a', 0, 0}, 1, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ReadResult read = ReadRecord(Record(12, c.body, true));
        auto& list = dynamic_cast<CZR_SwfDoAction&>(*read.tag);
        EXPECT_EQ(list.records.size(), c.records);
        EXPECT_EQ(read.reader->Damaged(), c.damaged);
    }
    // Every cut of a list of several kinds of actions.
    const Bytes body = {0x96, 8, 0,    0, 'a', 0,    7,    1,    0, 0, 0, 0x88, 5, 0,    1, 0,
                        'b',  0, 0x9D, 2, 0,   0xFB, 0xFF, 0x9F, 3, 0, 2, 1,    0, 0x07, 0};
    for (std::size_t cut = 0; cut < body.size(); ++cut) {
        SCOPED_TRACE(cut);
        CZR_SwfReader reader;
        const Bytes record = Record(12, body, true);
        LoadBytes(reader, Bytes(record.begin(), record.begin() + std::ptrdiff_t(6 + cut)));
        auto tag = reader.ReadTag();
        EXPECT_TRUE(reader.Damaged());
        EXPECT_LE(dynamic_cast<CZR_SwfDoAction&>(*tag).records.size(), 6u);
    }
}

TEST(DoInitAction, ReadAndWrite) {
    struct Case {
        const char* name;
        Bytes record;
        std::uint16_t sprite;
        std::size_t records;
    };
    const Case kCases[] = {
        {"play", Record(59, {3, 0, 0x06, 0}, true), 3, 1},
        {"empty", Record(59, {1, 0, 0}, true), 1, 0},
        {"goto frame 2 followed by a zero keeps the rest",
         Record(59, {2, 0, 0x9F, 1, 0, 0, 0, 0x06, 0}, true), 2, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ReadResult read = ReadRecord(c.record);
        auto& tag = dynamic_cast<CZR_SwfDoInitAction&>(*read.tag);
        EXPECT_EQ(tag.spriteId, c.sprite);
        EXPECT_EQ(tag.records.size(), c.records);
        EXPECT_EQ(WriteTag(tag), c.record);
    }
    CZR_SwfDoInitAction built;
    built.spriteId = 65530;
    built.AddRecord(New<CZR_SwfActionPush>(std::string("_root")));
    built.ShiftCharacterIds(10, 0, 0);
    EXPECT_EQ(built.spriteId, 4);
    built.Clear();
    EXPECT_EQ(WriteTag(built), Record(59, {4, 0, 0}, true));
}

// A jump over the End action to the actions after it, as compilers emit for code placed after
// a return: BranchAlways +2, Stop, End, then Play and End.
TEST(DoAction, ActionsAfterTheEndActionAreKeptAndWrittenBack) {
    const Bytes jumpPastEnd = {0x99, 2, 0, 2, 0, 0x07, 0x00, 0x06, 0x00};
    struct Row {
        const char* what;
        Bytes record;
        std::size_t records;
        Bytes afterEnd;
    };
    const Row rows[] = {
        {"DoAction", Record(12, jumpPastEnd, true), 2, {0x06, 0x00}},
        {"DoInitAction", Record(59, Concat({{4, 0}, jumpPastEnd}), true), 2, {0x06, 0x00}},
        {"DoAction ending in bytes that are no actions",
         Record(12, {0x06, 0x00, 0x96, 9}, true),
         1,
         {0x96, 9}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        for (bool decode : {false, true}) {
            SCOPED_TRACE(decode ? "records made" : "records unread");
            ReadResult read = ReadRecord(row.record);
            EXPECT_FALSE(read.reader->Damaged());
            auto* list = dynamic_cast<CZR_SwfDoAction*>(read.tag.get());
            auto* init = dynamic_cast<CZR_SwfDoInitAction*>(read.tag.get());
            ASSERT_TRUE(list != nullptr || init != nullptr);
            EXPECT_EQ(list ? list->AfterEnd() : init->AfterEnd(), row.afterEnd);
            if (decode) {
                EXPECT_EQ(list ? list->records.size() : init->records.size(), row.records);
            }
            EXPECT_EQ(WriteTag(*read.tag), row.record);
        }
    }
    // A copy keeps them too.
    CZR_SwfDoAction copy;
    copy = *ReadList(jumpPastEnd);
    EXPECT_EQ(Body(copy), jumpPastEnd);
}

TEST(DoAction, ActionsAfterTheEndOfAClipActionListAreKept) {
    // PlaceObject2 at depth 1 with one clip event whose list is Play, End, Stop, End.
    const Bytes record = Record(26, {0x80, 1, 0, 0, 0,    1,    0,    0,    0, 1, 0, 0, 0,
                                     4,    0, 0, 0, 0x06, 0x00, 0x07, 0x00, 0, 0, 0, 0});
    ReadResult read = ReadRecord(record, 6);
    EXPECT_FALSE(read.reader->Damaged());
    EXPECT_EQ(WriteTag(*read.tag, 6), record);
}

// Lists kept as bytes until asked for write what their records write once made.
TEST(DoAction, UnreadListsWriteWhatTheirRecordsWrite) {
    const Bytes lists[] = {
        {0x96, 8, 0, 0, 'a', 0, 7, 1, 0, 0, 0, 0x88, 5, 0, 1, 0, 'b', 0, 0x07, 0},
        {0x9F, 1, 0, 0, 0, 0x06, 0},
        {0x9F, 1, 0, 0, 0, 0, 0x06},
        {0x9F, 3, 0, 2, 1, 0, 0x00, 0x00},
        {0x88, 4, 0, 0xFF, 0xFF, 'a', 0, 0},
        {0x96, 3, 0, 0, '/', 'x', 0, 0x07, 0},
        {0x96, 2, 0, 0, 'a', 'b', 0, 0},
        {0x8B, 3, 0, '/', 'a', 0, 0x8B, 1, 0, 0, 0},
    };
    for (const Bytes& body : lists) {
        SCOPED_TRACE(::testing::PrintToString(body));
        for (int code : {12, 59}) {
            const Bytes record = Record(code, code == 12 ? body : Concat({{1, 0}, body}), true);
            ReadResult unread = ReadRecord(record);
            ReadResult made = ReadRecord(record);
            if (auto* list = dynamic_cast<CZR_SwfDoAction*>(made.tag.get())) {
                EXPECT_LT(list->records.size(), 100u);
            } else {
                EXPECT_LT(dynamic_cast<CZR_SwfDoInitAction&>(*made.tag).records.size(), 100u);
            }
            EXPECT_EQ(WriteTag(*unread.tag), WriteTag(*made.tag));
        }
        // The reader notes what reading every record notes.
        CZR_SwfReader kept;
        LoadBytes(kept, body);
        kept.currentTagLength = static_cast<std::uint32_t>(body.size());
        CZR_SwfDoAction list;
        list.Read(kept);
        CZR_SwfReader each;
        LoadBytes(each, body);
        ActionRecordList records;
        ReadActionRecords(each, body.size(), body.size(), records);
        EXPECT_EQ(kept.Damaged(), each.Damaged());
        EXPECT_EQ(kept.usesAbsolutePaths(), each.usesAbsolutePaths());
        EXPECT_EQ(list.records.size(), records.size());
    }
}

// A whole list kept as bytes notes a path where reading its records would: in any string of a
// push (after values of every size), of a constant pool while its strings start within its
// length, or of a target; and not in a string that only begins like one, nor in a label.
TEST(DoAction, KeptListsNoteThePathsTheirRecordsWould) {
    struct Row {
        const char* what;
        Bytes body;
        bool paths;
    };
    const Row rows[] = {
        {"push after every value size",
         {0x96, 34, 0, 1, 0, 0, 0, 0, 2, 3, 4, 9, 5, 1, 6, 0,   0,   0, 0,
          0,    0,  0, 0, 7, 1, 2, 3, 4, 8, 1, 9, 1, 0, 0, '/', 'a', 0, 0},
         true},
        {"push of a root in capitals", {0x96, 8, 0, 0, '_', 'R', 'o', 'O', 't', '.', 0, 0}, true},
        {"push of a short root", {0x96, 6, 0, 0, '_', 'r', 'o', 'o', 0, 0}, false},
        {"push of an unknown type then a path", {0x96, 5, 0, 0x0C, 0, '/', 'x', 0, 0}, true},
        {"push whose string runs past its length",
         {0x96, 2, 0, 0, 'a', '/', 'b', 0, 0x07, 0},
         false},
        {"two pushes, the second a path", {0x96, 3, 0, 0, 'a', 0, 0x96, 3, 0, 0, '/', 0, 0}, true},
        {"pool whose length ends inside a path",
         {0x88, 9, 0, 2, 0, 'a', 'b', 0, '_', 'r', 'o', 'o', 't', 0, 0},
         true},
        {"pool whose length stops before a path",
         {0x88, 4, 0, 2, 0, 'a', 0, '/', 0, 0x96, 0, 0, 0},
         false},
        {"target", {0x8B, 3, 0, '/', 'a', 0, 0}, true},
        {"targets without a path", {0x8B, 2, 0, 'a', 0, 0x8B, 1, 0, 0, 0}, false},
        {"label", {0x8C, 3, 0, '/', 'a', 0, 0}, false},
        {"goto with its zero, then a path", {0x9F, 1, 0, 0, 0, 0x96, 3, 0, 0, '/', 0, 0}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CZR_SwfReader kept;
        LoadBytes(kept, row.body);
        kept.currentTagLength = static_cast<std::uint32_t>(row.body.size());
        CZR_SwfDoAction list;
        list.Read(kept);
        EXPECT_NE(list.records.KeptBytes(), nullptr);
        CZR_SwfReader each;
        LoadBytes(each, row.body);
        ActionRecordList records;
        ReadActionRecords(each, row.body.size(), row.body.size(), records);
        EXPECT_EQ(each.usesAbsolutePaths(), row.paths);
        EXPECT_EQ(kept.usesAbsolutePaths(), row.paths);
        EXPECT_EQ(kept.Damaged(), each.Damaged());
        // Asked for, the records are those an eager read gives, and write what the bytes do.
        const Bytes unread = Body(list);
        ASSERT_EQ(list.records.size(), records.size());
        EXPECT_EQ(list.records.KeptBytes(), nullptr);
        EXPECT_EQ(Body(list), unread);
    }
}

namespace {

// About `size` bytes of typical actions (pushes, variable and member access, branches, a
// GotoFrame2), without an End action: longer than a tag list keeps as bytes.
Bytes LongActions(std::size_t size) {
    const Bytes pattern = {0x96, 2,    0,    8, 1, 0x1C, 0x96, 5,    0,    7,    1, 2, 3, 4,
                           0x4F, 0x12, 0x9D, 2, 0, 3,    0,    0x17, 0x4E, 0x96, 4, 0, 0, 'n',
                           'm',  0,    0x9F, 1, 0, 0,    0x06, 0x99, 2,    0,    0, 0};
    Bytes out;
    while (out.size() < size) {
        out.insert(out.end(), pattern.begin(), pattern.end());
    }
    return out;
}

} // namespace

// A tag's long list is kept as read and walked on first use; a caller sees what reading every
// record gives: damage when the movie is read, the records, the path facts, and a write that is
// the movie's bytes when the list is whole and what its records write when it is not.
TEST(DoAction, LongListsWalkedOnFirstUseNoteWhatTheirRecordsWould) {
    const Bytes actions = LongActions(20000);
    struct Case {
        const char* name;
        Bytes list;
        bool damaged;
    };
    const Case kCases[] = {
        {"whole, code after its End", Concat({actions, {0, 0x07, 0x06}}), false},
        {"whole, a path from the root", Concat({actions, {0x96, 3, 0, 0, '/', 0, 0}}), false},
        {"length past the body", Concat({actions, {0x96, 0xFF, 0x00, 0}}), true},
        {"length field cut", Concat({actions, {0x96, 0x05}}), true},
        {"no End action", actions, false},
    };
    for (const Case& c : kCases) {
        CZR_SwfReader each;
        LoadBytes(each, c.list);
        ActionRecordList made;
        ReadActionRecords(each, c.list.size(), c.list.size(), made);
        ASSERT_EQ(each.Damaged(), c.damaged) << c.name;
        for (const int code : {12, 59, 39}) {
            SCOPED_TRACE(std::string(c.name) + ", tag " + std::to_string(code));
            // A DoInitAction's body starts with its sprite id; a sprite holds a DoAction.
            const Bytes record =
                code == 39 ? Record(39, Concat({{1, 0, 1, 0}, Record(12, c.list, true), {0, 0}}))
                           : Record(code, code == 59 ? Concat({{1, 0}, c.list}) : c.list, true);
            const auto movie = MovieOf(Concat({record, {0, 0}}));
            for (const bool shared : {true, false}) {
                CZR_SwfReader reader;
                ASSERT_TRUE(shared
                                ? reader.OpenShared(movie, true, 0, true)
                                : reader.OpenMemory(movie->data(), movie->size(), true, 0, true));
                CZR_SwfActionRecords* records = nullptr;
                if (code == 12) {
                    records = &dynamic_cast<CZR_SwfDoAction&>(*reader.tags[0]).records;
                } else if (code == 59) {
                    records = &dynamic_cast<CZR_SwfDoInitAction&>(*reader.tags[0]).records;
                }
                // Left as read: the whole body kept, nothing walked.
                if (records != nullptr) {
                    EXPECT_EQ(records->KeptView().size(), c.list.size());
                }
                EXPECT_EQ(reader.Damaged(), c.damaged);
                EXPECT_EQ(reader.usesAbsolutePaths(), each.usesAbsolutePaths());
                CZR_SwfBitBuffer unread(reader.header.version);
                (void)reader.WriteTo(unread);
                if (!c.damaged && c.list != actions) {
                    EXPECT_EQ(unread.GetData(), *movie);
                }
                if (records == nullptr) {
                    continue;
                }
                EXPECT_EQ(records->size(), made.size());
                CZR_SwfBitBuffer written(reader.header.version);
                (void)reader.WriteTo(written);
                EXPECT_EQ(written.GetData(), unread.GetData());
            }
        }
    }
}

// Asked for the bytes after its End action, a long list gives those of a list read record by
// record, before or after its records are made, and writes back as read; also once its reader
// is gone.
TEST(DoAction, LongListsGiveTheirBytesAfterTheEnd) {
    const Bytes tail = {0x07, 0x06, 0};
    const Bytes list = Concat({LongActions(20000), {0}, tail});
    for (const bool recordsFirst : {false, true}) {
        ReadResult read = ReadRecord(Record(12, list, true));
        auto& action = dynamic_cast<CZR_SwfDoAction&>(*read.tag);
        EXPECT_FALSE(read.reader->Damaged());
        // The list holds the bytes it was read from after the reader is gone.
        read.reader.reset();
        if (recordsFirst) {
            EXPECT_GT(action.records.size(), 1000u);
        }
        EXPECT_EQ(action.AfterEnd(), tail);
        EXPECT_EQ(WriteTag(action), Record(12, list, true));
    }
}

// A reader that collects tags from another source answers Damaged() as that source does, for
// long lists left unwalked at read too, whichever of the two is asked first.
TEST(DoAction, LongListsDamageACollectorAsTheirSource) {
    const Bytes actions = LongActions(20000);
    struct Case {
        const char* name;
        Bytes list;
        bool damaged;
    };
    const Case kCases[] = {
        {"length past the body", Concat({actions, {0x96, 0xFF, 0x00, 0}}), true},
        {"length field cut", Concat({actions, {0x96, 0x05}}), true},
        {"whole", Concat({actions, {0}}), false},
        {"no End action", actions, false},
    };
    for (const Case& c : kCases) {
        for (const int code : {12, 59, 39}) {
            const Bytes record =
                code == 39 ? Record(39, Concat({{1, 0, 1, 0}, Record(12, c.list, true), {0, 0}}))
                           : Record(code, code == 59 ? Concat({{1, 0}, c.list}) : c.list, true);
            const Bytes body = Concat({Record(9, {1, 2, 3}), record, {0x40, 0}, {0, 0}});
            for (const bool collectorFirst : {true, false}) {
                SCOPED_TRACE(std::string(c.name) + ", tag " + std::to_string(code) +
                             (collectorFirst ? ", collector asked first" : ", source first"));
                CZR_SwfReader source;
                LoadBytes(source, body);
                CZR_SwfReader collector;
                collector.ReadTags(&source, 0);
                ASSERT_EQ(collector.tags.size(), 4u);
                if (collectorFirst) {
                    EXPECT_EQ(collector.Damaged(), c.damaged);
                    EXPECT_EQ(source.Damaged(), c.damaged);
                } else {
                    EXPECT_EQ(source.Damaged(), c.damaged);
                    EXPECT_EQ(collector.Damaged(), c.damaged);
                }
            }
        }
    }
}

// A reader that collects a movie's tags from another source names a path from the root exactly
// where its source does, whether the path lies in a short list, a long one left unwalked, an
// init list or a sprite's timeline; a collector of one frame answers for that frame alone.
TEST(DoAction, ACollectorNamesAbsolutePathsAsItsSource) {
    const Bytes rooted = Concat({{0x96, 8, 0, 0}, Text("_root.x")});
    const Bytes relative = Concat({{0x96, 6, 0, 0}, Text("x.y.")});
    const Bytes slash = Concat({{0x8B, 3, 0}, Text("/a")});
    const auto doAction = [](const Bytes& action) { return Record(12, Concat({action, {0}})); };
    const auto longList = [](const Bytes& action) {
        return Record(12, Concat({LongActions(20000), action, {0}}), true);
    };
    const auto sprite = [](const Bytes& timeline) {
        return Record(39, Concat({{1, 0, 1, 0}, timeline, {0x40, 0}, {0, 0}}));
    };
    struct Case {
        const char* name;
        Bytes tags;
        bool absolute;
    };
    const Case kCases[] = {
        {"a short list", doAction(rooted), true},
        {"a SetTarget", doAction(slash), true},
        {"a relative path", doAction(relative), false},
        {"a long list", longList(rooted), true},
        {"a long relative list", longList(relative), false},
        {"an init list", Record(59, Concat({{1, 0}, rooted, {0}})), true},
        {"a sprite's list", sprite(doAction(slash)), true},
        {"a sprite's long list", sprite(longList(rooted)), true},
        {"no list", Record(9, {1, 2, 3}), false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Bytes body = Concat({c.tags, {0x40, 0}, {0, 0}});
        CZR_SwfReader alone;
        LoadBytes(alone, body);
        alone.ReadAllTags();
        EXPECT_EQ(alone.usesAbsolutePaths(), c.absolute);
        CZR_SwfReader source;
        LoadBytes(source, body);
        CZR_SwfReader collector;
        collector.ReadTags(&source, 0);
        EXPECT_EQ(collector.usesAbsolutePaths(), c.absolute);
        EXPECT_EQ(source.usesAbsolutePaths(), c.absolute);

        const Bytes second = Concat({doAction(relative), {0x40, 0}, body});
        CZR_SwfReader frames;
        LoadBytes(frames, second);
        CZR_SwfReader first;
        first.ReadTags(&frames, 1);
        CZR_SwfReader rest;
        rest.ReadTags(&frames, 0);
        EXPECT_FALSE(first.usesAbsolutePaths());
        EXPECT_EQ(rest.usesAbsolutePaths(), c.absolute);
        EXPECT_EQ(frames.usesAbsolutePaths(), c.absolute);
    }
}

// A collector that stops at a frame before a damaged long list has not read it: neither reader
// is damaged, and the source goes on to find the damage when its next frame is collected.
TEST(DoAction, ACollectorIsDamagedOnlyByTheListsItRead) {
    const Bytes list = Concat({LongActions(20000), {0x96, 0xFF, 0x00, 0}});
    const Bytes body = Concat({{0x40, 0}, Record(12, list, true), {0x40, 0}, {0, 0}});
    CZR_SwfReader source;
    LoadBytes(source, body);
    CZR_SwfReader first;
    first.ReadTags(&source, 1);
    EXPECT_FALSE(first.Damaged());
    CZR_SwfReader second;
    second.ReadTags(&source, 1);
    ASSERT_EQ(second.tags.size(), 2u);
    EXPECT_EQ(second.tags.CodeAt(0), 12);
    EXPECT_TRUE(second.Damaged());
    EXPECT_TRUE(source.Damaged());
    EXPECT_FALSE(first.Damaged());
}
