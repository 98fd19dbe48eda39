/*
 * Builds sound resources byte by byte in big-endian order and checks how ZR_SoundResource reads
 * them. ZR_BuildSoundDescription turns a resource into a 36-byte sample description, its data
 * offset, and its frame and byte counts. ZR_GetSoundHeaderOffset finds where the sound header
 * starts. ZR_ReadSoundSamples fills a ZR_SoundSamples only when the samples lie inside the given
 * bytes. Every resource is a format 1 or 2 preamble of commands followed by a standard, extended
 * or compressed header, so any header builder can go behind either preamble. Each table case pairs
 * one resource with the exact values expected, or with zeros where it must be refused.
 */
#include "media/ZR_SoundResource.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Appends the low `width` bytes of `value`, most significant first; Put(out, 20, 4) adds 00 00 00
// 14.
void Put(Bytes& out, uint32_t value, int width) {
    for (int i = width - 1; i >= 0; --i) {
        out.push_back(uint8_t(value >> (8 * i)));
    }
}

// Overwrites bytes already present, in the same order; indexing is unchecked, so `at + width` must
// not pass `out.size()`.
void PutAt(Bytes& out, size_t at, uint32_t value, int width) {
    for (int i = 0; i < width; ++i) {
        out[at + size_t(i)] = uint8_t(value >> (8 * (width - 1 - i)));
    }
}

// A format 1 resource with one modifier and one buffer command pointing at the header that
// follows (offset 20).
Bytes Format1(const Bytes& header) {
    Bytes out;
    Put(out, 1, 2);
    Put(out, 1, 2);
    Put(out, 0x0005, 2); // modifier: synthesizer and its init
    Put(out, 0, 4);
    Put(out, 1, 2);
    // The high bit is the data-offset flag that Format2's first command lacks;
    // HeaderOffsetNeverReadsPastTheResource rewrites this word at byte 12.
    Put(out, 0x8051, 2);
    Put(out, 0, 2);
    // The preamble is 2+2+2+4+2+2+2+4 = 20 bytes, so this offset lands on the header's first byte;
    // it sits at byte 16, where pointingOut patches it.
    Put(out, 20, 4);
    out.insert(out.end(), header.begin(), header.end());
    return out;
}

// A format 2 resource whose first command lacks the data-offset flag (offset 24).
Bytes Format2(const Bytes& header) {
    Bytes out;
    Put(out, 2, 2);
    Put(out, 0, 2);
    Put(out, 2, 2);
    Put(out, 0x0051, 2);
    Put(out, 0, 2);
    // Never used as an offset: the expected data offset 44 = 22 + 22 shows that the header is
    // found through the second, flagged command, after a 2+2+2+8+8 = 22-byte preamble.
    Put(out, 999, 4);
    Put(out, 0x8050, 2);
    Put(out, 0, 2);
    Put(out, 22, 4);
    out.insert(out.end(), header.begin(), header.end());
    return out;
}

// Every header carries this rate unless ExtendedAt replaces it. The description must copy it
// unchanged into bytes 32 to 35, and Standard8Mono expects 22254 as the time scale read from it.
constexpr uint32_t kRate22k = 0x56EE8BA3;

Bytes Standard(uint32_t length) {
    // Sample byte length at 4, rate at 8, and encoding byte 20 zero. Data follows the 22 bytes, so
    // behind Format1 it starts at 20 + 22 = 42, one byte per frame.
    Bytes h(22, 0);
    PutAt(h, 4, length, 4);
    PutAt(h, 8, kRate22k, 4);
    h[20] = 0;
    return h;
}

Bytes Extended(uint32_t channels, uint32_t frames, uint32_t sampleSize) {
    // Extended header, marked 0xFF at byte 20: channels at 4, frames at 22, bits per sample at 48.
    // Data starts at 20 + 64 = 84, and ExtendedStereo16 gives 500 × 2 × 2 = 2000 bytes.
    Bytes h(64, 0);
    PutAt(h, 4, channels, 4);
    PutAt(h, 8, kRate22k, 4);
    h[20] = 0xFF;
    PutAt(h, 22, frames, 4);
    PutAt(h, 48, sampleSize, 2);
    return h;
}

Bytes Compressed(uint32_t channels, uint32_t packets, uint32_t id) {
    // Marked 0xFE: packet count at 22, compression id at 56, 8 at 62. The table expects ids 3 and
    // 4 to give MAC3 and MAC6 with 60 frames from 10 packets; id 9 or four channels give no
    // format.
    Bytes h(64, 0);
    PutAt(h, 4, channels, 4);
    PutAt(h, 8, kRate22k, 4);
    h[20] = 0xFE;
    PutAt(h, 22, packets, 4);
    PutAt(h, 56, id, 2);
    PutAt(h, 62, 8, 2);
    return h;
}

struct SoundCase {
    const char* name;
    Bytes resource;
    long result; // also dataOffset
    const char* format;
    long frames;
    long bytes;
    int channels;
};

void PrintTo(const SoundCase& c, std::ostream* out) {
    *out << c.name;
}

class SoundTable : public testing::TestWithParam<SoundCase> {};

TEST_P(SoundTable, Description) {
    const SoundCase& c = GetParam();
    // Starts non-empty, so the size check proves the description is replaced, not appended to.
    Bytes description = {1, 2, 3};
    // The -1 starting values show that each out value is written even when the result is 0.
    long dataOffset = -1;
    long frames = -1;
    long bytes = -1;
    EXPECT_EQ(c.result, ZR_BuildSoundDescription(c.resource.data(), c.resource.size(), description,
                                                 &dataOffset, &frames, &bytes));
    EXPECT_EQ(c.result, dataOffset);
    EXPECT_EQ(c.frames, frames);
    EXPECT_EQ(c.bytes, bytes);
    ASSERT_EQ(36u, description.size());
    // Last byte of the entry's big-endian length word.
    EXPECT_EQ(36, description[3]);
    EXPECT_EQ(1, description[15]) << "data reference index";
    EXPECT_EQ(std::string(c.format, 4),
              std::string(description.begin() + 4, description.begin() + 8));
    // Cases that fail before the channels are known expect 0. The rest, failing ones included,
    // must still carry channels and rate.
    if (c.channels) {
        EXPECT_EQ(c.channels, description[24] << 8 | description[25]);
        EXPECT_EQ(Bytes({0x56, 0xEE, 0x8B, 0xA3}),
                  Bytes(description.begin() + 32, description.end()));
    }
}

const Bytes kEmpty;

INSTANTIATE_TEST_SUITE_P(
    Cases, SoundTable,
    testing::Values(
        SoundCase{"StandardMono", Format1(Standard(1000)), 20 + 22, "raw ", 1000, 1000, 1},
        SoundCase{"StandardFormat2", Format2(Standard(7)), 22 + 22, "raw ", 7, 7, 1},
        SoundCase{"ExtendedStereo16", Format1(Extended(2, 500, 16)), 84, "raw ", 500, 2000, 2},
        SoundCase{"Mac3Mono", Format1(Compressed(1, 10, 3)), 84, "MAC3", 60, 20, 1},
        SoundCase{"Mac3Stereo", Format1(Compressed(2, 10, 3)), 84, "MAC3", 60, 80, 2},
        SoundCase{"Mac6Mono", Format1(Compressed(1, 10, 4)), 84, "MAC6", 60, 60, 1},
        SoundCase{"Mac6Stereo", Format1(Compressed(2, 10, 4)), 84, "MAC6", 60, 240, 2},
        SoundCase{"UnknownCompression", Format1(Compressed(1, 10, 9)), 84, "\0\0\0\0", 0, 0, 1},
        SoundCase{"Mac3FourChannels", Format1(Compressed(4, 10, 3)), 84, "\0\0\0\0", 0, 0, 4},
        SoundCase{"UnknownEncode",
                  [] {
                      Bytes h = Standard(10);
                      // Encoding 7 is none of the three marks, 0, 0xFF or 0xFE.
                      h[20] = 7;
                      return Format1(h);
                  }(),
                  0, "\0\0\0\0", 0, 0, 0},
        SoundCase{"HeaderCutShort",
                  [] {
                      Bytes h = Extended(1, 5, 8);
                      // Cut at 40, the header ends before its sample size at byte 48.
                      h.resize(40);
                      return Format1(h);
                  }(),
                  0, "\0\0\0\0", 0, 0, 0},
        SoundCase{"StandardCutShort", Format1(Bytes(10, 0)), 0, "\0\0\0\0", 0, 0, 0},
        SoundCase{"ExtendedSampleSizeNonsense", Format1(Extended(2, 5, 0xFFFF)), 0, "\0\0\0\0", 0,
                  0, 0},
        SoundCase{"Empty", kEmpty, 0, "\0\0\0\0", 0, 0, 0}),
    [](const testing::TestParamInfo<SoundCase>& info) { return info.param.name; });

TEST(SoundResource, HeaderOffsetNeverReadsPastTheResource) {
    Bytes resource = Format1(Standard(1000));
    EXPECT_EQ(20, ZR_GetSoundHeaderOffset(resource.data(), resource.size()));
    // A standard resource needs 20 + 22 = 42 bytes, so each shorter cut, down to none, must give
    // 0: the header has to fit whole, not just start inside.
    for (size_t cut = 0; cut < 42; ++cut) {
        EXPECT_EQ(0, ZR_GetSoundHeaderOffset(resource.data(), cut)) << cut;
    }
    Bytes pointingOut = resource;
    // An offset near 2^32 whose sum with the 22-byte header passes the end, and exceeds 32 bits.
    PutAt(pointingOut, 16, 0xFFFFFFF0, 4);
    EXPECT_EQ(0, ZR_GetSoundHeaderOffset(pointingOut.data(), pointingOut.size()));
    Bytes manyModifiers = resource;
    // The modifier count at byte 2 claims 65535 modifiers, far more than 42 bytes hold.
    PutAt(manyModifiers, 2, 0xFFFF, 2);
    EXPECT_EQ(0, ZR_GetSoundHeaderOffset(manyModifiers.data(), manyModifiers.size()));
    Bytes manyCommands = resource;
    PutAt(manyCommands, 10, 0xFFFF, 2);
    // The only command loses its flag, so a search for a flagged one would walk on through 65535
    // claimed commands.
    PutAt(manyCommands, 12, 0x0051, 2);
    EXPECT_EQ(0, ZR_GetSoundHeaderOffset(manyCommands.data(), manyCommands.size()));
    EXPECT_EQ(0, ZR_GetSoundHeaderOffset(nullptr, 100));
}

// --- The samples a sound track takes -----------------------------------------------------------

// A resource with its sample bytes after the header, `extra` more or fewer than it claims.
Bytes WithSamples(const Bytes& header, size_t claimed, long extra) {
    Bytes out = Format1(header);
    // `extra` may be negative: OneByteShort leaves 399 of the 400 bytes its header needs.
    out.resize(out.size() + size_t(long(claimed) + extra), 0x5A);
    return out;
}

Bytes ExtendedAt(uint32_t channels, uint32_t frames, uint32_t sampleSize, uint32_t rate) {
    Bytes h = Extended(channels, frames, sampleSize);
    // The rate is 16.16 fixed point: 44100u << 16 must give time scale 44100, and
    // RateBelowOneHertz's 0x8000 has whole part 0.
    PutAt(h, 8, rate, 4);
    return h;
}

struct SamplesCase {
    const char* name;
    Bytes resource;
    bool taken;
    uint32_t timeScale;
    uint32_t frames;
    uint32_t frameBytes;
    size_t dataOffset;
};

void PrintTo(const SamplesCase& c, std::ostream* out) {
    *out << c.name;
}

class SamplesTable : public testing::TestWithParam<SamplesCase> {};

TEST_P(SamplesTable, TakenOnlyWhenTheSamplesLieInside) {
    const SamplesCase& c = GetParam();
    ZR_SoundSamples samples;
    // A marker that lets a refused read be seen to leave the struct untouched.
    samples.frames = 77;
    ASSERT_EQ(c.taken, ZR_ReadSoundSamples(c.resource.data(), c.resource.size(), &samples));
    if (!c.taken) {
        EXPECT_EQ(77u, samples.frames) << "left as it was";
        return;
    }
    EXPECT_EQ(c.timeScale, samples.timeScale);
    EXPECT_EQ(c.frames, samples.frames);
    EXPECT_EQ(c.frameBytes, samples.frameBytes);
    EXPECT_EQ(c.dataOffset, samples.dataOffset);
    // Extended16Stereo: 100 frames × 4 bytes (two 16-bit channels) = 400.
    EXPECT_EQ(size_t(c.frames) * c.frameBytes, samples.bytes);
    ASSERT_EQ(36u, samples.description.size());
    EXPECT_EQ("raw ",
              std::string(samples.description.begin() + 4, samples.description.begin() + 8));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SamplesTable,
    testing::Values(
        SamplesCase{"Extended16Stereo", WithSamples(ExtendedAt(2, 100, 16, 44100u << 16), 400, 0),
                    true, 44100, 100, 4, 84},
        SamplesCase{"MoreBytesThanClaimed", WithSamples(ExtendedAt(1, 10, 16, 8000u << 16), 20, 5),
                    true, 8000, 10, 2, 84},
        SamplesCase{"Standard8Mono", WithSamples(Standard(50), 50, 0), true, 22254, 50, 1, 42},
        SamplesCase{"OneByteShort", WithSamples(ExtendedAt(2, 100, 16, 44100u << 16), 400, -1),
                    false, 0, 0, 0, 0},
        SamplesCase{"FramesFarPastTheEnd",
                    WithSamples(ExtendedAt(2, 0x7FFFFFFF, 16, 44100u << 16), 400, 0), false, 0, 0,
                    0, 0},
        SamplesCase{"StandardLengthPastTheEnd", WithSamples(Standard(0xFFFFFFFF), 50, 0), false, 0,
                    0, 0, 0},
        SamplesCase{"NoFrames", WithSamples(ExtendedAt(1, 0, 16, 8000u << 16), 0, 0), false, 0, 0,
                    0, 0},
        SamplesCase{"NoChannels", WithSamples(ExtendedAt(0, 10, 16, 8000u << 16), 20, 0), false, 0,
                    0, 0, 0},
        SamplesCase{"RateBelowOneHertz", WithSamples(ExtendedAt(1, 10, 16, 0x8000), 20, 0), false,
                    0, 0, 0, 0},
        SamplesCase{"TwentyFourBits", WithSamples(ExtendedAt(1, 10, 24, 8000u << 16), 30, 0), false,
                    0, 0, 0, 0},
        SamplesCase{"Compressed", WithSamples(Compressed(1, 10, 3), 20, 0), false, 0, 0, 0, 0},
        SamplesCase{"HeaderCutShort",
                    [] {
                        Bytes r = Format1(ExtendedAt(1, 10, 16, 8000u << 16));
                        // 14 bytes short of offset 84, where the samples would begin.
                        r.resize(70);
                        return r;
                    }(),
                    false, 0, 0, 0, 0},
        SamplesCase{"Empty", kEmpty, false, 0, 0, 0, 0}),
    [](const testing::TestParamInfo<SamplesCase>& info) { return info.param.name; });

} // namespace
