#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace swftk {

class CZR_SwfBitBuffer;
class CZR_SwfReader;

// Root of every SWF record and tag.
class CZR_SwfObj {
public:
    virtual ~CZR_SwfObj() = default;
    // Reads the body at the reader's position; the bytes by which the reader advanced.
    virtual std::int64_t Read(CZR_SwfReader& reader);
    // Appends the object; the bytes by which the buffer grew.
    virtual std::int64_t Write(CZR_SwfBitBuffer& buffer);
};

class CZR_SwfTag : public CZR_SwfObj {
public:
    virtual void Reset() {}
    virtual int GetTagCode() const = 0;
    virtual void ShiftCharacterIds(int idOffset, int depthOffset, int frameOffset);
    // Whether reading the whole record body `body` would note no damage and the tag would write
    // it back byte for byte (after a long record header), so that a large record may stay bytes
    // without being read. Only tags that keep most of their body raw can tell.
    virtual bool WritesBackUnread(std::span<const std::uint8_t> /*body*/) const { return false; }
    // Whether the tag read takes several times its record's bytes as objects (a style or glyph
    // of a few bytes becomes tens), so that a tag list keeps a record of any size that its tag
    // writes back rather than the tag.
    virtual bool OutgrowsItsRecord() const { return false; }
    // False once reading found a part that the tag writes otherwise than it was read (shape
    // records that do not stream back), so that a trial write of the tag is known to differ.
    virtual bool MayWriteBackAsRead() const { return true; }
    // Whether the tag's layout runs to its record's end, so that a read ending short of it is
    // damage (a count or bit width gone wrong) rather than bytes some writers leave after what
    // the tag reads (a password after Protect, more after a button's colour transform).
    virtual bool FillsItsRecord() const { return false; }
    // Whether damage noted while the tag reads is held within it as read: a sprite's timeline
    // keeps each damaged record as its bytes, so that only a timeline that does not end at the
    // sprite's end makes the sprite itself stand for less than its record.
    virtual bool HoldsDamageAsRead() const { return false; }

    // Short form (2 bytes) up to 62 body bytes unless forceLong, else the 6-byte long form.
    void WriteRecordHeader(CZR_SwfBitBuffer& buffer, std::uint32_t length, bool forceLong) const;
    std::vector<std::uint8_t> GetRecordHeader(std::uint32_t length, bool forceLong) const;
    // A record whose body is written straight into the buffer: OpenRecord aligns, holds room
    // for a long header and gives where it lies; CloseRecord aligns and sets the header for the
    // bytes written since, moving a body of at most 62 bytes back for a short one.
    std::size_t OpenRecord(CZR_SwfBitBuffer& buffer) const;
    void CloseRecord(CZR_SwfBitBuffer& buffer, std::size_t at, bool forceLong) const;
};

class CZR_SwfCharacterTag : public CZR_SwfTag {
public:
    explicit CZR_SwfCharacterTag(std::uint16_t id = 0) : characterId(id) {}
    virtual std::uint16_t GetCharacterId() const { return characterId; }
    virtual void SetCharacterId(std::uint16_t id) { characterId = id; }

    std::uint16_t characterId;
};

// A tag kept as raw body bytes.
class CZR_SwfTagUnknown : public CZR_SwfTag {
public:
    CZR_SwfTagUnknown(int tagCode, std::uint32_t length) : tagCode(tagCode), length(length) {}

    // Reads the declared length, clamped to the bytes the reader still holds.
    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    int GetTagCode() const override { return tagCode; }

    int tagCode;
    std::uint32_t length;
    std::vector<std::uint8_t> body;
};

// Significant bits of value, plus one for a sign bit when signedField.
int BitsNeeded(std::uint32_t value, bool signedField);

} // namespace swftk
