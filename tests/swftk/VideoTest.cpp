/*
 * Tests the video tags: the stream's flag bits, a frame's data round trip, frame-type detection
 * from a picture header, and the layout of screen video packets. Picture builds a header bit by
 * bit in a CZR_SwfBitBuffer. FrameType wraps bytes into a frame and reads back its type and
 * quantizer.
 */
#include "TagTestSupport.h"

#include "swftk/ZR_SwfVideo.h"

#include <gtest/gtest.h>

using namespace swftk;
using namespace swftest;

namespace {

// An H.263 picture header: start code, version, reference, size, optional dimensions, type.
Bytes Picture(std::uint32_t size, std::uint32_t type, std::uint32_t quantizer) {
    CZR_SwfBitBuffer bits;
    // A 17-bit start code of value 1, then 5 version bits and 8 reference bits, all zero.
    bits.WriteBits(1, 17);
    bits.WriteBits(0, 5);
    bits.WriteBits(0, 8);
    bits.WriteBits(size, 3);
    // Size 0 is followed by one 16-bit field of dimensions and size 1 by two; other sizes carry
    // none, so the quantizer's position depends on the size.
    if (size == 0) {
        bits.WriteBits(0xFFFF, 16);
    } else if (size == 1) {
        bits.WriteBits(0xFFFF, 16);
        bits.WriteBits(0xFFFF, 16);
    }
    bits.WriteBits(type, 2);
    bits.WriteBits(1, 1);
    bits.WriteBits(quantizer, 5);
    // Sixteen zero bits after the quantizer give the reader bytes to spare past the header.
    bits.WriteBits(0, 16);
    return bits.GetData();
}

// The quantizer is reported only when a place for it is given.
int FrameType(const Bytes& data, int* quantizer = nullptr) {
    CZR_SwfVideoFrame frame;
    auto buffer = std::make_unique<CZR_SwfBitBuffer>();
    buffer->AppendBytes(data);
    frame.SetData(std::move(buffer));
    const int type = frame.GetFrameType();
    if (quantizer != nullptr) {
        *quantizer = frame.quantizer;
    }
    return type;
}

} // namespace

// The flags byte 0x07 holds deblocking 3 in the two bits above the smoothing bit. SetDeblocking(1)
// therefore gives 0x02 | 0x01 = 0x03, and clearing smoothing after deblocking is set back to 3
// gives 0x06.
TEST(VideoTags, StreamFlagsAndRoundTrip) {
    const Bytes record = Record(60, {3, 0, 10, 0, 32, 0, 24, 0, 0x07, 2});
    ReadResult read = ReadRecord(record);
    auto& stream = dynamic_cast<CZR_SwfDefineVideoStream&>(*read.tag);
    EXPECT_EQ(stream.GetDeblocking(), 3);
    EXPECT_TRUE(stream.GetSmoothing());
    stream.SetDeblocking(1);
    EXPECT_EQ(stream.videoFlags, 0x03);
    stream.SetDeblocking(3);
    EXPECT_EQ(WriteTag(stream), record);
    stream.SetSmoothing(false);
    EXPECT_EQ(stream.videoFlags, 0x06);
}

// The body is 4 id bytes and 1000 data bytes. The writer records a length of 1004, read
// little-endian from bytes 2 and 3.
TEST(VideoTags, FrameKeepsItsData) {
    const Bytes record = Record(61, Concat({{3, 0, 7, 0}, Bytes(1000, 0xAB)}));
    ReadResult read = ReadRecord(record);
    auto& frame = dynamic_cast<CZR_SwfVideoFrame&>(*read.tag);
    EXPECT_EQ(frame.GetDataSize(), 1000u);
    EXPECT_EQ(frame.streamId, 3);
    EXPECT_EQ(frame.frameNum, 7);
    const Bytes written = WriteTag(frame);
    EXPECT_EQ(written, record);
    EXPECT_EQ(written[2] | written[3] << 8, 1004);

    // An empty frame writes 6 bytes, and with no data its frame type is 0.
    CZR_SwfVideoFrame empty;
    EXPECT_EQ(WriteTag(empty).size(), 6u);
    EXPECT_EQ(empty.GetFrameType(), 0);
}

TEST(VideoTags, FrameTypeFromThePictureHeader) {
    struct Case {
        std::uint32_t size;
        std::uint32_t type;
        int expected;
    };
    // The expected type is the picture type plus one, except type 3, which maps to 0. Quantizer 17
    // must be found after every size's dimension fields.
    const Case kCases[] = {{0, 0, 1}, {1, 1, 2}, {2, 2, 3}, {6, 3, 0}, {1, 0, 1}, {0, 1, 2}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " type " << c.type);
        int quantizer = 0;
        EXPECT_EQ(FrameType(Picture(c.size, c.type, 17), &quantizer), c.expected);
        EXPECT_EQ(quantizer, 17);
    }
    // A frame too short for its header reads zeros: a key frame.
    EXPECT_EQ(FrameType({0, 0}), 1);
}

// 32-pixel blocks over a 64 by 64 image give 2 by 2 = 4 blocks, each given 2 bytes of data.
TEST(VideoTags, ScreenVideoPacket) {
    CZR_SwfScreenVideoPacket packet(32, 32, 64, 64);
    for (int i = 0; i < 4; ++i) {
        packet.AddBlock({std::uint8_t(i), 9});
    }
    CZR_SwfBitBuffer key;
    packet.Write(key);
    // The first block's size of 2 is written big-endian as 0x00 0x02 right after the 5-byte
    // header.
    EXPECT_EQ(Bytes(key.GetData().begin(), key.GetData().begin() + 7),
              (Bytes{0x13, 0x10, 0x40, 0x10, 0x40, 0x00, 0x02}));
    // Once a block is empty, the packet is written with the first byte 0x23 instead of 0x13. The
    // empty block writes only a size of 0 at bytes 13 and 14, after the header and two blocks of 2
    // + 2 bytes.
    packet.blocks[2].clear();
    CZR_SwfBitBuffer inter;
    packet.Write(inter);
    const Bytes& bytes = inter.GetData();
    EXPECT_EQ(bytes[0], 0x23);
    EXPECT_EQ(Bytes(bytes.begin() + 13, bytes.begin() + 15), (Bytes{0, 0}));
    EXPECT_EQ(bytes.size(), 5u + 4 * 2 + 3 * 2);

    // A block of 0x10000 bytes makes Write return 0 and leave the buffer empty.
    packet.blocks[0].assign(0x10000, 1);
    CZR_SwfBitBuffer tooBig;
    EXPECT_EQ(packet.Write(tooBig), 0);
    EXPECT_EQ(tooBig.GetByteCount(), 0u);
}
