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

Bytes Place2(std::uint16_t depth) {
    return Record(26, {0x02, std::uint8_t(depth), std::uint8_t(depth >> 8), 1, 0});
}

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
        EXPECT_FALSE(read.reader->damaged);
        auto& sprite = AsSprite(read);
        EXPECT_EQ(Codes(sprite), c.codes);
        EXPECT_EQ(sprite.minDepth, c.minDepth);
        EXPECT_EQ(sprite.maxDepth, c.maxDepth);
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
    ASSERT_EQ(reader.tags.size(), 42u);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(dynamic_cast<CZR_SwfDefineSprite&>(*reader.tags[i]).tags.size(), 1u);
    }
    EXPECT_EQ(reader.tags[40]->GetTagCode(), 1);
    EXPECT_TRUE(reader.damaged);
}

// A whole movie whose only scripts sit in sprites: a path in any of them is the movie's.
TEST(Sprite, APathInItsScriptsIsTheMovies) {
    const auto push = [](const std::string& text) {
        return Concat({{0x96, std::uint8_t(text.size() + 2), 0, 0}, Text(text)});
    };
    const auto setTarget = [](const std::string& text) {
        return Concat({{0x8B, std::uint8_t(text.size() + 1), 0}, Text(text)});
    };
    const auto doAction = [](const Bytes& action) { return Record(12, Concat({action, {0}})); };
    const auto timeline = [](const Bytes& tag) { return Concat({tag, kShowFrame, kEnd}); };
    struct Case {
        const char* name;
        Bytes tags;
        bool absolute;
    };
    const Case kCases[] = {
        {"a relative path in a sprite", Sprite(1, 1, timeline(doAction(push("x.y")))), false},
        {"_root in a sprite", Sprite(1, 1, timeline(doAction(push("_root.x")))), true},
        {"a slash in a sprite's SetTarget", Sprite(1, 1, timeline(doAction(setTarget("/a")))),
         true},
        {"in a sprite in a sprite",
         Sprite(2, 1, timeline(Sprite(1, 1, timeline(doAction(push("/x")))))), true},
        {"in a second sprite",
         Concat({Sprite(1, 1, timeline(doAction(push("x")))),
                 Sprite(2, 1, timeline(doAction(push("_ROOT"))))}),
         true},
        {"before a sprite without one",
         Concat({doAction(push("/x")), Sprite(1, 1, timeline(doAction(push("x"))))}), true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Bytes movie = Concat({MakeMovie(0, 0, 200, 200, 12.0f, 1, 0), timeline(c.tags)});
        SetLengthField(movie, std::uint32_t(movie.size()));
        CZR_SwfReader reader;
        ASSERT_TRUE(reader.OpenMemory(movie.data(), movie.size(), true, 0, true));
        EXPECT_FALSE(reader.damaged);
        EXPECT_EQ(reader.usesAbsolutePaths, c.absolute);
    }
}

TEST(Sprite, NestingIsBounded) {
    Bytes nested = kEnd;
    for (int i = 0; i < 1000; ++i) {
        nested = Concat({Sprite(1, 0, nested), kEnd});
    }
    ReadResult read = ReadRecord(Sprite(1, 0, nested));
    EXPECT_TRUE(read.reader->damaged);
    int depth = 0;
    const CZR_SwfDefineSprite* sprite = &AsSprite(read);
    while (!sprite->tags.empty()) {
        sprite = dynamic_cast<const CZR_SwfDefineSprite*>(sprite->tags.front().get());
        ASSERT_NE(sprite, nullptr);
        ++depth;
    }
    EXPECT_EQ(depth, CZR_SwfDefineSprite::kMaxSpriteNesting);
}

TEST(Sprite, Editing) {
    CZR_SwfDefineSprite sprite(1, 0);
    sprite.AddShowFrames(1);
    EXPECT_EQ(sprite.AddTag(std::make_unique<CZR_SwfEnd>()), nullptr);
    EXPECT_NE(sprite.AddTag(std::make_unique<CZR_SwfDefineShape>()), nullptr);
    EXPECT_EQ(Codes(sprite), (std::vector<int>{1, 0}));

    EXPECT_EQ(sprite.InsertTag(std::make_unique<CZR_SwfFrameLabel>("x"), 3), nullptr);
    EXPECT_EQ(sprite.frameCount, 4);
    EXPECT_EQ(Codes(sprite), (std::vector<int>{1, 1, 1, 43, 1}));

    EXPECT_EQ(sprite.AddToLastFrame(std::make_unique<CZR_SwfRemoveObject2>(3)), nullptr);
    EXPECT_EQ(Codes(sprite), (std::vector<int>{1, 1, 1, 43, 28, 1}));
    EXPECT_EQ(sprite.InsertIntoFirstFrame(std::make_unique<CZR_SwfRemoveObject2>(2), true),
              nullptr);
    EXPECT_EQ(sprite.tags.front()->GetTagCode(), 28);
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
    ASSERT_FALSE(withClip.reader->damaged);
    CZR_SwfDefineSprite copy;
    copy.CopyFrom(AsSprite(withClip));
    EXPECT_EQ(WriteTag(copy), WriteTag(AsSprite(withClip)));
}
