/*
 * Reads and writes the sound records. DefineSound keeps its three fixed fields and the raw sound
 * bytes, StartSound holds a sound id and a CZR_SwfSoundInfo, the stream heads keep their format
 * bytes and an optional latency word, and a stream block keeps its whole body as bytes. Each Read
 * notes the reader position first and returns the bytes it consumed, bounded by the end BodyEnd
 * gives. Each Write returns the bytes it added, header included, and records of variable length
 * are built in a separate body buffer so their length is known before the header goes out. The MP3
 * frame methods decode a 32-bit MPEG audio header through lookup tables.
 */
#include "swftk/ZR_SwfSound.h"

#include "swftk/ZR_SwfBitBuffer.h"
#include "swftk/ZR_SwfReader.h"
#include "swftk/ZR_SwfTagFactory.h"

namespace swftk {

namespace {

// Each envelope point is a UI32 position and two UI16 levels, 8 bytes, and Read divides the bytes
// left by this to cap how many points it reads.
constexpr std::uint64_t kEnvelopePointSize = 8;

// The body is aligned first so that a trailing partial byte counts in the length given to the
// header; the result is the header and body bytes added to buffer.
std::int64_t WriteWithHeader(const CZR_SwfTag& tag, CZR_SwfBitBuffer& buffer,
                             CZR_SwfBitBuffer& body) {
    const std::size_t before = buffer.GetByteCount();
    body.Align();
    tag.WriteRecordHeader(buffer, static_cast<std::uint32_t>(body.GetByteCount()), false);
    buffer.AppendBuffer(body);
    return static_cast<std::int64_t>(buffer.GetByteCount() - before);
}

// Wraps modulo 65536: id 65535 with offset 2 gives 1.
std::uint16_t Shifted(std::uint16_t id, int offset) {
    return static_cast<std::uint16_t>(id + offset);
}

// The rest of the record's body, which ends at `end`.
void ReadRest(CZR_SwfReader& reader, std::uint64_t end, std::vector<std::uint8_t>& out) {
    // out is emptied and then filled with the BytesLeft(reader, end) bytes up to the body end, so
    // everything the record holds past its fixed fields is kept.
    out.clear();
    reader.ReadBytes(out, BytesLeft(reader, end));
}

} // namespace

// Goes through the assignment operator, so the envelope points are duplicated rather than shared.
CZR_SwfSoundInfo::CZR_SwfSoundInfo(const CZR_SwfSoundInfo& other) {
    *this = other;
}

CZR_SwfSoundInfo& CZR_SwfSoundInfo::operator=(const CZR_SwfSoundInfo& other) {
    // Without this guard, clearing envelope would destroy the source's points before they are
    // copied.
    if (this == &other) {
        return *this;
    }
    flags = other.flags;
    inPoint = other.inPoint;
    outPoint = other.outPoint;
    loopCount = other.loopCount;
    envelopeCount = other.envelopeCount;
    // Each point becomes a new heap copy because its unique_ptr owner cannot be copied, so the two
    // infos change independently afterwards.
    envelope.clear();
    for (const auto& point : other.envelope) {
        envelope.push_back(std::make_unique<CZR_SwfEnvelopePoint>(*point));
    }
    return *this;
}

// Assigning a default-constructed info zeroes every field and frees all envelope points.
void CZR_SwfSoundInfo::Reset() {
    *this = CZR_SwfSoundInfo();
}

CZR_SwfEnvelopePoint& CZR_SwfSoundInfo::AddEnvelopePoint() {
    // Points are held by pointer, so the returned reference stays valid as the vector grows, until
    // that point is removed or the envelope is cleared or reassigned.
    envelope.push_back(std::make_unique<CZR_SwfEnvelopePoint>());
    return *envelope.back();
}

bool CZR_SwfSoundInfo::RemoveEnvelopePoint(std::size_t index) {
    // An index past the end changes nothing and returns false; a valid one moves the later points
    // down by one place.
    if (index >= envelope.size()) {
        return false;
    }
    envelope.erase(envelope.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

std::int64_t CZR_SwfSoundInfo::Read(CZR_SwfReader& reader, std::uint64_t end) {
    const std::uint64_t start = reader.position;
    // Old points are dropped first, and each optional field is zeroed when its flag is clear, so
    // nothing from an earlier read survives.
    envelope.clear();
    flags = reader.ReadUI8();
    inPoint = GetFlag(kHasInPoint) ? reader.ReadUI32() : 0;
    outPoint = GetFlag(kHasOutPoint) ? reader.ReadUI32() : 0;
    loopCount = GetFlag(kHasLoops) ? reader.ReadUI16() : 0;
    envelopeCount = 0;
    // Without the envelope flag no count byte follows, and the info ends after the loop count.
    if (!GetFlag(kHasEnvelope)) {
        return static_cast<std::int64_t>(reader.position - start);
    }
    envelopeCount = reader.ReadUI8();
    // Example: a stated count of 10 with 20 bytes left gives room 2, so the reader is marked
    // damaged and only 2 points are read, while envelopeCount still keeps 10.
    const std::uint64_t room = BytesLeft(reader, end) / kEnvelopePointSize;
    if (envelopeCount > room) {
        reader.damageNoted = true;
    }
    const std::uint64_t count = std::min<std::uint64_t>(envelopeCount, room);
    for (std::uint64_t i = 0; i < count; ++i) {
        CZR_SwfEnvelopePoint& point = AddEnvelopePoint();
        point.position = reader.ReadUI32();
        point.leftLevel = reader.ReadUI16();
        point.rightLevel = reader.ReadUI16();
    }
    return static_cast<std::int64_t>(reader.position - start);
}

std::int64_t CZR_SwfSoundInfo::Write(CZR_SwfBitBuffer& buffer) const {
    const std::size_t before = buffer.GetByteCount();
    // Fields follow in the order in point, out point, loop count, envelope, each only when its
    // flag is set; the flags byte goes out as held, sync bits included.
    buffer.WriteUI8(flags);
    if (GetFlag(kHasInPoint)) {
        buffer.WriteUI32(inPoint);
    }
    if (GetFlag(kHasOutPoint)) {
        buffer.WriteUI32(outPoint);
    }
    if (GetFlag(kHasLoops)) {
        buffer.WriteUI16(loopCount);
    }
    if (GetFlag(kHasEnvelope)) {
        // The count byte holds at most 255 points; only those are written.
        const std::size_t count = std::min<std::size_t>(envelope.size(), 255);
        // The count comes from the points held, not from envelopeCount, so points added or removed
        // after reading are counted correctly.
        buffer.WriteUI8(static_cast<std::uint8_t>(count));
        for (std::size_t i = 0; i < count; ++i) {
            buffer.WriteUI32(envelope[i]->position);
            buffer.WriteUI16(envelope[i]->leftLevel);
            buffer.WriteUI16(envelope[i]->rightLevel);
        }
    }
    return static_cast<std::int64_t>(buffer.GetByteCount() - before);
}

std::int64_t CZR_SwfDefineSound::Read(CZR_SwfReader& reader) {
    const std::uint64_t start = reader.position;
    const std::uint64_t end = BodyEnd(reader);
    characterId = reader.ReadUI16();
    format = reader.ReadUI8();
    sampleCount = reader.ReadUI32();
    // After the id, format and sample count (7 bytes), everything left in the body is kept
    // unchanged as the sound data.
    ReadRest(reader, end, data);
    return static_cast<std::int64_t>(reader.position - start);
}

std::int64_t CZR_SwfDefineSound::Write(CZR_SwfBitBuffer& buffer) {
    const std::size_t before = buffer.GetByteCount();
    buffer.Reserve(buffer.GetSize() + data.size() + 13);
    // The body length is the 7 fixed bytes plus the data.
    WriteRecordHeader(buffer, static_cast<std::uint32_t>(7 + data.size()), false);
    buffer.WriteUI16(characterId);
    buffer.WriteUI8(format);
    buffer.WriteUI32(sampleCount);
    buffer.AppendBytes(data);
    return static_cast<std::int64_t>(buffer.GetByteCount() - before);
}

bool CZR_SwfDefineSound::WritesBackUnread(std::span<const std::uint8_t> body) const {
    // Id, format and sample count come before the sound data.
    return body.size() >= 7;
}

// Only the sound's own id moves; depth and frame offsets do not apply to it.
void CZR_SwfDefineSound::ShiftCharacterIds(int idOffset, int, int) {
    characterId = Shifted(characterId, idOffset);
}

void CZR_SwfDefineSound::Set(std::uint8_t newFormat, std::uint32_t samples, std::uint16_t id) {
    format = newFormat;
    sampleCount = samples;
    characterId = id;
}

// Null or empty input leaves data as it is even when append is false, so this call cannot clear
// the data.
void CZR_SwfDefineSound::SetData(const std::uint8_t* bytes, std::size_t count, bool append) {
    if (bytes == nullptr || count == 0) {
        return;
    }
    if (!append) {
        data.clear();
    }
    data.insert(data.end(), bytes, bytes + count);
}

bool CZR_SwfDefineSound::LoadFromTagBytes(const std::vector<std::uint8_t>& record) {
    CZR_SwfReader reader;
    // The reader works on its own copy of the record, so record is left unchanged and the parsed
    // tag is freed on return.
    reader.data = record;
    auto tag = reader.ReadTag();
    auto* sound = dynamic_cast<CZR_SwfDefineSound*>(tag.get());
    // A record of another tag code yields a different type, and a cut one marks the reader
    // damaged; in either case this object keeps its old values.
    if (sound == nullptr || reader.damageNoted) {
        return false;
    }
    Set(sound->format, sound->sampleCount, sound->characterId);
    // The bytes are moved out of the temporary tag, which is destroyed on return.
    data = std::move(sound->data);
    return true;
}

std::int64_t CZR_SwfStartSound::Read(CZR_SwfReader& reader) {
    const std::uint64_t start = reader.position;
    const std::uint64_t end = BodyEnd(reader);
    soundId = reader.ReadUI16();
    // The info reads only up to the body end, which bounds its envelope points.
    info.Read(reader, end);
    return static_cast<std::int64_t>(reader.position - start);
}

std::int64_t CZR_SwfStartSound::Write(CZR_SwfBitBuffer& buffer) {
    // The body is built apart so its length is known when the header is written.
    CZR_SwfBitBuffer body(buffer.version);
    body.WriteUI16(soundId);
    info.Write(body);
    return WriteWithHeader(*this, buffer, body);
}

void CZR_SwfStartSound::ShiftCharacterIds(int idOffset, int, int) {
    soundId = Shifted(soundId, idOffset);
}

std::int64_t CZR_SwfSoundStreamHead::Read(CZR_SwfReader& reader) {
    const std::uint64_t start = reader.position;
    const std::uint64_t end = BodyEnd(reader);
    playback = reader.ReadUI8();
    stream = reader.ReadUI8();
    sampleCount = reader.ReadUI16();
    // The latency word is read only for format 2 and only when two bytes remain, so a shorter
    // format-2 head still reads, with hasLatency false and no word written back.
    hasLatency = soundformat::Format(stream) == 2 && BytesLeft(reader, end) >= 2;
    latencySeek = hasLatency ? static_cast<std::int16_t>(reader.ReadUI16()) : 0;
    return static_cast<std::int64_t>(reader.position - start);
}

std::int64_t CZR_SwfSoundStreamHead::Write(CZR_SwfBitBuffer& buffer) {
    CZR_SwfBitBuffer body(buffer.version);
    // Only the low four bits of playback are written: 0xF5 goes out as 0x05.
    body.WriteUI8(playback & 0x0F);
    body.WriteUI8(stream);
    body.WriteUI16(sampleCount);
    if (hasLatency) {
        body.WriteSI16(latencySeek);
    }
    return WriteWithHeader(*this, buffer, body);
}

void CZR_SwfSoundStreamHead::ShiftCharacterIds(int idOffset, int, int) {
    // The character id is shifted like the other ids, though Read and Write never carry it in the
    // body.
    characterId = Shifted(characterId, idOffset);
}

void CZR_SwfSoundStreamHead::Set(std::uint8_t newPlayback, std::uint8_t newStream,
                                 std::uint16_t samples) {
    playback = newPlayback;
    stream = newStream;
    sampleCount = samples;
}

std::int64_t CZR_SwfSoundStreamBlock::Read(CZR_SwfReader& reader) {
    const std::uint64_t start = reader.position;
    // The whole body becomes data; the block's other fields are not taken from it.
    ReadRest(reader, BodyEnd(reader), data);
    return static_cast<std::int64_t>(reader.position - start);
}

std::int64_t CZR_SwfSoundStreamBlock::Write(CZR_SwfBitBuffer& buffer) {
    const std::size_t before = buffer.GetByteCount();
    buffer.Reserve(buffer.GetSize() + data.size() + 6);
    // The header length is the data size alone, as the body holds nothing else.
    WriteRecordHeader(buffer, static_cast<std::uint32_t>(data.size()), false);
    buffer.AppendBytes(data);
    return static_cast<std::int64_t>(buffer.GetByteCount() - before);
}

std::uint32_t CZR_SwfSoundStreamBlock::GetSampleCount(const CZR_SwfSoundStreamHead* head) const {
    if (head == nullptr) {
        return 0;
    }
    // The result depends on the head's stream format: a null head or an unlisted format gives 0,
    // format 1 a fixed 1000, and format 2 the little-endian word at the start of the data, so
    // bytes 0x80 0x04 give 1152.
    switch (soundformat::Format(head->stream)) {
    case 1:
        return 1000;
    case 2:
        return data.size() < 2 ? 0 : std::uint32_t(data[0]) | std::uint32_t(data[1]) << 8;
    default:
        return 0;
    }
}

void CZR_SwfSoundStreamBlock::GetSoundData(std::vector<std::uint8_t>& out,
                                           const CZR_SwfSoundStreamHead* head) const {
    if (head == nullptr) {
        return;
    }
    // For format 2 the first four bytes are skipped, the count word GetSampleCount reads among
    // them; a block of four bytes or fewer adds nothing. Bytes are appended, so out keeps what it
    // already held.
    const std::size_t skip = soundformat::Format(head->stream) == 2 ? 4 : 0;
    if (data.size() > skip) {
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(skip), data.end());
    }
}

int CZR_SwfMp3Frame::GetBitRate() const {
    static constexpr int kMpeg1[16] = {0,   32,  40,  48,  56,  64,  80,  96,
                                       112, 128, 160, 192, 224, 256, 320, 0};
    static constexpr int kMpeg2[16] = {0,  8,  16, 24,  32,  40,  48,  56,
                                       64, 80, 96, 112, 128, 144, 160, 0};
    // Version id 3 uses the first table, 2 and 0 share the second, and 1 gives 0; indexes 0 and 15
    // give 0 in both, while version 3 with index 9 gives 128000.
    switch (GetVersionId()) {
    case 3:
        return kMpeg1[GetBitRateIndex()] * 1000;
    case 2:
    case 0:
        return kMpeg2[GetBitRateIndex()] * 1000;
    default:
        return 0;
    }
}

int CZR_SwfMp3Frame::GetSampleRate() const {
    static constexpr int kRates[4][3] = {
        {11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
    // Rows follow the version id, so the reserved id 1 gives 0; index 3 is turned away before the
    // lookup, which keeps the column within the three held.
    const int index = GetSampleRateIndex();
    return index == 3 ? 0 : kRates[GetVersionId()][index];
}

int CZR_SwfMp3Frame::GetSamplesPerFrame() const {
    // 1152 samples for version id 3, 576 for every other id.
    return GetVersionId() == 3 ? 1152 : 576;
}

int CZR_SwfMp3Frame::GetFrameDataSize() const {
    const int rate = GetSampleRate();
    if (rate == 0) {
        return 0;
    }
    // Example: version 3 at 128000 bps and 44100 Hz without padding gives 144 * 128000 / 44100 =
    // 417 after integer division, less the 4 header bytes, so 413.
    const int factor = GetVersionId() == 3 ? 144 : 72;
    return factor * GetBitRate() / rate + GetPaddingBit() - 4;
}

bool CZR_SwfMp3Frame::IsValidHeader() const {
    // Refuses version id 1, layer 0, a bit rate of 0 and sample rate index 3; the size check then
    // asks for more than 3 data bytes.
    if (GetVersionId() == 1 || GetLayer() == 0 || GetBitRate() == 0 || GetSampleRateIndex() == 3) {
        return false;
    }
    return GetFrameDataSize() > 3;
}

} // namespace swftk
