/*
 * Checks a container that holds a tree of typed atoms, each with an id unique per type and a
 * 1-based index among its siblings of that type, and that stores the tree in a big-endian form
 * Parse must read back whole or refuse. The export-settings tests build such trees by hand and
 * check how size, DV and frame-rate atoms are read into the settings and written back. Numbers are
 * 16.16 fixed point stored high byte first: Fixed builds them and FixedAt reads them. Add appends
 * children in call order, so each tree is laid out as the test builds it.
 */
#include "media/ZR_AtomContainer.h"
#include "media/ZR_VideoExportSettings.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

constexpr ZR_AtomType kVide = ZR_FourCC("vide");

// Gives `whole` as 16.16 fixed point, high byte first: Fixed(640) is 640<<16 = 0x02800000, the
// bytes 02 80 00 00 that end the expected layout below.
Bytes Fixed(int whole) {
    const auto v = uint32_t(whole) << 16;
    return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

// A spatial record whose first four bytes are the codec type and whose remaining bytes are zero up
// to kSpatialSize; the string's terminator is not copied.
Bytes Spatial(const char (&codecType)[5]) {
    Bytes out = {uint8_t(codecType[0]), uint8_t(codecType[1]), uint8_t(codecType[2]),
                 uint8_t(codecType[3])};
    out.resize(CZR_VideoExportSettings::kSpatialSize, 0);
    return out;
}

// Id 0 asks for one above the ids in use, and index 1000 lies past any child count here, so each
// call appends with the next id.
ZR_Atom Add(CZR_AtomContainer& c, ZR_Atom parent, ZR_AtomType type, const Bytes& data = {}) {
    return c.InsertChild(parent, type, 0, 1000, data.data(), data.size());
}

// Inverse of Fixed's byte order; the caller must leave four bytes from `offset`.
uint32_t FixedAt(const Bytes& data, size_t offset) {
    return uint32_t(data[offset]) << 24 | uint32_t(data[offset + 1]) << 16 |
           uint32_t(data[offset + 2]) << 8 | data[offset + 3];
}

TEST(AtomContainer, ChildrenByTypeIndexAndId) {
    CZR_AtomContainer c;
    EXPECT_TRUE(c.IsEmpty());
    const ZR_Atom video = Add(c, c.Root(), kVide);
    const ZR_Atom a = Add(c, video, ZR_FourCC("abcd"), {1});
    const ZR_Atom b = Add(c, video, ZR_FourCC("abcd"), {2});
    // Inserted at index 1 with id 0 after a (id 1) and b (id 2), it takes id 3 and pushes a to
    // index 2 and b to index 3.
    const ZR_Atom first = c.InsertChild(video, ZR_FourCC("abcd"), 0, 1, Bytes{3}.data(), 1);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(3, c.CountChildrenOfType(video, ZR_FourCC("abcd")));
    ZR_AtomID id = 0;
    EXPECT_EQ(first, c.FindChildByIndex(video, ZR_FourCC("abcd"), 1, &id));
    EXPECT_EQ(3, id) << "id 0 takes one above the ids in use";
    EXPECT_EQ(a, c.FindChildByIndex(video, ZR_FourCC("abcd"), 2, nullptr));
    // FindChildByID takes the type before the parent, unlike FindChildByIndex.
    EXPECT_EQ(b, c.FindChildByID(ZR_FourCC("abcd"), video, 2));
    EXPECT_EQ(nullptr, c.FindChildByIndex(video, ZR_FourCC("abcd"), 4, nullptr));
    // Indices start at 1, so both 0 and anything past the count of 3 find nothing.
    EXPECT_EQ(nullptr, c.FindChildByIndex(video, ZR_FourCC("abcd"), 0, nullptr));
    EXPECT_EQ(nullptr, c.InsertChild(video, ZR_FourCC("abcd"), 2, 1, nullptr, 0))
        << "ids are unique per type";
    EXPECT_EQ(nullptr, Add(c, a, ZR_FourCC("kid "))) << "an atom with data has no children";
    EXPECT_FALSE(c.SetAtomData(video, "x", 1)) << "a parent atom has no data";
    EXPECT_FALSE(c.RemoveAtom(c.Root()));
    EXPECT_TRUE(c.RemoveAtom(a));
    EXPECT_EQ(2, c.CountChildrenOfType(video, ZR_FourCC("abcd")));
}

TEST(AtomContainer, StoredLayoutIsTheBigEndianOne) {
    CZR_AtomContainer c;
    const ZR_Atom video = Add(c, c.Root(), kVide);
    Add(c, video, ZR_FourCC("wdth"), Fixed(640));
    const Bytes stored = c.Serialize();
    // After the 12-byte container header, each atom has a 20-byte header: size counting header and
    // children, type, id, child count, then four zero bytes. Sizes nest: wdth is 20+4 = 24, vide
    // 20+24 = 44, root 20+44 = 64, so the stream is 76 bytes in all.
    const Bytes expected = {
        0,    0,    0, 0,  0,   0,   0,   0,   0, 0, 0, 0,                         // header
        0,    0,    0, 64, 's', 'e', 'a', 'n', 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, // root
        0,    0,    0, 44, 'v', 'i', 'd', 'e', 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, // vide
        0,    0,    0, 24, 'w', 'd', 't', 'h', 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, // wdth
        0x02, 0x80, 0, 0};
    EXPECT_EQ(expected, stored);
    CZR_AtomContainer back;
    ASSERT_TRUE(back.Parse(stored.data(), stored.size()));
    EXPECT_EQ(stored, back.Serialize());
}

// One malformed form of the 76-byte tree, either cut short or with one big-endian word
// overwritten.
struct ParseCase {
    const char* name;
    size_t cut;     // bytes kept of the stored form (0: all)
    size_t patchAt; // offset of a 32-bit value to replace (0: none)
    uint32_t patch;
};

void PrintTo(const ParseCase& c, std::ostream* out) {
    *out << c.name;
}

class AtomParseTable : public testing::TestWithParam<ParseCase> {};

TEST_P(AtomParseTable, MalformedIsRefusedAndLeavesAnEmptyContainer) {
    CZR_AtomContainer c;
    const ZR_Atom video = Add(c, c.Root(), kVide);
    Add(c, video, ZR_FourCC("wdth"), Fixed(640));
    Bytes stored = c.Serialize();
    const ParseCase& p = GetParam();
    if (p.cut) {
        stored.resize(p.cut);
    }
    if (p.patchAt) {
        for (int i = 0; i < 4; ++i) {
            // High byte first, matching the stored layout.
            stored[p.patchAt + size_t(i)] = uint8_t(p.patch >> (24 - 8 * i));
        }
    }
    CZR_AtomContainer back;
    EXPECT_FALSE(back.Parse(stored.data(), stored.size()));
    EXPECT_TRUE(back.IsEmpty());
}

// Offsets follow the layout: 8 lies in the container header, 20 in the root's header (12..31), 74
// in wdth's data (72..75); 12 is the root's size, and 19 is one below a header; 32 is vide's size,
// and 45 is one over the 44 bytes the root has for children; 44 is vide's child count, and 5 is
// more than its 24 bytes can hold; 16 is the root's type.
INSTANTIATE_TEST_SUITE_P(Cases, AtomParseTable,
                         testing::Values(ParseCase{"CutInContainerHeader", 8, 0, 0},
                                         ParseCase{"CutInAtomHeader", 20, 0, 0},
                                         ParseCase{"CutInData", 74, 0, 0},
                                         ParseCase{"SizeBelowHeader", 0, 12, 19},
                                         ParseCase{"ChildLargerThanParent", 0, 32, 45},
                                         ParseCase{"MoreChildrenThanFit", 0, 44, 0x00000005},
                                         ParseCase{"NotRootType", 0, 16, ZR_FourCC("xxxx")}),
                         [](const testing::TestParamInfo<ParseCase>& info) {
                             return info.param.name;
                         });

TEST(AtomContainer, DeepNestingIsRefused) {
    // A container header followed by 200 nested atoms, each well formed on its own, so that only
    // the depth can make Parse refuse.
    Bytes stored(12, 0);
    const int depth = 200;
    for (int i = 0; i < depth; ++i) {
        // Each atom spans its own header plus everything below it: the outermost is 20*200 = 4000
        // bytes, the innermost 20.
        const uint32_t size = uint32_t(20 * (depth - i));
        // Byte 15 is the low byte of the child count: one child each, none for the innermost.
        const Bytes header = {uint8_t(size >> 24),
                              uint8_t(size >> 16),
                              uint8_t(size >> 8),
                              uint8_t(size),
                              's',
                              'e',
                              'a',
                              'n',
                              0,
                              0,
                              0,
                              1,
                              0,
                              0,
                              0,
                              uint8_t(i + 1 < depth ? 1 : 0),
                              0,
                              0,
                              0,
                              0};
        stored.insert(stored.end(), header.begin(), header.end());
    }
    CZR_AtomContainer c;
    EXPECT_FALSE(c.Parse(stored.data(), stored.size()));
}

// --- Export settings -----------------------------------------------------------------------

TEST(VideoExportSettings, DVCodecTypeGivesDVSizeWhateverTheSizeAtomsSay) {
    CZR_AtomContainer c;
    const ZR_Atom video = Add(c, c.Root(), kVide);
    // The dvcp codec type wins over the 640x480 of the size atoms that follow.
    Add(c, video, ZR_FourCC("sptl"), Spatial("dvcp"));
    Add(c, video, ZR_FourCC("wdth"), Fixed(640));
    Add(c, video, ZR_FourCC("hegt"), Fixed(480));
    CZR_VideoExportSettings s;
    EXPECT_TRUE(s.Read(&c));
    EXPECT_EQ(720, s.width);
    EXPECT_EQ(576, s.height);
    EXPECT_TRUE(s.fixedSize);
}

TEST(VideoExportSettings, SizeAtomsAlone) {
    CZR_AtomContainer c;
    const ZR_Atom video = Add(c, c.Root(), kVide);
    Add(c, video, ZR_FourCC("wdth"), Fixed(640));
    Add(c, video, ZR_FourCC("hegt"), Fixed(480));
    CZR_VideoExportSettings s;
    EXPECT_TRUE(s.Read(&c));
    EXPECT_EQ(640, s.width);
    EXPECT_EQ(480, s.height);
    EXPECT_FALSE(s.fixedSize);
}

TEST(VideoExportSettings, DVSettingsWithoutVideoAtom) {
    for (const auto& [first, height] : {std::pair{1, 480}, std::pair{0, 576}}) {
        CZR_AtomContainer c;
        // The dvcv atom's first byte picks the height: 1 gives 480, 0 gives 576; the width is 720
        // either way.
        Add(c, c.Root(), ZR_FourCC("dvcv"), {uint8_t(first), 0, 0});
        CZR_VideoExportSettings s;
        EXPECT_TRUE(s.Read(&c));
        EXPECT_EQ(720, s.width);
        EXPECT_EQ(height, s.height);
        EXPECT_TRUE(s.fixedSize);
    }
}

TEST(VideoExportSettings, ShortAtomsAreRefusedNotOverRead) {
    CZR_AtomContainer c;
    const ZR_Atom video = Add(c, c.Root(), kVide);
    // Each atom below is shorter than its reader needs: tprl has 6 of its 12 bytes, sptl six
    // bytes, wdth 2 of 4, hegt 1, and dvcv none.
    Add(c, video, ZR_FourCC("tprl"), Bytes(6, 0x7F));
    Add(c, video, ZR_FourCC("sptl"), Bytes{'d', 'v', 'c', ' ', 0, 0});
    Add(c, video, ZR_FourCC("wdth"), Bytes{2, 0});
    Add(c, video, ZR_FourCC("hegt"), Bytes{1});
    Add(c, c.Root(), ZR_FourCC("dvcv"));
    CZR_VideoExportSettings s;
    EXPECT_FALSE(s.ReadFrameRate(&c, video));
    EXPECT_FALSE(s.ReadSpatial(&c, video));
    EXPECT_FALSE(s.ReadWidth(&c, video));
    EXPECT_FALSE(s.ReadDVSize(&c));
    EXPECT_FALSE(s.Read(&c));
    // Refused reads leave frameRate and fixedSize as constructed.
    EXPECT_EQ(0.0f, s.frameRate);
    EXPECT_FALSE(s.fixedSize);
}

TEST(VideoExportSettings, NullAndEmptyContainers) {
    CZR_VideoExportSettings s;
    CZR_AtomContainer empty;
    EXPECT_FALSE(s.Read(nullptr));
    EXPECT_FALSE(s.Read(&empty));
    // An empty container has no vide atom to write under: each write fails, and the final IsEmpty
    // shows that nothing was added.
    EXPECT_FALSE(s.WriteSize(&empty, 1, 2));
    EXPECT_FALSE(s.WriteSize(nullptr, 1, 2));
    EXPECT_FALSE(s.WriteFrameRate(&empty, 10));
    EXPECT_FALSE(s.WriteVideo(&empty, 1, 2, 10));
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(VideoExportSettings, WriteSizeTwiceLeavesOneOfEach) {
    CZR_AtomContainer c;
    const ZR_Atom video = Add(c, c.Root(), kVide);
    // A wdth atom is present before both writes, so the counts below show that WriteSize replaces
    // atoms rather than adding them.
    Add(c, video, ZR_FourCC("wdth"), Fixed(100));
    CZR_VideoExportSettings s;
    ASSERT_TRUE(s.WriteSize(&c, 320, 240));
    ASSERT_TRUE(s.WriteSize(&c, 640, 480));
    EXPECT_EQ(1, c.CountChildrenOfType(video, ZR_FourCC("wdth")));
    EXPECT_EQ(1, c.CountChildrenOfType(video, ZR_FourCC("hegt")));
    CZR_VideoExportSettings back;
    EXPECT_TRUE(back.Read(&c));
    EXPECT_EQ(640, back.width);
    EXPECT_EQ(480, back.height);
}

// Which atoms exist before the write, and where the given rate must be found after it.
struct RateCase {
    const char* name;
    // A tprl atom under vide exists before the write.
    bool temporal;
    // An fps atom under a root time atom exists before the write.
    bool fps;
    bool viaWriteVideo;
    bool expectTemporal;
    // When fps exists but this is false, it must still hold its 5.0.
    bool expectFps;
};

void PrintTo(const RateCase& c, std::ostream* out) {
    *out << c.name;
}

class RateTable : public testing::TestWithParam<RateCase> {};

TEST_P(RateTable, TheGivenRateIsWritten) {
    const RateCase& r = GetParam();
    CZR_AtomContainer c;
    const ZR_Atom video = Add(c, c.Root(), kVide);
    if (r.temporal) {
        // Three big-endian words: quality 0x200, frame rate 0x00050000 (5.0), key frame rate 30;
        // the write must keep the first and last.
        Add(c, video, ZR_FourCC("tprl"), Bytes{0, 0, 2, 0, 0, 5, 0, 0, 0, 0, 0, 30});
    }
    if (r.fps) {
        Add(c, Add(c, c.Root(), ZR_FourCC("time")), ZR_FourCC("fps "), Fixed(5));
    }
    CZR_VideoExportSettings s;
    s.frameRate = 99; // never written: the argument is
    if (r.viaWriteVideo) {
        ASSERT_TRUE(s.WriteVideo(&c, 320, 240, 24.5f));
    } else {
        ASSERT_TRUE(s.WriteFrameRate(&c, 24.5f));
    }
    // 24.5 in 16.16 fixed point: 24 is 0x18 in the high half and .5 is 0x8000 in the low half.
    const uint32_t want = 0x00188000;
    const ZR_Atom temporal = c.FindChildByIndex(video, ZR_FourCC("tprl"), 1, nullptr);
    EXPECT_EQ(r.expectTemporal, temporal != nullptr);
    if (temporal) {
        EXPECT_EQ(1, c.CountChildrenOfType(video, ZR_FourCC("tprl")));
        ASSERT_EQ(12u, c.AtomData(temporal).size());
        EXPECT_EQ(want, FixedAt(c.AtomData(temporal), 4));
        if (r.temporal) {
            EXPECT_EQ(0x200u, FixedAt(c.AtomData(temporal), 0)) << "quality kept";
            EXPECT_EQ(30u, FixedAt(c.AtomData(temporal), 8)) << "key frame rate kept";
        }
    }
    if (r.fps) {
        const ZR_Atom time = c.FindChildByIndex(c.Root(), ZR_FourCC("time"), 1, nullptr);
        const ZR_Atom fps = c.FindChildByIndex(time, ZR_FourCC("fps "), 1, nullptr);
        // An fps atom the write skipped keeps Fixed(5), which is 0x50000.
        EXPECT_EQ(r.expectFps ? want : 0x50000u, FixedAt(c.AtomData(fps), 0));
    }
    CZR_VideoExportSettings back;
    // ReadFrameRate refuses a missing or short tprl, so the read-back is checked only where a tprl
    // is expected.
    if (r.expectTemporal) {
        EXPECT_TRUE(back.ReadFrameRate(&c, video));
        EXPECT_FLOAT_EQ(24.5f, back.frameRate);
    }
}

// In these cases WriteFrameRate writes the tprl when there is one, writes the fps when only that
// exists, and makes a tprl when neither does. WriteVideo writes or makes the tprl every time, and
// writes the fps as well only when no tprl was there.
INSTANTIATE_TEST_SUITE_P(
    Cases, RateTable,
    testing::Values(RateCase{"RateIntoTemporal", true, false, false, true, false},
                    RateCase{"RateIntoFps", false, true, false, false, true},
                    RateCase{"RateNewTemporal", false, false, false, true, false},
                    RateCase{"VideoIntoTemporal", true, true, true, true, false},
                    RateCase{"VideoIntoFpsAndNewTemporal", false, true, true, true, true},
                    RateCase{"VideoNewTemporal", false, false, true, true, false}),
    [](const testing::TestParamInfo<RateCase>& info) { return info.param.name; });

} // namespace
