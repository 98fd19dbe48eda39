/*
 * Default behaviour for SWF objects and tags. The base Read and Write do nothing and report 0
 * bytes. A record header is a 16-bit word of tag code and length, with an optional 32-bit length.
 * Records written in place reserve a long header and then splice in the final one. Unknown tags
 * round-trip their body bytes unchanged.
 */
#include "swftk/ZR_SwfObj.h"

#include "swftk/ZR_SwfBitBuffer.h"
#include "swftk/ZR_SwfReader.h"

#include <bit>

namespace swftk {

std::int64_t CZR_SwfObj::Read(CZR_SwfReader&) {
    return 0;
}

std::int64_t CZR_SwfObj::Write(CZR_SwfBitBuffer&) {
    return 0;
}

void CZR_SwfTag::ShiftCharacterIds(int, int, int) {}

std::vector<std::uint8_t> CZR_SwfTag::GetRecordHeader(std::uint32_t length, bool forceLong) const {
    const auto code = static_cast<std::uint32_t>(GetTagCode());
    if (length <= 62 && !forceLong) {
        // The code fills the upper 10 bits and the length the lower 6; example: code 9 with 3 body
        // bytes gives 9 * 64 + 3 = 579, written as 0x43 then 0x02.
        const auto word = static_cast<std::uint16_t>(code * 64 + length);
        return {std::uint8_t(word), std::uint8_t(word >> 8)};
    }
    // 63 in the low 6 bits marks the long form, which is why 62 is the largest short length.
    const auto word = static_cast<std::uint16_t>(code * 64 + 0x3F);
    return {std::uint8_t(word),        std::uint8_t(word >> 8),    std::uint8_t(length),
            std::uint8_t(length >> 8), std::uint8_t(length >> 16), std::uint8_t(length >> 24)};
}

void CZR_SwfTag::WriteRecordHeader(CZR_SwfBitBuffer& buffer, std::uint32_t length,
                                   bool forceLong) const {
    buffer.AppendBytes(GetRecordHeader(length, forceLong));
}

namespace {

constexpr std::size_t kLongHeader = 6;

} // namespace

std::size_t CZR_SwfTag::OpenRecord(CZR_SwfBitBuffer& buffer) const {
    return buffer.AppendUnset(kLongHeader);
}

void CZR_SwfTag::CloseRecord(CZR_SwfBitBuffer& buffer, std::size_t at, bool forceLong) const {
    buffer.Align();
    // Length counts only what follows the reserved 6 bytes; a body under 63 bytes without
    // forceLong gets a 2-byte header, and the record shrinks by 4.
    const std::size_t length = buffer.GetByteCount() - at - kLongHeader;
    buffer.Splice(at, kLongHeader, GetRecordHeader(static_cast<std::uint32_t>(length), forceLong));
}

std::int64_t CZR_SwfTagUnknown::Read(CZR_SwfReader& reader) {
    body.clear();
    const std::uint64_t before = reader.position;
    reader.ReadBytes(body, length);
    // The actual advance, which falls short of `length` when the data runs out.
    return static_cast<std::int64_t>(reader.position - before);
}

std::int64_t CZR_SwfTagUnknown::Write(CZR_SwfBitBuffer& buffer) {
    const std::size_t before = buffer.GetByteCount();
    // Room for the longest header plus the body, so the appends below do not reallocate midway.
    buffer.Reserve(buffer.GetSize() + 6 + body.size());
    // Uses the bytes held rather than the declared `length`, so a short read still writes a
    // consistent record.
    WriteRecordHeader(buffer, static_cast<std::uint32_t>(body.size()), false);
    buffer.AppendBytes(body);
    return static_cast<std::int64_t>(buffer.GetByteCount() - before);
}

int BitsNeeded(std::uint32_t value, bool signedField) {
    // Example: 5 needs 3 bits, or 4 when signed; 0 needs 0, or 1 when signed.
    return std::bit_width(value) + (signedField ? 1 : 0);
}

} // namespace swftk
