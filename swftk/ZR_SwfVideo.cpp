/*
 * Reads and writes the video tags of a movie and encodes Screen Video frames. A video stream
 * definition has a fixed ten-byte body. A video frame keeps everything after its two ids as an
 * opaque buffer, which Write appends back after a header sized by GetDataSize. GetFrameType looks
 * into that buffer with a local most-significant-bit-first reader and records the quantizer as it
 * goes. A Screen Video packet is encoded only when every block length fits its 16-bit field.
 */
#include "swftk/ZR_SwfVideo.h"

#include "swftk/ZR_SwfReader.h"
#include "swftk/ZR_SwfTagFactory.h"

#include <algorithm>

namespace swftk {

namespace {

// Most significant bit first over a byte range; past the end it gives zeros.
class BitReader {
public:
    BitReader(const std::uint8_t* bytes, std::size_t size) : bytes(bytes), size(size) {}

    std::uint32_t Read(int count) {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i) {
            const std::size_t byte = bit / 8;
            const int shift = 7 - static_cast<int>(bit % 8);
            // Bit n sits in byte n/8 at shift 7 - n%8, so bit 10 is byte 1, shift 5; a byte at or
            // past size reads as 0, so a short frame gives zero fields instead of reading out of
            // range.
            const std::uint32_t b = byte < size ? (bytes[byte] >> shift) & 1 : 0;
            value = value << 1 | b;
            ++bit;
        }
        return value;
    }

private:
    const std::uint8_t* bytes;
    std::size_t size;
    std::size_t bit = 0;
};

// GetFrameType reads at most 73 bits (17+5+8+3+32+2+1+5), so this cap never cuts a header short.
constexpr std::size_t kPictureHeaderBytes = 80;
// Largest block length the 16-bit size field of a Screen Video block can carry.
constexpr std::size_t kMaxBlockSize = 0xFFFF;

} // namespace

std::int64_t CZR_SwfDefineVideoStream::Read(CZR_SwfReader& reader) {
    const std::uint64_t start = reader.position;
    characterId = reader.ReadUI16();
    numFrames = reader.ReadUI16();
    width = reader.ReadUI16();
    height = reader.ReadUI16();
    videoFlags = reader.ReadUI8();
    codecId = reader.ReadUI8();
    return static_cast<std::int64_t>(reader.position - start);
}

std::int64_t CZR_SwfDefineVideoStream::Write(CZR_SwfBitBuffer& buffer) {
    const std::size_t before = buffer.GetByteCount();
    // The body is ten bytes: four 16-bit fields and two single bytes.
    WriteRecordHeader(buffer, 10, false);
    buffer.WriteUI16(characterId);
    buffer.WriteUI16(static_cast<std::uint16_t>(numFrames));
    buffer.WriteUI16(width);
    buffer.WriteUI16(height);
    buffer.WriteUI8(videoFlags);
    buffer.WriteUI8(codecId);
    return static_cast<std::int64_t>(buffer.GetByteCount() - before);
}

void CZR_SwfDefineVideoStream::ShiftCharacterIds(int idOffset, int, int) {
    // The cast wraps ids modulo 65536, so 65535 shifted by 1 becomes 0; the depth and frame
    // offsets do not apply here.
    characterId = static_cast<std::uint16_t>(characterId + idOffset);
}

std::int64_t CZR_SwfVideoFrame::Read(CZR_SwfReader& reader) {
    const std::uint64_t start = reader.position;
    const std::uint64_t end = BodyEnd(reader);
    streamId = reader.ReadUI16();
    frameNum = reader.ReadUI16();
    data = std::make_unique<CZR_SwfBitBuffer>(4);
    std::vector<std::uint8_t> bytes;
    // Everything from just after the two ids up to the body's end becomes the frame data.
    reader.ReadBytes(bytes, BytesLeft(reader, end));
    data->AppendBytes(bytes);
    return static_cast<std::int64_t>(reader.position - start);
}

std::int64_t CZR_SwfVideoFrame::Write(CZR_SwfBitBuffer& buffer) {
    const std::size_t before = buffer.GetByteCount();
    // GetDataSize aligns the data first, so a partly written last byte counts as a whole one.
    const std::size_t size = GetDataSize();
    buffer.Reserve(buffer.GetSize() + size + 10);
    // The length counts the data plus the two 16-bit ids: 1000 data bytes give 1004.
    WriteRecordHeader(buffer, static_cast<std::uint32_t>(size + 4), false);
    buffer.WriteUI16(streamId);
    buffer.WriteUI16(frameNum);
    if (data) {
        buffer.AppendBuffer(*data);
    }
    buffer.Align();
    return static_cast<std::int64_t>(buffer.GetByteCount() - before);
}

void CZR_SwfVideoFrame::ShiftCharacterIds(int idOffset, int, int) {
    streamId = static_cast<std::uint16_t>(streamId + idOffset);
}

std::size_t CZR_SwfVideoFrame::GetDataSize() {
    if (!data) {
        return 0;
    }
    data->Align();
    return data->GetByteCount();
}

int CZR_SwfVideoFrame::GetFrameType() {
    if (!data) {
        return 0;
    }
    const std::vector<std::uint8_t>& bytes = data->GetData();
    // At most kPictureHeaderBytes are looked at; fewer bytes leave the later fields zero.
    BitReader bits(bytes.data(), std::min(bytes.size(), kPictureHeaderBytes));
    // Skips the fixed-width fields that come before the 3-bit size code.
    bits.Read(17);
    bits.Read(5);
    bits.Read(8);
    const std::uint32_t pictureSize = bits.Read(3);
    // The size code decides how many explicit size bits follow: code 0 adds 16, code 1 adds 32,
    // other codes add none; with code 0 the picture type starts at bit 49.
    if (pictureSize == 0) {
        bits.Read(16);
    } else if (pictureSize == 1) {
        bits.Read(32);
    }
    const std::uint32_t pictureType = bits.Read(2);
    bits.Read(1);
    // The quantizer is stored as a side effect, so it is valid only after this call.
    quantizer = static_cast<int>(bits.Read(5));
    static constexpr int kTypes[4] = {1, 2, 3, 0};
    return kTypes[pictureType];
}

bool CZR_SwfScreenVideoPacket::IsKeyFrame() const {
    // An empty block marks an unchanged area, which makes the packet an inter frame; with no
    // blocks at all, all_of is true and the packet counts as a key frame.
    return std::all_of(blocks.begin(), blocks.end(), [](const auto& b) { return !b.empty(); });
}

std::int64_t CZR_SwfScreenVideoPacket::Write(CZR_SwfBitBuffer& buffer) const {
    // A block whose size the 16-bit field cannot hold would corrupt the frame: nothing is written.
    for (const auto& block : blocks) {
        if (block.size() > kMaxBlockSize) {
            return 0;
        }
    }
    const std::size_t before = buffer.GetByteCount();
    buffer.WriteUI8(IsKeyFrame() ? 0x13 : 0x23);
    // Block sizes are written in 16-pixel units less one, so a 32-pixel block writes 1 into 4
    // bits; the image sizes take 12 bits each.
    buffer.WriteBits(static_cast<std::uint32_t>(blockWidth / 16 - 1), 4);
    buffer.WriteBits(static_cast<std::uint32_t>(imageWidth), 12);
    buffer.WriteBits(static_cast<std::uint32_t>(blockHeight / 16 - 1), 4);
    buffer.WriteBits(static_cast<std::uint32_t>(imageHeight), 12);
    for (const auto& block : blocks) {
        // Each block is its 16-bit length followed by its bytes; an empty block writes only a zero
        // length.
        buffer.WriteBits(static_cast<std::uint32_t>(block.size()), 16);
        buffer.AppendBytes(block);
    }
    return static_cast<std::int64_t>(buffer.GetByteCount() - before);
}

void CopyBytes(std::vector<std::uint8_t>& out, const std::uint8_t* bytes, std::size_t count) {
    // Clearing first means a null source leaves out empty whatever count is, though room for count
    // bytes is still reserved.
    out.clear();
    out.reserve(count);
    if (bytes != nullptr) {
        out.insert(out.end(), bytes, bytes + count);
    }
}

} // namespace swftk
