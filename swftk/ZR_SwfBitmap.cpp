/*
 * Reads and writes the bitmap tags: the JPEG tags keep their image bytes raw, and the lossless
 * tags parse only their header fields. Each Read finds the body's end with BodyEnd and passes
 * every byte count through ReadBody. A count larger than the record then takes only what the
 * record holds and sets reader.damageNoted. Each Read returns the bytes it consumed. Each Write
 * builds the body in a scratch bit buffer, and WriteWithHeader puts the record header, carrying
 * the body's length, in front of it.
 */
#include "swftk/ZR_SwfBitmap.h"

#include "swftk/ZR_SwfBitBuffer.h"
#include "swftk/ZR_SwfReader.h"
#include "swftk/ZR_SwfTagFactory.h"

namespace swftk {

namespace {

// Returns the bytes appended to buffer, header included; forceLong is handed on to
// WriteRecordHeader.
std::int64_t WriteWithHeader(const CZR_SwfTag& tag, CZR_SwfBitBuffer& buffer,
                             CZR_SwfBitBuffer& body, bool forceLong) {
    const std::size_t before = buffer.GetByteCount();
    // Aligning first makes GetByteCount count a partly filled last byte, so the declared length
    // matches the bytes appended.
    body.Align();
    // Six bytes is the long record header, the largest header this call can write.
    buffer.Reserve(buffer.GetSize() + 6 + body.GetSize());
    tag.WriteRecordHeader(buffer, static_cast<std::uint32_t>(body.GetByteCount()), forceLong);
    buffer.AppendBuffer(body);
    return static_cast<std::int64_t>(buffer.GetByteCount() - before);
}

// The body is the 16-bit character id followed by the raw bytes, written under the short-header
// choice.
std::int64_t WriteIdAndData(const CZR_SwfTag& tag, CZR_SwfBitBuffer& buffer, std::uint16_t id,
                            const std::vector<std::uint8_t>& data) {
    CZR_SwfBitBuffer body(buffer.version);
    body.Reserve(2 + data.size());
    body.WriteUI16(id);
    body.AppendBytes(data);
    return WriteWithHeader(tag, buffer, body, false);
}

// Reads `count` bytes of the body; a count beyond the body takes what it holds and marks the
// reader damaged.
void ReadBody(CZR_SwfReader& reader, std::uint64_t end, std::uint64_t count,
              std::vector<std::uint8_t>& out) {
    const std::uint64_t left = BytesLeft(reader, end);
    if (count > left) {
        reader.damageNoted = true;
        count = left;
    }
    reader.ReadBytes(out, count);
}

// Bytes up to and including the markers-th end-of-image marker (0xFF 0xD9), never past end.
std::uint64_t ScanForMarkers(const CZR_SwfReader& reader, std::uint64_t end, int markers) {
    // Scans from the reader's position without moving it. With markers 2 and a body holding two
    // streams, each ending in 0xFF 0xD9, the count ends just after the second marker.
    std::uint64_t at = reader.position;
    while (at + 1 < end) {
        if (reader.Bytes()[at] != 0xFF) {
            ++at;
            continue;
        }
        const bool eoi = reader.Bytes()[at + 1] == 0xD9;
        // A 0xFF byte and the byte after it are stepped over together, whether or not they form
        // the marker.
        at += 2;
        if (eoi && --markers == 0) {
            return at - reader.position;
        }
    }
    // Too few markers before end: the whole rest of the body.
    return BytesLeft(reader, end);
}

// The JPEG bytes after the id: the declared body, or up to `markers` end-of-image markers.
void ReadJpeg(CZR_SwfReader& reader, std::uint64_t end, std::uint32_t declaredLength, int markers,
              std::vector<std::uint8_t>& out) {
    out.clear();
    // The declared length counts the whole body, including the 2-byte id already read. A length of
    // 100 gives 98 JPEG bytes, 1 gives none, and 0 means no known length, so the markers are
    // scanned for.
    const std::uint64_t count = declaredLength != 0 ? (declaredLength >= 2 ? declaredLength - 2 : 0)
                                                    : ScanForMarkers(reader, end, markers);
    ReadBody(reader, end, count, out);
}

// The cast wraps modulo 65536: id 65535 with offset 1 gives 0, and id 3 with offset -5 gives
// 65534.
std::uint16_t Shifted(std::uint16_t id, int offset) {
    return static_cast<std::uint16_t>(id + offset);
}

} // namespace

std::int64_t CZR_SwfDefineBits::Read(CZR_SwfReader& reader) {
    const std::uint64_t start = reader.position;
    const std::uint64_t end = BodyEnd(reader);
    characterId = reader.ReadUI16();
    // One marker: a DefineBits stream ends at its first end-of-image marker.
    ReadJpeg(reader, end, declaredLength, 1, data);
    return static_cast<std::int64_t>(reader.position - start);
}

std::int64_t CZR_SwfDefineBits::Write(CZR_SwfBitBuffer& buffer) {
    return WriteIdAndData(*this, buffer, characterId, data);
}

// True only when the body holds at least the id and its size equals the length the tag was built
// with.
bool CZR_SwfDefineBits::WritesBackUnread(std::span<const std::uint8_t> body) const {
    return body.size() >= 2 && body.size() == declaredLength;
}

void CZR_SwfDefineBits::ShiftCharacterIds(int idOffset, int, int) {
    characterId = Shifted(characterId, idOffset);
}

// declaredLength is not copied, so it stays what this tag was constructed with.
void CZR_SwfDefineBits::Assign(const CZR_SwfDefineBits& other) {
    characterId = other.characterId;
    data = other.data;
}

void CZR_SwfDefineBits::SetData(std::uint16_t id, const std::vector<std::uint8_t>& bytes) {
    characterId = id;
    data = bytes;
}

std::int64_t CZR_SwfJpegTables::Read(CZR_SwfReader& reader) {
    const std::uint64_t start = reader.position;
    data.clear();
    // A declared length of 0 reads nothing; a length past the body is clamped and noted.
    ReadBody(reader, BodyEnd(reader), declaredLength, data);
    return static_cast<std::int64_t>(reader.position - start);
}

// No minimum size here: a tag built with length 0 accepts an empty body.
bool CZR_SwfJpegTables::WritesBackUnread(std::span<const std::uint8_t> body) const {
    return body.size() == declaredLength;
}

std::int64_t CZR_SwfJpegTables::Write(CZR_SwfBitBuffer& buffer) {
    CZR_SwfBitBuffer body(buffer.version);
    body.AppendBytes(data);
    return WriteWithHeader(*this, buffer, body, false);
}

std::int64_t CZR_SwfDefineBitsJpeg2::Read(CZR_SwfReader& reader) {
    const std::uint64_t start = reader.position;
    const std::uint64_t end = BodyEnd(reader);
    characterId = reader.ReadUI16();
    // Two markers: the tables stream and the image stream.
    ReadJpeg(reader, end, declaredLength, 2, data);
    return static_cast<std::int64_t>(reader.position - start);
}

std::int64_t CZR_SwfDefineBitsJpeg2::Write(CZR_SwfBitBuffer& buffer) {
    return WriteIdAndData(*this, buffer, characterId, data);
}

bool CZR_SwfDefineBitsJpeg2::WritesBackUnread(std::span<const std::uint8_t> body) const {
    return body.size() >= 2 && body.size() == declaredLength;
}

void CZR_SwfDefineBitsJpeg2::ShiftCharacterIds(int idOffset, int, int) {
    characterId = Shifted(characterId, idOffset);
}

void CZR_SwfDefineBitsJpeg2::SetData(std::uint16_t id, const std::vector<std::uint8_t>& bytes) {
    characterId = id;
    data = bytes;
}

std::int64_t CZR_SwfDefineBitsJpeg3::Read(CZR_SwfReader& reader) {
    const std::uint64_t start = reader.position;
    const std::uint64_t end = BodyEnd(reader);
    characterId = reader.ReadUI16();
    alphaOffset = reader.ReadUI32();
    data.clear();
    alphaData.clear();
    // The alpha offset is the JPEG part's size. With 104 bytes left and an offset of 200, data
    // takes 104 bytes and the reader is marked damaged.
    ReadBody(reader, end, alphaOffset, data);
    // Reset to what was actually read, so the field always matches data's size even after
    // clamping.
    alphaOffset = static_cast<std::uint32_t>(data.size());
    // Everything after the JPEG part is the alpha channel; it is empty when the offset was
    // clamped.
    ReadBody(reader, end, BytesLeft(reader, end), alphaData);
    return static_cast<std::int64_t>(reader.position - start);
}

bool CZR_SwfDefineBitsJpeg3::WritesBackUnread(std::span<const std::uint8_t> body) const {
    if (body.size() < 6) {
        return false;
    }
    // Little-endian 32-bit offset after the 2-byte id.
    const std::uint32_t offset = std::uint32_t(body[2]) | std::uint32_t(body[3]) << 8 |
                                 std::uint32_t(body[4]) << 16 | std::uint32_t(body[5]) << 24;
    // A 20-byte body accepts offsets up to 14, the bytes after the 6-byte id and offset.
    return offset <= body.size() - 6;
}

std::int64_t CZR_SwfDefineBitsJpeg3::Write(CZR_SwfBitBuffer& buffer) {
    // Recomputed from data on every write.
    alphaOffset = static_cast<std::uint32_t>(data.size());
    CZR_SwfBitBuffer body(buffer.version);
    body.Reserve(6 + data.size() + alphaData.size());
    body.WriteUI16(characterId);
    body.WriteUI32(alphaOffset);
    body.AppendBytes(data);
    body.AppendBytes(alphaData);
    return WriteWithHeader(*this, buffer, body, false);
}

std::int64_t CZR_SwfDefineBitsLossless::Read(CZR_SwfReader& reader) {
    const std::uint64_t start = reader.position;
    const std::uint64_t end = BodyEnd(reader);
    SetCharacterId(reader.ReadUI16());
    format = reader.ReadUI8();
    SetWidth(reader.ReadUI16());
    SetHeight(reader.ReadUI16());
    // Format 3 is the palette format, the only one with a colour table size byte.
    colorTableSize = format == 3 ? reader.ReadUI8() : 0;
    data.clear();
    // The rest of the body, palette and pixels alike, stays raw.
    ReadBody(reader, end, BytesLeft(reader, end), data);
    return static_cast<std::int64_t>(reader.position - start);
}

std::int64_t CZR_SwfDefineBitsLossless::Write(CZR_SwfBitBuffer& buffer) {
    CZR_SwfBitBuffer body(buffer.version);
    // Id 2, format 1, width 2, height 2, and the optional table size byte 1.
    body.Reserve(8 + data.size());
    body.WriteUI16(characterId);
    body.WriteUI8(format);
    body.WriteUI16(width);
    body.WriteUI16(height);
    if (format == 3) {
        body.WriteUI8(colorTableSize);
    }
    body.AppendBytes(data);
    return WriteWithHeader(*this, buffer, body, true);
}

// A 7-byte body whose format byte (body[2]) is 3 is refused, since its table size byte is missing.
bool CZR_SwfDefineBitsLossless::WritesBackUnread(std::span<const std::uint8_t> body) const {
    // Id, format, width and height, and the colour table size of the palette format.
    return body.size() >= 7 && body.size() >= (body[2] == 3 ? 8u : 7u);
}

void CZR_SwfDefineBitsLossless::ShiftCharacterIds(int idOffset, int, int) {
    characterId = Shifted(characterId, idOffset);
}

} // namespace swftk
