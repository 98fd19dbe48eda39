/*
 * Tests sprites, whose bodies hold a timeline of their own, using small helpers that build
 * records, action lists and a one-frame movie from raw bytes. Sprites are read from records and
 * checked for their tag codes, their depth range and an exact write-back. Other tests limit how
 * far a sprite reads when End is missing and how deeply sprites nest, and exercise editing,
 * dropping sound tags on write, and copies. Two tests cover the movie-wide question of whether any
 * script uses an absolute path: whole action lists are only scanned when that question is asked,
 * while damaged ones are scanned as they are read.
 */
#include "CorpusSupport.h"
#include "TagTestSupport.h"

#include "swftk/ZR_SwfBitBuffer.h"
#include "swftk/ZR_SwfControlTags.h"
#include "swftk/ZR_SwfDisplayList.h"
#include "swftk/ZR_SwfShape.h"
#include "swftk/ZR_SwfSound.h"
#include "swftk/ZR_SwfSprite.h"
#include "swftk/ZR_SwfVideo.h"

#include <gtest/gtest.h>

using namespace swftk;
using namespace swftest;

namespace {

const Bytes kShowFrame = Record(1, {});
const Bytes kEnd = Record(0, {});

// A PlaceObject2 with flag 0x02, so the record carries the depth, little-endian, and then
// character id 1.
Bytes Place2(std::uint16_t depth) {
    return Record(26, {0x02, std::uint8_t(depth), std::uint8_t(depth >> 8), 1, 0});
}

// The body starts with the sprite id and the frame count, two bytes each, little-endian; only
// frame counts below 256 fit, because the high byte is written as 0.
Bytes Sprite(std::uint16_t id, std::uint16_t frames, const Bytes& nested) {
    return Record(
        39, Concat({{std::uint8_t(id), std::uint8_t(id >> 8), std::uint8_t(frames), 0}, nested}));
}

std::vector<int> Codes(const CZR_SwfDefineSprite& sprite) {
    std::vector<int> codes;
    for (const auto& tag : sprite.tags) {
        codes.push_back(tag->GetTagCode());
    }
    return codes;
}

// An ActionPush of one string with type byte 0; the one-byte length is the text's size plus two
// and its high byte is 0, so only short texts fit.
Bytes Push(const std::string& text) {
    return Concat({{0x96, std::uint8_t(text.size() + 2), 0, 0}, Text(text)});
}

// An ActionSetTarget with its text, whose declared length is the text's size plus one.
Bytes SetTarget(const std::string& text) {
    return Concat({{0x8B, std::uint8_t(text.size() + 1), 0}, Text(text)});
}

// A DoAction of the action and its End action.
Bytes DoAction(const Bytes& action) {
    return Record(12, Concat({action, {0}}));
}

Bytes Timeline(const Bytes& tags) {
    return Concat({tags, kShowFrame, kEnd});
}

// A version 9 movie of one frame holding the tags.
Bytes OneFrameMovie(const Bytes& tags) {
    // The length field is set after the bytes are joined, once the whole movie's size is known.
    Bytes movie = Concat({MakeMovie(0, 0, 200, 200, 12.0f, 1, 0), Timeline(tags)});
    SetLengthField(movie, std::uint32_t(movie.size()));
    return movie;
}

CZR_SwfDefineSprite& AsSprite(const ReadResult& read) {
    return dynamic_cast<CZR_SwfDefineSprite&>(*read.tag);
}

} // namespace

TEST(Sprite, ReadsItsOwnTimelineAndWritesItBack) {
    struct Case {
        const char* name;
        Bytes record;
        std::vector<int> codes;
        int minDepth;
        int maxDepth;
    };
    // Depths stay -1 when nothing is placed, and placing depth 40 before 7 shows that the minimum
    // and maximum do not depend on order. The nested case lists only the outer sprite's own codes,
    // 39 and End, and not the inner sprite's tags.
    const Case kCases[] = {
        {"empty", Sprite(1, 0, kEnd), {0}, -1, -1},
        {"placing",
         Sprite(2, 1, Concat({Place2(40), Place2(7), kShowFrame, kEnd})),
         {26, 26, 1, 0},
         7,
         40},
        {"labelled",
         Sprite(3, 1, Concat({Record(43, Text("a")), kShowFrame, kEnd})),
         {43, 1, 0},
         -1,
         -1},
        {"nested sprite",
         Sprite(4, 1, Concat({Sprite(5, 1, Concat({kShowFrame, kEnd})), kEnd})),
         {39, 0},
         -1,
         -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ReadResult read = ReadRecord(c.record);
        EXPECT_FALSE(read.reader->Damaged());
        auto& sprite = AsSprite(read);
        EXPECT_EQ(Codes(sprite), c.codes);
        EXPECT_EQ(sprite.minDepth, c.minDepth);
        EXPECT_EQ(sprite.maxDepth, c.maxDepth);
        // Writing back must give the record's exact bytes, including any nested sprite.
        EXPECT_EQ(WriteTag(sprite), c.record);
    }
}

TEST(Sprite, ASpriteWithoutEndDoesNotTakeTheTagsAfterIt) {
    // Forty End-less sprites in a row: each reads only its own (empty) body.
    Bytes movie;
    for (int i = 0; i < 40; ++i) {
        movie = Concat({movie, Sprite(std::uint16_t(i + 1), 0, {})});
    }
    movie = Concat({movie, kShowFrame, kEnd});
    CZR_SwfReader reader;
    LoadBytes(reader, movie);
    reader.ReadAllTags();
    // 40 sprites plus the outer ShowFrame and End. Had any sprite read past its own record it
    // would have swallowed the ones after it, and this count would be smaller.
    ASSERT_EQ(reader.tags.size(), 42u);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(dynamic_cast<CZR_SwfDefineSprite&>(*reader.tags[i]).tags.size(), 1u);
    }
    EXPECT_EQ(reader.tags[40]->GetTagCode(), 1);
    // Each missing End is reported as damage, even though every sprite is still read.
    EXPECT_TRUE(reader.Damaged());
}

// A whole movie whose only scripts sit in sprites: a path in any of them is the movie's.
TEST(Sprite, APathInItsScriptsIsTheMovies) {
    struct Case {
        const char* name;
        Bytes tags;
        bool absolute;
    };
    // A path counts as absolute when it begins with a slash or names _root in any letter case, as
    // _ROOT shows; x and x.y stay relative, and one absolute path anywhere, at any nesting, makes
    // the whole movie absolute.
    const Case kCases[] = {
        {"a relative path in a sprite", Sprite(1, 1, Timeline(DoAction(Push("x.y")))), false},
        {"_root in a sprite", Sprite(1, 1, Timeline(DoAction(Push("_root.x")))), true},
        {"a slash in a sprite's SetTarget", Sprite(1, 1, Timeline(DoAction(SetTarget("/a")))),
         true},
        {"in a sprite in a sprite",
         Sprite(2, 1, Timeline(Sprite(1, 1, Timeline(DoAction(Push("/x")))))), true},
        {"in a second sprite",
         Concat({Sprite(1, 1, Timeline(DoAction(Push("x")))),
                 Sprite(2, 1, Timeline(DoAction(Push("_ROOT"))))}),
         true},
        {"before a sprite without one",
         Concat({DoAction(Push("/x")), Sprite(1, 1, Timeline(DoAction(Push("x"))))}), true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Bytes movie = OneFrameMovie(c.tags);
        CZR_SwfReader reader;
        ASSERT_TRUE(reader.OpenMemory(movie.data(), movie.size(), true, 0, true));
        EXPECT_FALSE(reader.Damaged());
        EXPECT_EQ(reader.usesAbsolutePaths(), c.absolute);
    }
}

// The movie's answer whatever holds the script, and the lists read whole wait, looked at only
// when the movie is asked: the count of waiting lists shows no walk happened before. A damaged
// list is read record by record, so what it holds is known at once.
TEST(Sprite, AMoviesPathsAreLookedAtWhenAsked) {
    // Appends the End action that closes an action list.
    const auto actions = [](const Bytes& action) { return Concat({action, {0}}); };
    // DefineButton: one character record, its end, then the actions.
    const auto button = [&](const Bytes& action) {
        return Record(7, Concat({{5, 0, 0x0F, 2, 0, 1, 0, 0, 0}, actions(action)}));
    };
    // DefineButton2 without character records: one condition, the last.
    const auto button2 = [&](const Bytes& action) {
        return Record(34, Concat({{5, 0, 0, 3, 0, 0, 0, 0, 8, 0}, actions(action)}));
    };
    // PlaceObject2 with one clip action for the load event (32-bit event flags).
    const auto clipAction = [&](const Bytes& action) {
        const Bytes list = actions(action);
        // Flags 0x82 mark a placement with a character and clip actions. The record holds depth 1,
        // character 2, two reserved bytes, all-event flags 1, then the load event's flags, the
        // four-byte size of its action list, the list itself, and four zero bytes ending the clip
        // actions.
        return Record(26, Concat({{0x82, 1, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0},
                                  {std::uint8_t(list.size()), 0, 0, 0},
                                  list,
                                  {0, 0, 0, 0}}));
    };
    // A push whose length runs past the list's body.
    const Bytes runsPast = {0x96, 0x40, 0};
    struct Case {
        const char* name;
        Bytes tags;
        bool absolute;
        bool damaged;
        std::size_t waiting;
    };
    // waiting is the number of whole action lists still unscanned after the open; lists holding
    // only End, damaged lists and a list lacking its End are not counted, as the zero cases show.
    const Case kCases[] = {
        {"no scripts", Place2(1), false, false, 0},
        {"only End actions", Concat({DoAction({}), DoAction({})}), false, false, 0},
        {"a relative path in the timeline", DoAction(Push("a.b")), false, false, 1},
        {"a path in the timeline", DoAction(Push("/a")), true, false, 1},
        {"a path in the second script", Concat({DoAction(Push("a")), DoAction(SetTarget("_root"))}),
         true, false, 2},
        {"a path in an init script", Record(59, Concat({{1, 0}, actions(Push("_Root.x"))})), true,
         false, 1},
        {"a path in a sprite", Sprite(1, 1, Timeline(DoAction(Push("/x")))), true, false, 1},
        {"a path in a nested sprite",
         Sprite(2, 1, Timeline(Sprite(1, 1, Timeline(DoAction(SetTarget("/x")))))), true, false, 1},
        {"sprites without paths",
         Sprite(
             2, 1,
             Timeline(Concat({DoAction(Push("x")), Sprite(1, 1, Timeline(DoAction(Push("y"))))}))),
         false, false, 2},
        {"a path in a button", button(Push("/b")), true, false, 1},
        {"a path in a button's conditions", button2(Push("_root.b")), true, false, 1},
        {"a button without one", button2(Push("b")), false, false, 1},
        {"a path in clip actions", clipAction(SetTarget("/c")), true, false, 1},
        {"clip actions without one", clipAction(Push("c")), false, false, 1},
        {"a path before a damaged record", Record(12, Concat({Push("/d"), runsPast})), true, true,
         0},
        {"a damaged list without one", Record(12, Concat({Push("d"), runsPast})), false, true, 0},
        {"a path in a list without its End", Record(12, Push("_root")), true, false, 0},
        {"a damaged list in a sprite",
         Sprite(1, 1, Timeline(Record(12, Concat({Push("/d"), runsPast})))), true, true, 0},
        {"a whole list after a damaged one",
         Concat({Record(12, Concat({Push("d"), runsPast})), DoAction(Push("/e"))}), true, true, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Bytes movie = OneFrameMovie(c.tags);
        CZR_SwfReader reader;
        ASSERT_TRUE(reader.OpenMemory(movie.data(), movie.size(), true, 0, true));
        EXPECT_EQ(reader.Damaged(), c.damaged);
        EXPECT_EQ(reader.DeferredPathChecksForTesting(), c.waiting);
        // Writing the movie back does not look at its scripts.
        CZR_SwfBitBuffer written;
        reader.WriteTo(written);
        EXPECT_EQ(reader.DeferredPathChecksForTesting(), c.waiting);
        // The first question scans every waiting list and empties the queue, so asking again must
        // give the same answer with nothing left to scan.
        EXPECT_EQ(reader.usesAbsolutePaths(), c.absolute);
        EXPECT_EQ(reader.DeferredPathChecksForTesting(), 0u);
        EXPECT_EQ(reader.usesAbsolutePaths(), c.absolute);
        // The answer is the movie's as read, whatever becomes of its tags.
        CZR_SwfReader dropped;
        ASSERT_TRUE(dropped.OpenMemory(movie.data(), movie.size(), true, 0, true));
        dropped.DeleteTags(true);
        EXPECT_EQ(dropped.usesAbsolutePaths(), c.absolute);
        // A new open forgets the lists of the last.
        const Bytes plain = OneFrameMovie(DoAction(Push("a")));
        // A true carried over from the first movie would fail here.
        ASSERT_TRUE(dropped.OpenMemory(plain.data(), plain.size(), true, 0, true));
        EXPECT_FALSE(dropped.usesAbsolutePaths());
    }
}

TEST(Sprite, NestingIsBounded) {
    // Each round wraps the previous body in a sprite followed by End, giving 1001 sprites nested
    // inside the outer record.
    Bytes nested = kEnd;
    for (int i = 0; i < 1000; ++i) {
        nested = Concat({Sprite(1, 0, nested), kEnd});
    }
    const Bytes record = Sprite(1, 0, nested);
    ReadResult read = ReadRecord(record);
    EXPECT_TRUE(read.reader->Damaged());
    // The sprite past the bound is not read: its parent keeps it, and all it holds, as read.
    int depth = 0;
    const CZR_SwfDefineSprite* sprite = &AsSprite(read);
    // Follows each sprite's first tag down while it is a parsed sprite. depth counts the steps, so
    // kMaxSpriteNesting sprites in all, the outer one included, are parsed.
    while (const auto* inner =
               dynamic_cast<const CZR_SwfDefineSprite*>(sprite->tags.front().get())) {
        sprite = inner;
        ++depth;
    }
    EXPECT_EQ(depth, CZR_SwfDefineSprite::kMaxSpriteNesting - 1);
    const CZR_SwfTag& unread = *sprite->tags.front();
    EXPECT_EQ(typeid(unread), typeid(CZR_SwfTagUnknown));
    EXPECT_EQ(unread.GetTagCode(), 39);
    // The raw sprite keeps its bytes, so the whole record still writes back unchanged.
    EXPECT_EQ(WriteTag(*read.tag), record);
}

TEST(Sprite, Editing) {
    CZR_SwfDefineSprite sprite(1, 0);
    sprite.AddShowFrames(1);
    // AddTag returns null when it takes a tag and hands the tag back when it refuses it: End is
    // taken and the DefineShape is refused, as the codes below show.
    EXPECT_EQ(sprite.AddTag(std::make_unique<CZR_SwfEnd>()), nullptr);
    EXPECT_NE(sprite.AddTag(std::make_unique<CZR_SwfDefineShape>()), nullptr);
    EXPECT_EQ(Codes(sprite), (std::vector<int>{1, 0}));

    // Inserting at frame 3 of a one-frame sprite adds ShowFrames up to that frame and puts the
    // label before a new fourth one, making the count 4; the End added earlier is no longer among
    // the codes.
    EXPECT_EQ(sprite.InsertTag(std::make_unique<CZR_SwfFrameLabel>("x"), 3), nullptr);
    EXPECT_EQ(sprite.frameCount, 4);
    EXPECT_EQ(Codes(sprite), (std::vector<int>{1, 1, 1, 43, 1}));

    // The removal goes in before the last ShowFrame, which puts it inside the last frame rather
    // than after it.
    EXPECT_EQ(sprite.AddToLastFrame(std::make_unique<CZR_SwfRemoveObject2>(3)), nullptr);
    EXPECT_EQ(Codes(sprite), (std::vector<int>{1, 1, 1, 43, 28, 1}));
    EXPECT_EQ(sprite.InsertIntoFirstFrame(std::make_unique<CZR_SwfRemoveObject2>(2), true),
              nullptr);
    EXPECT_EQ(sprite.tags.front()->GetTagCode(), 28);
    // A null tag still pads the timeline up to frame 5, taking the count to 6.
    EXPECT_EQ(sprite.InsertTag(nullptr, 5), nullptr);
    EXPECT_EQ(sprite.frameCount, 6);

    // Without End the sprite writes one; the frame count is written as stored.
    sprite.frameCount = 9;
    const Bytes written = WriteTag(sprite);
    EXPECT_EQ(Bytes(written.end() - 2, written.end()), kEnd);
    EXPECT_EQ(BodyOf(written)[2], 9);
}

TEST(Sprite, DroppedSoundTagsAndAFaithfulCopy) {
    const Bytes record =
        Sprite(1, 1,
               Concat({Record(45, {0, 0x22, 0, 0, 0, 0}), Record(19, {1, 2, 3, 4}),
                       Record(60, {2, 0, 1, 0, 8, 0, 8, 0, 0, 2}), Record(61, {2, 0, 0, 0, 9}),
                       Record(15, {3, 0, 0}), kShowFrame, kEnd}));
    ReadResult read = ReadRecord(record);
    auto& sprite = AsSprite(read);
    CZR_SwfBitBuffer dropping(6);
    dropping.SetDropSoundTags(true);
    // With sound dropping on, codes 45, 19 and 15 are left out of the written sprite, while codes
    // 60 and 61 are kept.
    sprite.Write(dropping);
    CZR_SwfReader again;
    LoadBytes(again, dropping.GetData());
    auto tag = again.ReadTag();
    EXPECT_EQ(Codes(dynamic_cast<CZR_SwfDefineSprite&>(*tag)), (std::vector<int>{60, 61, 1, 0}));

    // Clip actions of a version 6 placement survive the copy.
    const Bytes clip = Record(26, Concat({{0x82, 1, 0, 1, 0},
                                          {0, 0, 1, 0, 0, 0},
                                          {1, 0, 0, 0, 1, 0, 0, 0, 0x07},
                                          {0, 0, 0, 0}}));
    ReadResult withClip = ReadRecord(Sprite(1, 1, Concat({clip, kShowFrame, kEnd})));
    ASSERT_FALSE(withClip.reader->Damaged());
    CZR_SwfDefineSprite copy;
    copy.CopyFrom(AsSprite(withClip));
    // The copy must write the same bytes as the sprite it came from, clip actions included.
    EXPECT_EQ(WriteTag(copy), WriteTag(AsSprite(withClip)));
}
