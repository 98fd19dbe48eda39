/*
 * Declares the sound records and their helpers. These are bit accessors for the sound format byte,
 * the envelope point and sound info that a StartSound carries, the DefineSound, StartSound, stream
 * head and stream block tags, and an MPEG audio frame header decoder. The tag classes override the
 * read, write and id-shift hooks of their base tags and return their own tag codes;
 * SoundStreamHead2 differs from SoundStreamHead only in its code. A stream block's sample count
 * and sound data depend on the format of a stream head that the caller passes in.
 */
#pragma once

#include "swftk/ZR_SwfObj.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace swftk {

// Bit fields of a sound format byte: format (7-4), rate (3-2), size (1), type (0).
namespace soundformat {
// Example: byte 0x27 gives format 2 and rate 1, with the 16-bit and stereo bits both set.
inline std::uint8_t Format(std::uint8_t byte) {
    return byte >> 4;
}
inline std::uint8_t Rate(std::uint8_t byte) {
    return (byte >> 2) & 3;
}
inline bool Is16Bit(std::uint8_t byte) {
    return (byte & 2) != 0;
}
inline bool IsStereo(std::uint8_t byte) {
    return (byte & 1) != 0;
}
inline std::uint8_t WithFormat(std::uint8_t byte, std::uint8_t value) {
    // Keeps the low nibble and replaces the high one, with value masked to four bits:
    // WithFormat(0x3F, 2) gives 0x2F.
    return std::uint8_t((byte & 0x0F) | (value & 0x0F) << 4);
}
inline std::uint8_t WithRate(std::uint8_t byte, std::uint8_t value) {
    // The mask 0xF3 clears bits 3-2 only: WithRate(0x2F, 1) gives 0x27.
    return std::uint8_t((byte & 0xF3) | (value & 3) << 2);
}
inline std::uint8_t With16Bit(std::uint8_t byte, bool on) {
    // Sets or clears bit 1 and leaves the other bits alone.
    return std::uint8_t(on ? byte | 2 : byte & ~2);
}
inline std::uint8_t WithStereo(std::uint8_t byte, bool on) {
    return std::uint8_t(on ? byte | 1 : byte & ~1);
}
} // namespace soundformat

// Read and written as 8 bytes: position, then the left level, then the right level.
struct CZR_SwfEnvelopePoint {
    std::uint32_t position = 0;
    std::uint16_t leftLevel = 0;
    std::uint16_t rightLevel = 0;
};

class CZR_SwfSoundInfo {
public:
    // Each flag says whether its field is present in the record; the two sync bits add no field
    // and travel only inside the flags byte.
    enum : std::uint8_t {
        kSyncStop = 0x20,
        kSyncNoMultiple = 0x10,
        kHasEnvelope = 0x08,
        kHasLoops = 0x04,
        kHasOutPoint = 0x02,
        kHasInPoint = 0x01,
    };

    CZR_SwfSoundInfo() = default;
    // Copy construction and assignment duplicate each envelope point, as their unique_ptr holders
    // cannot be copied by default.
    CZR_SwfSoundInfo(const CZR_SwfSoundInfo& other);
    CZR_SwfSoundInfo& operator=(const CZR_SwfSoundInfo& other);

    // The envelope count never makes more points than the bytes up to `end` can hold.
    std::int64_t Read(CZR_SwfReader& reader, std::uint64_t end);
    std::int64_t Write(CZR_SwfBitBuffer& buffer) const;
    void Reset();

    bool GetFlag(std::uint8_t bit) const { return (flags & bit) != 0; }
    // SetFlag changes only the given bits and adds no data, so a set flag whose field is still
    // zero writes that zero.
    void SetFlag(std::uint8_t bit, bool on) {
        flags = std::uint8_t(on ? flags | bit : flags & ~bit);
    }
    CZR_SwfEnvelopePoint& AddEnvelopePoint();
    [[nodiscard]] bool RemoveEnvelopePoint(std::size_t index);

    std::uint8_t flags = 0;
    std::uint32_t inPoint = 0;
    std::uint32_t outPoint = 0;
    std::uint16_t loopCount = 0;
    // The count as read, which can exceed the points read from a cut record; Write ignores it and
    // counts envelope instead.
    std::uint8_t envelopeCount = 0;
    // Each point is owned by its unique_ptr; a reference from AddEnvelopePoint lasts until that
    // point is removed.
    std::vector<std::unique_ptr<CZR_SwfEnvelopePoint>> envelope;
};

class CZR_SwfDefineSound : public CZR_SwfCharacterTag {
public:
    CZR_SwfDefineSound() = default;
    CZR_SwfDefineSound(std::uint16_t id, std::uint8_t format, std::uint32_t sampleCount)
        : CZR_SwfCharacterTag(id), format(format), sampleCount(sampleCount) {}
    CZR_SwfDefineSound(const CZR_SwfDefineSound&) = default;

    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    int GetTagCode() const override { return 14; }
    bool WritesBackUnread(std::span<const std::uint8_t> body) const override;
    void ShiftCharacterIds(int idOffset, int depthOffset, int frameOffset) override;

    void Set(std::uint8_t newFormat, std::uint32_t samples, std::uint16_t id);
    void SetFormat(std::uint8_t value) { format = value; }
    void SetSampleCount(std::uint32_t value) { sampleCount = value; }
    void SetReservedWord(std::uint16_t value) { reservedWord = value; }
    void SetData(const std::uint8_t* bytes, std::size_t count, bool append);
    // A whole stored DefineSound record, header included; false when it is not one or is cut.
    [[nodiscard]] bool LoadFromTagBytes(const std::vector<std::uint8_t>& record);

    std::uint8_t format = 0;
    std::uint32_t sampleCount = 0;
    std::uint16_t reservedWord = 0;
    // The sound bytes after the 7 fixed body bytes, written back unchanged.
    std::vector<std::uint8_t> data;
};

class CZR_SwfStartSound : public CZR_SwfTag {
public:
    explicit CZR_SwfStartSound(std::uint16_t soundId = 0) : soundId(soundId) {}
    // Takes the id of an existing sound character, so that the start refers to it.
    explicit CZR_SwfStartSound(const CZR_SwfCharacterTag& sound)
        : soundId(sound.GetCharacterId()) {}

    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    int GetTagCode() const override { return 15; }
    void ShiftCharacterIds(int idOffset, int depthOffset, int frameOffset) override;
    void SetSoundId(std::uint16_t id) { soundId = id; }

    // Shifted along with character ids, so it follows a renumbered sound.
    std::uint16_t soundId;
    CZR_SwfSoundInfo info;
};

// The stream head keeps the latency word of an MP3 stream when its record holds it, so the
// record is written back whole.
class CZR_SwfSoundStreamHead : public CZR_SwfCharacterTag {
public:
    CZR_SwfSoundStreamHead() = default;
    CZR_SwfSoundStreamHead(std::uint8_t playback, std::uint8_t stream, std::uint16_t samples)
        : playback(playback), stream(stream), sampleCount(samples) {}

    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    int GetTagCode() const override { return 18; }
    void ShiftCharacterIds(int idOffset, int depthOffset, int frameOffset) override;
    void Set(std::uint8_t newPlayback, std::uint8_t newStream, std::uint16_t samples);

    std::uint8_t playback = 0;
    std::uint8_t stream = 0;
    std::uint16_t sampleCount = 0;
    // Set by Read and consulted by Write: when true, the two bytes of latencySeek follow the
    // sample count.
    bool hasLatency = false;
    std::int16_t latencySeek = 0;
};

class CZR_SwfSoundStreamHead2 : public CZR_SwfSoundStreamHead {
public:
    using CZR_SwfSoundStreamHead::CZR_SwfSoundStreamHead;
    // Same body and handling as the first stream head; only the tag code differs.
    int GetTagCode() const override { return 45; }
};

class CZR_SwfSoundStreamBlock : public CZR_SwfTag {
public:
    // data starts empty; Read fills it with the whole body.
    explicit CZR_SwfSoundStreamBlock(std::uint8_t compression = 2, std::uint16_t samples = 0,
                                     std::uint16_t seek = 0)
        : seekSamples(seek), compression(compression), blockSampleCount(samples) {}

    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    int GetTagCode() const override { return 19; }
    bool WritesBackUnread(std::span<const std::uint8_t>) const override { return true; }

    std::uint32_t GetSampleCount(const CZR_SwfSoundStreamHead* head) const;
    void GetSoundData(std::vector<std::uint8_t>& out, const CZR_SwfSoundStreamHead* head) const;

    std::uint16_t seekSamples;
    std::uint8_t compression;
    std::uint16_t blockSampleCount;
    // The whole body; for format 2 it begins with the four bytes GetSoundData skips.
    std::vector<std::uint8_t> data;
};

// One MPEG audio frame: its 32-bit header (first byte in bits 31-24) and its data.
struct CZR_SwfMp3Frame {
    std::uint32_t header = 0;
    std::vector<std::uint8_t> data;

    // Bits 20-19: id 3 selects the first bit-rate table, ids 2 and 0 the second, and id 1 is
    // reserved.
    int GetVersionId() const { return (header >> 19) & 3; }
    int GetLayer() const { return (header >> 17) & 3; }
    bool GetProtection() const { return ((header >> 16) & 1) != 0; }
    int GetBitRateIndex() const { return (header >> 12) & 15; }
    int GetSampleRateIndex() const { return (header >> 10) & 3; }
    bool GetPadding() const { return ((header >> 9) & 1) != 0; }
    // The same bit as GetPadding, given as 0 or 1 for the size arithmetic.
    int GetPaddingBit() const { return (header >> 9) & 1; }
    int GetChannelMode() const { return (header >> 6) & 3; }
    int GetModeExtension() const { return (header >> 4) & 3; }
    bool GetCopyright() const { return ((header >> 3) & 1) != 0; }
    bool GetOriginal() const { return ((header >> 2) & 1) != 0; }
    int GetEmphasis() const { return header & 3; }

    // Layer III bits per second; 0 for a reserved version and the indexes 0 and 15.
    int GetBitRate() const;
    // Hz; 0 for a reserved version or index.
    int GetSampleRate() const;
    // Depends only on the version id.
    int GetSamplesPerFrame() const;
    // The frame's bytes after its header; 0 for a header IsValidHeader refuses.
    int GetFrameDataSize() const;
    // True only when version, layer, bit rate and sample rate index are all usable and the frame
    // holds more than 3 data bytes.
    bool IsValidHeader() const;
};

} // namespace swftk
