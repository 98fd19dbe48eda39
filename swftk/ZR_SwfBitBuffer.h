#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

namespace swftk {

class CZR_SwfObj;

// Growable output buffer for SWF records: bit fields most significant bit first, integers
// little-endian. A byte filled by bit writes stays pending until the next write or Align.
class CZR_SwfBitBuffer {
public:
    explicit CZR_SwfBitBuffer(std::uint8_t version = 4) : version(version) {}

    void Clear();
    void Reserve(std::size_t bytes);
    void SetDropSoundTags(bool drop) { dropSoundTags = drop; }

    // Completed bytes only.
    std::size_t GetSize() const { return data.size(); }
    // Completed bytes plus one for pending bits.
    std::size_t GetByteCount() const { return byteCount + (pendingBits != 0 ? 1 : 0); }
    std::uint64_t GetBitCount() const { return std::uint64_t(byteCount) * 8 + pendingBits; }
    // Aligns, then gives the completed bytes.
    std::vector<std::uint8_t>& GetData();

    void WriteBits(std::uint32_t value, int count);
    void Align();
    void WriteUI8(std::uint8_t value);
    void WriteUI16(std::uint16_t value);
    void WriteSI16(std::int16_t value);
    void WriteUI32(std::uint32_t value);
    std::size_t AppendBytes(const std::vector<std::uint8_t>& bytes);
    void AppendBytes(const std::uint8_t* bytes, std::size_t count) { AppendRaw(bytes, count); }
    // Aligns the other buffer and appends its bytes.
    void AppendBuffer(CZR_SwfBitBuffer& other);
    // Appends the other buffer's bits without aligning this one.
    void AppendBits(CZR_SwfBitBuffer& other);
    // Appends the first bitCount bits of the other buffer.
    void AppendBitsN(CZR_SwfBitBuffer& other, std::uint64_t bitCount);
    // Moves every byte of the list into the buffer; the list is empty afterwards.
    void AppendByteList(std::list<std::uint8_t>& bytes);
    // The string's bytes without a terminating NUL.
    void WriteString(const std::string& text);

    std::vector<std::uint8_t> data;
    int pendingByte = 0;
    int pendingBits = 0;
    std::size_t byteCount = 0;
    std::uint8_t version;
    bool dropSoundTags = false;

private:
    void FlushFullByte();
    void AppendRaw(const std::uint8_t* bytes, std::size_t count);
};

// Writes an optional owned record; 0 without writing when there is none.
std::int64_t WriteOptional(CZR_SwfBitBuffer& buffer, CZR_SwfObj* object);

} // namespace swftk
