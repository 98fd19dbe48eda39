/*
 * Builds byte inputs for the tag tests: records with short or long headers, NUL-ended text, whole
 * movies and loaded readers. It also gives an independent walk of record headers, whose records
 * Canonical re-encodes through Record.
 */
#include "TagSupport.h"

#include "swftk/ZR_SwfHeader.h"

namespace swftest {

Bytes Record(int code, const Bytes& body, bool forceLong) {
    Bytes out;
    const auto length = static_cast<std::uint32_t>(body.size());
    // The short form packs code and length into one little-endian word; for example, code 9 with 3
    // bytes gives 0x0243, written 43 02. A length of 63 needs the long form, because 0x3F marks
    // it.
    if (length < 63 && !forceLong) {
        const auto word = static_cast<std::uint16_t>(code << 6 | length);
        out = {std::uint8_t(word), std::uint8_t(word >> 8)};
    } else {
        const auto word = static_cast<std::uint16_t>(code << 6 | 0x3F);
        out = {std::uint8_t(word),        std::uint8_t(word >> 8),    std::uint8_t(length),
               std::uint8_t(length >> 8), std::uint8_t(length >> 16), std::uint8_t(length >> 24)};
    }
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::shared_ptr<const Bytes> MovieOf(const Bytes& body, int version) {
    swftk::CZR_SwfHeader header;
    header.Set(400, 300, 24.0f, 1, version);
    swftk::CZR_SwfBitBuffer buffer(static_cast<std::uint8_t>(version));
    header.Write(buffer);
    Bytes movie = Concat({buffer.GetData(), body});
    // Bytes 4 to 7 get the full size so that this field counts the appended body.
    for (int i = 0; i < 4; ++i) {
        movie[4 + i] = static_cast<std::uint8_t>(movie.size() >> (8 * i));
    }
    return std::make_shared<const Bytes>(std::move(movie));
}

Bytes Text(const std::string& text, bool withNul) {
    Bytes out(text.begin(), text.end());
    if (withNul) {
        out.push_back(0);
    }
    return out;
}

void LoadBytes(swftk::CZR_SwfReader& reader, const Bytes& bytes, int version) {
    swftk::CZR_SwfBitBuffer buffer;
    buffer.AppendBytes(bytes);
    (void)reader.LoadFromBuffer(buffer);
    // The bytes carry no header, so the version the tags are read under is set on the reader.
    reader.header.version = static_cast<std::uint8_t>(version);
}

Bytes WriteTag(swftk::CZR_SwfTag& tag, int version) {
    swftk::CZR_SwfBitBuffer buffer(static_cast<std::uint8_t>(version));
    tag.Write(buffer);
    return buffer.GetData();
}

ReadResult ReadRecord(const Bytes& bytes, int version) {
    ReadResult result;
    result.reader = std::make_unique<swftk::CZR_SwfReader>();
    LoadBytes(*result.reader, bytes, version);
    result.tag = result.reader->ReadTag();
    return result;
}

std::vector<RawRecord> WalkRecords(const Bytes& data, std::uint64_t offset) {
    std::vector<RawRecord> out;
    while (offset + 2 <= data.size()) {
        RawRecord record{};
        const unsigned word = data[offset] | data[offset + 1] << 8;
        record.code = static_cast<int>(word >> 6);
        record.offset = offset;
        record.headerSize = 2;
        record.length = word & 0x3F;
        if (record.length == 0x3F) {
            // A long header cut within its length is not recorded.
            if (offset + 6 > data.size()) {
                break;
            }
            record.length = data[offset + 2] | data[offset + 3] << 8 | data[offset + 4] << 16 |
                            std::uint32_t(data[offset + 5]) << 24;
            record.headerSize = 6;
        }
        // The sum is taken in 64 bits, so a length near 2^32 lands past the data instead of
        // wrapping.
        const std::uint64_t end = offset + record.headerSize + record.length;
        record.complete = end <= data.size();
        out.push_back(record);
        // An incomplete record is still listed, with complete false, and it ends the walk, as End
        // does.
        if (record.code == 0 || !record.complete) {
            break;
        }
        offset = end;
    }
    return out;
}

Bytes Canonical(const Bytes& data, const RawRecord& record, bool forceLong) {
    // Use this only on complete records, because the body is sliced by length without a bounds
    // check.
    const auto body = data.begin() + std::ptrdiff_t(record.offset + record.headerSize);
    return Record(record.code, Bytes(body, body + record.length), forceLong);
}

} // namespace swftest
