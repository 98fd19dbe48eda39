/*
 * Exercises the movie writer end to end. Each test sets up a CZR_SwfMovieWriter (header, progress
 * handler, sound dropping, depth renumbering), opens a path, passes tags to WriteTag and closes
 * it. It then reads the saved bytes back with a CZR_SwfReader to check the file length, frame
 * count, stage size, tag codes and depths. Files go under TMPDIR or /tmp, and several tests reuse
 * one name, so they open with overwrite. The last test covers CZR_SwfMovieBuilder, which builds a
 * whole movie in memory and can fill in a caller's header.
 */
#include "CorpusSupport.h"
#include "TagTestSupport.h"

#include "foundation/ZR_Path.h"
#include "swftk/ZR_SwfControlTags.h"
#include "swftk/ZR_SwfDisplayList.h"
#include "swftk/ZR_SwfMovieWriter.h"
#include "swftk/ZR_SwfSound.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace swftk;
using namespace swftest;

namespace {

// Falls back to /tmp when TMPDIR is unset. The name is joined after a slash, so it may carry a
// folder part, as SaveFailureIsReported relies on.
std::string TempPath(const char* name) {
    const char* base = std::getenv("TMPDIR");
    return std::string(base != nullptr ? base : "/tmp") + "/" + name;
}

// Only the depth and, later, the name vary between placements; every one places character 1.
std::unique_ptr<CZR_SwfPlaceObject2> Place(std::uint16_t depth) {
    auto place = std::make_unique<CZR_SwfPlaceObject2>();
    place->depth = depth;
    place->SetCharacterId(1);
    return place;
}

// Reads the saved movie; its tags with their depths.
struct Saved {
    // Held beside the reader so the buffer whose address goes to OpenMemory stays alive as long as
    // the reader does; moving a std::vector keeps its data pointer.
    Bytes bytes;
    std::unique_ptr<CZR_SwfReader> reader;
};

Saved ReadSaved(const std::string& path) {
    Saved saved;
    saved.bytes = ReadBytes(path);
    saved.reader = std::make_unique<CZR_SwfReader>();
    // EXPECT rather than ASSERT, because a fatal gtest assertion can only be used in a function
    // returning void.
    EXPECT_TRUE(saved.reader->OpenMemory(saved.bytes.data(), saved.bytes.size(), true, 0, true));
    return saved;
}

} // namespace

TEST(MovieWriter, FramesLengthAndProgress) {
    const std::string path = TempPath("frames.swf");
    CZR_SwfMovieWriter writer;
    // The third argument is the frame rate, 12 here, as TimeConversions shows.
    writer.SetHeader(11000, 8000, 12, 6);
    std::vector<long> progress;
    // The handler is called once for each ShowFrame written, with the frame's zero-based index.
    writer.AddProgressHandler([&](long frame) { progress.push_back(frame); });
    ASSERT_TRUE(writer.Open(CZR_Path(path.c_str()), false));
    CZR_SwfShowFrame show;
    CZR_SwfEnd end;
    for (int i = 0; i < 3; ++i) {
        // A ShowFrame has an empty body, so each one costs only its 2-byte short record header,
        // which WriteTag returns.
        EXPECT_EQ(writer.WriteTag(&show), 2);
    }
    // A null tag writes nothing and is neither a frame nor a tag of the saved movie.
    EXPECT_EQ(writer.WriteTag(nullptr), 0);
    writer.WriteTag(&end);
    // Close returns the length of the saved file, which must also be the length stored in its
    // header.
    const std::uint32_t length = writer.Close();
    Saved saved = ReadSaved(path);
    EXPECT_EQ(length, saved.bytes.size());
    EXPECT_EQ(saved.reader->header.fileLength, saved.bytes.size());
    EXPECT_EQ(saved.reader->header.frameCount, 3);
    // Three ShowFrames and the End tag.
    EXPECT_EQ(saved.reader->tags.size(), 4u);
    EXPECT_EQ(progress, (std::vector<long>{0, 1, 2}));
    // Without overwrite an existing movie stays.
    CZR_SwfMovieWriter second;
    // The second argument false means no overwrite, so the file written above makes this open
    // fail.
    EXPECT_FALSE(second.Open(CZR_Path(path.c_str()), false));
}

TEST(MovieWriter, MinimumStage) {
    struct Case {
        std::int32_t width, height, expectedWidth, expectedHeight;
    };
    // Each side grows to the minimum on its own; a larger side keeps its size.
    const Case kCases[] = {{11000, 8000, 25600, 19200},
                           {30000, 20000, 30000, 20000},
                           {30000, 18000, 30000, 19200},
                           {25600, 19200, 25600, 19200}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.width);
        const std::string path = TempPath("stage.swf");
        // The constructor flag turns on the minimum stage of 25600 by 19200 twips; for example,
        // 30000 by 18000 keeps its width and grows to 19200 high.
        CZR_SwfMovieWriter writer(true);
        writer.SetHeader(c.width, c.height, 24, 6);
        ASSERT_TRUE(writer.Open(CZR_Path(path.c_str()), true));
        CZR_SwfEnd end;
        writer.WriteTag(&end);
        // A zero length from Close means the movie was not saved.
        ASSERT_NE(writer.Close(), 0u);
        Saved saved = ReadSaved(path);
        EXPECT_EQ(saved.reader->GetFrameWidth(), c.expectedWidth);
        EXPECT_EQ(saved.reader->GetFrameHeight(), c.expectedHeight);
    }
}

TEST(MovieWriter, DropsRepeatedLabelsAndSoundTags) {
    const std::string path = TempPath("labels.swf");
    CZR_SwfMovieWriter writer;
    // With sound dropping on, DefineSound and StartSound return 0 bytes, while SoundStreamHead2 is
    // still written.
    writer.SetDropSoundTags(true);
    ASSERT_TRUE(writer.Open(CZR_Path(path.c_str()), true));
    CZR_SwfFrameLabel first("intro");
    CZR_SwfFrameLabel again("intro");
    CZR_SwfFrameLabel other("intro2");
    CZR_SwfDefineSound sound(1, 0x2A, 0);
    CZR_SwfStartSound start(1);
    CZR_SwfSoundStreamHead2 head2;
    CZR_SwfSetBackgroundColor color(1, 2, 3);
    EXPECT_GT(writer.WriteTag(&first), 0);
    // The same label text again in one movie is dropped (0 bytes); "intro2" differs and is kept.
    EXPECT_EQ(writer.WriteTag(&again), 0);
    EXPECT_GT(writer.WriteTag(&other), 0);
    EXPECT_EQ(writer.WriteTag(&sound), 0);
    EXPECT_EQ(writer.WriteTag(&start), 0);
    EXPECT_GT(writer.WriteTag(&head2), 0);
    EXPECT_GT(writer.WriteTag(&color), 0);
    // The colour is packed with red in the low byte: (1, 2, 3) gives 0x030201.
    EXPECT_EQ(writer.backgroundColor, 0x030201u);
    CZR_SwfEnd end;
    writer.WriteTag(&end);
    ASSERT_NE(writer.Close(), 0u);
    Saved saved = ReadSaved(path);
    std::vector<int> codes;
    for (const auto& tag : saved.reader->tags) {
        codes.push_back(tag->GetTagCode());
    }
    // Tag codes as the file format numbers them: 43 FrameLabel twice, 45 SoundStreamHead2, 9
    // SetBackgroundColor, 0 End.
    EXPECT_EQ(codes, (std::vector<int>{43, 43, 45, 9, 0}));
    // The labels are forgotten with the movie: the next one takes "intro" again.
    ASSERT_TRUE(writer.Open(CZR_Path(path.c_str()), true));
    EXPECT_GT(writer.WriteTag(&first), 0);
}

TEST(MovieWriter, RenumbersDepths) {
    struct Case {
        std::uint16_t base;
        std::vector<int> expected;
    };
    // Distinct depths are numbered in order from base + 1: 40 becomes base + 1 and 100 becomes
    // base + 2, so placements 100, 40, 100 and the removal of 40 read 2, 1, 2, 1, or 12, 11, 12,
    // 11 with base 10.
    const Case kCases[] = {{0, {2, 1, 2, 1}}, {10, {12, 11, 12, 11}}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.base);
        const std::string path = TempPath("depths.swf");
        CZR_SwfMovieWriter writer;
        writer.SetRenumberDepths(true);
        ASSERT_TRUE(writer.Open(CZR_Path(path.c_str()), true));
        auto a = Place(100);
        auto b = Place(40);
        auto d = Place(100);
        // A long name makes the last placement take the long record header.
        d->SetName(std::string(80, 'n'));
        CZR_SwfRemoveObject2 remove(40);
        writer.WriteTag(a.get());
        writer.WriteTag(b.get());
        writer.WriteTag(d.get());
        writer.WriteTag(&remove);
        CZR_SwfEnd end;
        writer.WriteTag(&end);
        // RemapDepths runs after End and before Close, rewriting the depths already recorded, in
        // short and long headers alike.
        writer.RemapDepths(c.base);
        ASSERT_NE(writer.Close(), 0u);
        Saved saved = ReadSaved(path);
        std::vector<int> depths;
        for (const auto& tag : saved.reader->tags) {
            // 26 is PlaceObject2 and 28 is RemoveObject2.
            if (tag->GetTagCode() == 26 || tag->GetTagCode() == 28) {
                depths.push_back(tag->GetTagCode() == 26
                                     ? dynamic_cast<CZR_SwfPlaceObject2&>(*tag).depth
                                     : dynamic_cast<CZR_SwfRemoveObject2&>(*tag).depth);
            }
        }
        EXPECT_EQ(depths, c.expected);
        // The rewritten depths must leave every tag still parsing cleanly.
        EXPECT_FALSE(saved.reader->Damaged());
    }
}

TEST(MovieWriter, LongHeaderDepthOffset) {
    const std::string path = TempPath("long.swf");
    CZR_SwfMovieWriter writer;
    writer.SetRenumberDepths(true);
    ASSERT_TRUE(writer.Open(CZR_Path(path.c_str()), true));
    auto place = Place(5);
    place->SetName(std::string(80, 'n'));
    writer.WriteTag(place.get());
    ASSERT_EQ(writer.depthRecords.size(), 1u);
    // The recorded offset points at the depth field: the movie header, then the 6-byte long record
    // header, then the one-byte PlaceObject2 flags.
    EXPECT_EQ(writer.depthRecords[0].offset, static_cast<std::uint32_t>(writer.headerSize + 7));
}

TEST(MovieWriter, TimeConversions) {
    CZR_SwfMovieWriter writer;
    // With no frame rate set yet the conversion gives 0.
    EXPECT_EQ(writer.MsFromFrames(5), 0u); // no rate yet
    writer.SetHeader(20, 20, 12, 6);
    EXPECT_EQ(writer.FramesFromMs(1000), 12u);
    // 5 frames at 12 per second is 416.67 ms, returned rounded to 417.
    EXPECT_EQ(writer.MsFromFrames(5), 417u);
}

TEST(MovieWriter, SaveFailureIsReported) {
    CZR_SwfMovieWriter writer;
    // Open succeeds although the folder does not exist; the failure only shows when Close saves,
    // which then returns 0.
    ASSERT_TRUE(writer.Open(CZR_Path(TempPath("missing-folder/x.swf").c_str()), true));
    CZR_SwfEnd end;
    writer.WriteTag(&end);
    EXPECT_EQ(writer.Close(), 0u);
}

TEST(MovieBuilder, BuildsAWholeMovie) {
    CZR_SwfMovieBuilder builder;
    builder.AddTag(std::make_unique<CZR_SwfShowFrame>());
    builder.AddTag(std::make_unique<CZR_SwfEnd>());
    // Index 2 is past the two tags added, so GetTag gives null.
    EXPECT_EQ(builder.GetTag(2), nullptr);
    Bytes out;
    EXPECT_EQ(builder.Build(out, nullptr), 20);
    ASSERT_EQ(out.size(), 21u);
    // Bytes 4 to 7 of a movie header hold the little-endian file length, 21 here.
    EXPECT_EQ(out[4], 21);
    // The frame count sits in bytes 14 and 15, little-endian: one ShowFrame.
    EXPECT_EQ(out[14] | out[15] << 8, 1);
    CZR_SwfHeader header;
    header.Set(0, 0, 20, 20, 12, 8);
    // Given a header, Build fills in its file length and frame count from the tags.
    builder.Build(out, &header);
    EXPECT_EQ(header.fileLength, 21u);
    EXPECT_EQ(header.frameCount, 1);
}
