/*
 * Tests the sound side of the library. It decodes MP3 frame headers against the MPEG tables,
 * checks the packed sound-format byte and its setters, and reads sound tags from hand-built
 * records, checking them field by field and writing them back byte for byte. Each table pairs an
 * input with its expected fields, and SCOPED_TRACE names the failing case. Further tests build
 * written forms from scratch and feed in a record whose envelope count claims more points than it
 * holds.
 */
#include "TagTestSupport.h"

#include "swftk/ZR_SwfSound.h"

#include <gtest/gtest.h>

#include <functional>

using namespace swftk;
using namespace swftest;

namespace {

// Builds a frame holding only the given header word, which the tests then decode.
CZR_SwfMp3Frame Frame(std::uint32_t header) {
    CZR_SwfMp3Frame frame;
    frame.header = header;
    return frame;
}

} // namespace

TEST(Mp3Frame, HeaderFieldsAgainstTheTables) {
    struct Case {
        std::uint32_t header;
        int bitRate;
        int sampleRate;
        int samples;
        int dataSize;
        bool valid;
    };
    // The expected data sizes agree with the MPEG frame length less the four header bytes. For
    // MPEG-1 at 128 kbit/s and 44.1 kHz, 144 × 128000 / 44100 rounds down to 417, leaving 413, and
    // the padding bit adds one for 414. MPEG-2 and 2.5 use 72 in place of 144, so 64 kbit/s at
    // 22.05 kHz gives 208, then 204.
    const Case kCases[] = {
        // MPEG-1 Layer III 128 kbit/s 44.1 kHz, without and with padding.
        {0xFFFB9064, 128000, 44100, 1152, 413, true},
        {0xFFFB9264, 128000, 44100, 1152, 414, true},
        // MPEG-1 at 48 and 32 kHz, the lowest and highest bit rates.
        {0xFFFB1400, 32000, 48000, 1152, 92, true},
        {0xFFFBE800, 320000, 32000, 1152, 1436, true},
        // MPEG-2 (22.05, 24, 16 kHz) and MPEG-2.5 (11.025, 12, 8 kHz) use the lower table.
        {0xFFF38000, 64000, 22050, 576, 204, true},
        {0xFFF31400, 8000, 24000, 576, 20, true},
        {0xFFF3E800, 160000, 16000, 576, 716, true},
        {0xFFE38000, 64000, 11025, 576, 413, true},
        {0xFFE31A00, 8000, 8000, 576, 69, true},
        {0xFFE3E400, 160000, 12000, 576, 956, true},
        // Reserved version, free and bad bit rates, reserved sample rate, reserved layer.
        {0xFFEB9000, 0, 0, 576, 0, false},
        {0xFFFB0000, 0, 44100, 1152, 0, false},
        {0xFFFBF000, 0, 44100, 1152, 0, false},
        {0xFFFB9C00, 128000, 0, 1152, 0, false},
        {0xFFF99000, 128000, 44100, 1152, 413, false},
        // MPEG-2 8 kbit/s at 24 kHz: a data size of 20 is above 3; at 48 kHz MPEG-1 32 kbit/s
        // the smallest frames stay valid.
        {0xFFF21400, 8000, 24000, 576, 20, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.header);
        const CZR_SwfMp3Frame frame = Frame(c.header);
        EXPECT_EQ(frame.GetBitRate(), c.bitRate);
        EXPECT_EQ(frame.GetSampleRate(), c.sampleRate);
        EXPECT_EQ(frame.GetSamplesPerFrame(), c.samples);
        // The data size is only checked for valid headers; for invalid ones only the decoded
        // fields and the validity flag are held to the table.
        if (c.valid) {
            EXPECT_EQ(frame.GetFrameDataSize(), c.dataSize);
        }
        EXPECT_EQ(frame.IsValidHeader(), c.valid);
    }
}

TEST(Mp3Frame, BitFieldAccessors) {
    const CZR_SwfMp3Frame frame = Frame(0xFFFB92E7);
    EXPECT_EQ(frame.GetVersionId(), 3);
    EXPECT_EQ(frame.GetLayer(), 1);
    EXPECT_TRUE(frame.GetProtection());
    EXPECT_EQ(frame.GetBitRateIndex(), 9);
    EXPECT_EQ(frame.GetSampleRateIndex(), 0);
    EXPECT_TRUE(frame.GetPadding());
    EXPECT_EQ(frame.GetChannelMode(), 3);
    EXPECT_EQ(frame.GetModeExtension(), 2);
    EXPECT_FALSE(frame.GetCopyright());
    EXPECT_TRUE(frame.GetOriginal());
    EXPECT_EQ(frame.GetEmphasis(), 3);
}

TEST(SoundFormat, EachSetterReplacesOnlyItsBits) {
    // 0x2A is binary 0010 1010: the format is the top four bits (2), the rate the next two (2),
    // then the 16-bit flag (1) and the stereo flag (0). WithRate(0x2A, 3) sets the rate bits to
    // 11, giving 0x2E, and leaves the other bits as they were.
    EXPECT_EQ(soundformat::WithRate(0x2A, 3), 0x2E);
    EXPECT_EQ(soundformat::WithRate(0x2A, 1), 0x26);
    EXPECT_EQ(soundformat::Format(soundformat::WithRate(0x2A, 1)), 2);
    EXPECT_EQ(soundformat::WithFormat(0x2A, 6), 0x6A);
    EXPECT_EQ(soundformat::With16Bit(0x2A, false), 0x28);
    EXPECT_EQ(soundformat::WithStereo(0x2A, true), 0x2B);
    EXPECT_TRUE(soundformat::Is16Bit(0x2A));
    EXPECT_FALSE(soundformat::IsStereo(0x2A));
    EXPECT_EQ(soundformat::Rate(0x2E), 3);
}

TEST(SoundTags, ReadToFieldsAndWriteBack) {
    // One envelope point: a four-byte position of 16, then a left level of 0x7FFF and a right
    // level of 0x8000, each a little-endian 16-bit value.
    const Bytes point = {0x10, 0, 0, 0, 0xFF, 0x7F, 0, 0x80};
    struct Case {
        const char* name;
        Bytes record;
        std::function<void(CZR_SwfTag&)> check;
    };
    const Case kCases[] = {
        {"DefineSound", Record(14, {3, 0, 0x2A, 0x10, 0, 0, 0, 9, 8, 7}),
         [](CZR_SwfTag& tag) {
             auto& sound = dynamic_cast<CZR_SwfDefineSound&>(tag);
             EXPECT_EQ(sound.characterId, 3);
             EXPECT_EQ(sound.format, 0x2A);
             EXPECT_EQ(sound.sampleCount, 16u);
             EXPECT_EQ(sound.data, (Bytes{9, 8, 7}));
         }},
        {"StartSound with in, out and loops",
         Record(15, {5, 0, 0x07, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0}),
         [](CZR_SwfTag& tag) {
             // Flags 0x07 bring a four-byte in point, a four-byte out point and a two-byte loop
             // count, in that order after the sound id.
             auto& start = dynamic_cast<CZR_SwfStartSound&>(tag);
             EXPECT_EQ(start.soundId, 5);
             EXPECT_EQ(start.info.inPoint, 1u);
             EXPECT_EQ(start.info.outPoint, 2u);
             EXPECT_EQ(start.info.loopCount, 3);
         }},
        {"StartSound with an envelope", Record(15, Concat({{5, 0, 0x0C, 3, 0, 2}, point, point})),
         [](CZR_SwfTag& tag) {
             auto& start = dynamic_cast<CZR_SwfStartSound&>(tag);
             // Flags 0x0C bring a loop count of 3 and an envelope count of 2, followed by the two
             // eight-byte points.
             EXPECT_EQ(start.info.envelopeCount, 2);
             ASSERT_EQ(start.info.envelope.size(), 2u);
             EXPECT_EQ(start.info.envelope[1]->leftLevel, 0x7FFF);
             EXPECT_FALSE(start.info.RemoveEnvelopePoint(5));
         }},
        {"SoundStreamHead", Record(18, {0x0A, 0x2A, 0x40, 0x02}),
         [](CZR_SwfTag& tag) {
             auto& head = dynamic_cast<CZR_SwfSoundStreamHead&>(tag);
             EXPECT_EQ(head.sampleCount, 0x240);
             EXPECT_FALSE(head.hasLatency);
         }},
        {"MP3 SoundStreamHead2 keeps its latency", Record(45, {0x0A, 0x2A, 0x40, 0x02, 0xFE, 0xFF}),
         [](CZR_SwfTag& tag) {
             // The same four leading bytes as the SoundStreamHead case; here the two extra bytes
             // are kept as a signed latency seek, with 0xFFFE giving -2.
             auto& head = dynamic_cast<CZR_SwfSoundStreamHead2&>(tag);
             EXPECT_TRUE(head.hasLatency);
             EXPECT_EQ(head.latencySeek, -2);
         }},
        {"SoundStreamBlock", Record(19, {0x40, 0x02, 0, 0, 0xFF, 0xFB}),
         [](CZR_SwfTag& tag) {
             auto& block = dynamic_cast<CZR_SwfSoundStreamBlock&>(tag);
             CZR_SwfSoundStreamHead mp3(0, 0x22, 0);
             CZR_SwfSoundStreamHead adpcm(0, 0x12, 0);
             // With the MP3 head, the block's first two bytes give its sample count, 0x240, and
             // its sound data starts after the four-byte prefix; a null head gives a count of 0.
             EXPECT_EQ(block.GetSampleCount(&mp3), 0x240u);
             EXPECT_EQ(block.GetSampleCount(&adpcm), 1000u);
             EXPECT_EQ(block.GetSampleCount(nullptr), 0u);
             Bytes out;
             block.GetSoundData(out, &mp3);
             EXPECT_EQ(out, (Bytes{0xFF, 0xFB}));
             block.GetSoundData(out, &adpcm);
             EXPECT_EQ(out.size(), 8u);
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

TEST(SoundTags, WrittenForms) {
    CZR_SwfDefineSound sound(1, 0x2A, 0);
    const Bytes thousand(1000, 0x55);
    sound.SetData(thousand.data(), thousand.size(), false);
    const Bytes written = WriteTag(sound);
    // 1000 data bytes plus the two-byte id, the format byte and the four-byte sample count make a
    // 1007-byte body. That is too long for the short form, so the record uses six header bytes,
    // with 0x3F in the low length bits and the real length in the 32-bit field that follows.
    ASSERT_EQ(written.size(), 6u + 1007u);
    EXPECT_EQ(written[0] & 0x3F, 0x3F);
    EXPECT_EQ(written[2] | written[3] << 8, 1007);
    // A length of 0 leaves the data as it was, and the append flag adds 5 bytes to the existing
    // 1000.
    sound.SetData(thousand.data(), 0, false);
    EXPECT_EQ(sound.data.size(), 1000u);
    sound.SetData(thousand.data(), 5, true);
    EXPECT_EQ(sound.data.size(), 1005u);

    CZR_SwfDefineSound loaded;
    ASSERT_TRUE(loaded.LoadFromTagBytes(written));
    EXPECT_EQ(loaded.data, thousand);
    // A record cut short by one byte is refused, and so is a record with another tag code.
    EXPECT_FALSE(loaded.LoadFromTagBytes(Bytes(written.begin(), written.end() - 1)));
    EXPECT_FALSE(loaded.LoadFromTagBytes(Record(15, {1, 0, 0})));

    CZR_SwfSoundStreamHead head(0xFF, 0x22, 0);
    // The header word 0x0484 holds code 18 and length 4. The first body byte is 0x0F, so only the
    // low four bits of the 0xFF passed in are written.
    EXPECT_EQ(WriteTag(head), (Bytes{0x84, 0x04, 0x0F, 0x22, 0, 0}));

    CZR_SwfStartSound start(7);
    start.info.flags = 0x0C;
    start.info.loopCount = 3;
    start.info.AddEnvelopePoint().position = 1;
    start.info.AddEnvelopePoint();
    EXPECT_EQ(BodyOf(WriteTag(start)),
              Concat({{7, 0, 0x0C, 3, 0, 2}, {1, 0, 0, 0, 0, 0, 0, 0}, Bytes(8, 0)}));
}

TEST(SoundTags, CountsBeyondTheRecordAreRefused) {
    // An envelope of 200 points in a record of one point's bytes: one point, damaged.
    ReadResult read = ReadRecord(Record(15, {1, 0, 0x08, 200, 1, 2, 3, 4, 5, 6, 7, 8}));
    auto& start = dynamic_cast<CZR_SwfStartSound&>(*read.tag);
    EXPECT_EQ(start.info.envelope.size(), 1u);
    // The one point that fits is kept rather than the whole envelope being dropped, and the
    // shortfall is reported as damage.
    EXPECT_TRUE(read.reader->Damaged());
}
