/*
 * Reads movie data from the open file stream or, when no file is open, through the base reader's
 * in-memory path; each override checks Streaming first. Stream reads seek to the current position
 * before each access, and the multi-byte reads advance position only on success, so reading past
 * fileSize yields zero, false or an empty result. Bit reads take bytes at position while
 * bitPosition walks through them.
 */
#include "swftk/ZR_SwfFileReader.h"

#include "swftk/ZR_SwfHeader.h"

#include <algorithm>

namespace swftk {

namespace {

// Subtracts as unsigned so overflow wraps: 2147483647 minus -1 gives -2147483648.
std::int32_t Difference(std::int32_t high, std::int32_t low) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(high) -
                                     static_cast<std::uint32_t>(low));
}

} // namespace

void CZR_SwfFileReader::GetFrameSize(std::int32_t& width, std::int32_t& height) const {
    width = Difference(frameXMax, frameXMin);
    height = Difference(frameYMax, frameYMin);
}

void CZR_SwfFileReader::GetFrameOrigin(std::int32_t& x, std::int32_t& y) const {
    x = frameXMin;
    y = frameYMin;
}

// Reads one byte at offset without moving position; false past fileSize or at end of stream.
bool CZR_SwfFileReader::StreamByte(std::uint64_t offset, std::uint8_t& byte) {
    if (offset >= static_cast<std::uint64_t>(fileSize)) {
        return false;
    }
    // Clearing the eof and fail bits left by an earlier read lets the seek work.
    stream.clear();
    stream.seekg(static_cast<std::streamoff>(offset));
    const int value = stream.get();
    if (value == std::char_traits<char>::eof()) {
        return false;
    }
    byte = static_cast<std::uint8_t>(value);
    return true;
}

bool CZR_SwfFileReader::StreamRead(std::uint8_t* into, std::uint64_t count) {
    const auto size = static_cast<std::uint64_t>(fileSize);
    // Written as size - position < count so position + count cannot overflow.
    if (position > size || size - position < count) {
        return false;
    }
    stream.clear();
    stream.seekg(static_cast<std::streamoff>(position));
    stream.read(reinterpret_cast<char*>(into), static_cast<std::streamsize>(count));
    if (static_cast<std::uint64_t>(stream.gcount()) != count) {
        return false;
    }
    position += count;
    return true;
}

void CZR_SwfFileReader::Seek(std::uint64_t offset) {
    CZR_SwfReader::Seek(offset);
}

void CZR_SwfFileReader::SeekRelative(std::int64_t offset) {
    if (!Streaming()) {
        CZR_SwfReader::SeekRelative(offset);
        return;
    }
    // A backward seek before byte 0 moves to the file's end, or stays where it is if already
    // beyond it, rather than wrapping.
    if (offset < 0 && std::uint64_t(0) - static_cast<std::uint64_t>(offset) > position) {
        Seek(std::max(static_cast<std::uint64_t>(fileSize), position));
        return;
    }
    Seek(position + static_cast<std::uint64_t>(offset));
}

void CZR_SwfFileReader::AlignByte() {
    CZR_SwfReader::AlignByte();
}

std::int32_t CZR_SwfFileReader::ReadBits(int count, bool signedField) {
    if (!Streaming()) {
        return CZR_SwfReader::ReadBits(count, signedField);
    }
    // Only the low 16 bits of count are used.
    const int total = count & 0xFFFF;
    std::uint32_t value = 0;
    for (int left = total; left > 0;) {
        if (bitPosition > 7) {
            AlignByte();
        }
        std::uint8_t byte = 0;
        // Past the end of the file the byte reads as zero.
        StreamByte(position, byte);
        const int room = 8 - bitPosition;
        const int take = left < room ? left : room;
        // Takes bits from the top of what is left: bitPosition 3 and 10 bits left take 5 bits, the
        // byte masked with 0x1F.
        value = (value << take) |
                ((static_cast<std::uint32_t>(byte) >> (room - take)) & ((1u << take) - 1u));
        bitPosition = static_cast<std::uint8_t>(bitPosition + take);
        left -= take;
    }
    // Sign-extends from the field's top bit: a 5-bit field 10000 becomes -16.
    if (signedField && total > 0 && total < 32 && ((value >> (total - 1)) & 1u) != 0) {
        value |= ~0u << total;
    }
    return static_cast<std::int32_t>(value);
}

std::uint8_t CZR_SwfFileReader::ReadUI8() {
    if (!Streaming()) {
        return CZR_SwfReader::ReadUI8();
    }
    AlignByte();
    std::uint8_t byte = 0;
    if (!StreamByte(position, byte)) {
        return 0;
    }
    ++position;
    return byte;
}

std::uint16_t CZR_SwfFileReader::ReadUI16() {
    if (!Streaming()) {
        return CZR_SwfReader::ReadUI16();
    }
    AlignByte();
    std::uint8_t bytes[2];
    if (!StreamRead(bytes, 2)) {
        return 0;
    }
    // Little-endian.
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

std::uint32_t CZR_SwfFileReader::ReadUI32() {
    if (!Streaming()) {
        return CZR_SwfReader::ReadUI32();
    }
    AlignByte();
    std::uint8_t b[4];
    if (!StreamRead(b, 4)) {
        return 0;
    }
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
           std::uint32_t(b[3]) << 24;
}

void CZR_SwfFileReader::ReadString(std::string& out, std::uint32_t fixedLength, bool checkPaths) {
    if (!Streaming()) {
        CZR_SwfReader::ReadString(out, fixedLength, checkPaths);
        return;
    }
    out.clear();
    AlignByte();
    std::uint8_t byte = 0;
    if (fixedLength != 0) {
        for (std::uint32_t i = 0; i < fixedLength && StreamByte(position, byte); ++i) {
            out.push_back(static_cast<char>(byte));
            ++position;
        }
    } else {
        // Reads to a zero byte, consuming it without keeping it.
        while (StreamByte(position, byte)) {
            ++position;
            if (byte == 0) {
                break;
            }
            // Unterminated at the end of the file: the last byte is consumed, not kept.
            if (position >= static_cast<std::uint64_t>(fileSize)) {
                break;
            }
            out.push_back(static_cast<char>(byte));
        }
    }
    FinishString(out, checkPaths);
}

std::uint64_t CZR_SwfFileReader::ReadBytes(std::vector<std::uint8_t>& out, std::uint64_t count) {
    if (!Streaming()) {
        return CZR_SwfReader::ReadBytes(out, count);
    }
    AlignByte();
    const auto size = static_cast<std::uint64_t>(fileSize);
    // Clips count to the bytes left in the file; a failed read restores out to its old size and
    // returns 0.
    const std::uint64_t take = position < size ? std::min(count, size - position) : 0;
    const std::size_t start = out.size();
    out.resize(start + take);
    if (take != 0 && !StreamRead(out.data() + start, take)) {
        out.resize(start);
        return 0;
    }
    return take;
}

} // namespace swftk
