/*
 * Reads and writes the display-list records (show frame, free character, remove object, place
 * object) and keeps four process-wide ranges: the smallest and largest character ids and depths
 * read and written. Each PlaceObject and PlaceObject2 Read notes into the read ranges and each
 * Write into the written ranges, so any trial write also changes them unless a
 * CZR_SwfPlacementRangesKept is alive around it. NoteWrittenPlacements notes into the written
 * ranges from the bytes of a record already written, matching what a PlaceObject, a PlaceObject2
 * or the records nested in a sprite would have noted. PlaceObject2 keeps its own version, which
 * chooses whether clip event flags are 16 or 32 bits wide.
 */
#include "swftk/ZR_SwfDisplayList.h"

#include "swftk/ZR_SwfBitBuffer.h"
#include "swftk/ZR_SwfReader.h"
#include "swftk/ZR_SwfSprite.h"
#include "swftk/ZR_SwfTagFactory.h"

#include <algorithm>

namespace swftk {

namespace {

// A range nothing has been noted in has min 0xFFFF above max 0, which the getters return as they
// stand after a reset.
struct Range {
    std::uint16_t min = 0xFFFF;
    std::uint16_t max = 0;

    void Reset() { *this = Range{}; }
    void Note(std::uint16_t value) {
        min = std::min(min, value);
        max = std::max(max, value);
    }
};

// Shared by every reader and writer in the process; nothing here guards them against concurrent
// use.
Range readIds, readDepths, writtenIds, writtenDepths;

// Wraps modulo 65536 rather than clamping: 0xFFFF with offset 1 gives 0, and 3 with offset -5
// gives 0xFFFE.
std::uint16_t Shifted(std::uint16_t value, int offset) {
    return static_cast<std::uint16_t>(value + offset);
}

} // namespace

void ResetReadIdRange() {
    readIds.Reset();
}
void ResetReadDepthRange() {
    readDepths.Reset();
}
void ResetWrittenIdRange() {
    writtenIds.Reset();
}
void ResetWrittenDepthRange() {
    writtenDepths.Reset();
}
std::uint16_t GetReadIdMin() {
    return readIds.min;
}
std::uint16_t GetReadIdMax() {
    return readIds.max;
}
std::uint16_t GetReadDepthMin() {
    return readDepths.min;
}
std::uint16_t GetReadDepthMax() {
    return readDepths.max;
}
std::uint16_t GetWrittenIdMin() {
    return writtenIds.min;
}
std::uint16_t GetWrittenIdMax() {
    return writtenIds.max;
}
std::uint16_t GetWrittenDepthMin() {
    return writtenDepths.min;
}
std::uint16_t GetWrittenDepthMax() {
    return writtenDepths.max;
}

// Saves min and max of each range in pairs; the destructor must walk the ranges in this same order
// to put each pair back.
CZR_SwfPlacementRangesKept::CZR_SwfPlacementRangesKept() {
    const Range* ranges[] = {&readIds, &readDepths, &writtenIds, &writtenDepths};
    for (int i = 0; i < 4; ++i) {
        saved[2 * i] = ranges[i]->min;
        saved[2 * i + 1] = ranges[i]->max;
    }
}

CZR_SwfPlacementRangesKept::~CZR_SwfPlacementRangesKept() {
    Range* ranges[] = {&readIds, &readDepths, &writtenIds, &writtenDepths};
    for (int i = 0; i < 4; ++i) {
        ranges[i]->min = saved[2 * i];
        ranges[i]->max = saved[2 * i + 1];
    }
}

namespace {

// Little-endian; the caller checks that at and at + 1 lie in the body.
std::uint16_t BodyUI16(std::span<const std::uint8_t> body, std::size_t at) {
    return static_cast<std::uint16_t>(body[at] | body[at + 1] << 8);
}

// A record whose header does not parse or whose declared length passes the bytes given notes
// nothing.
void NotePlacementsOf(std::span<const std::uint8_t> record, int nesting) {
    const CZR_SwfRecordHead head = ParseRecordHead(record);
    if (head.headerSize == 0 || record.size() - head.headerSize < head.length) {
        return;
    }
    const auto body = record.subspan(head.headerSize, head.length);
    // PlaceObject: id then depth, both always present, as CZR_SwfPlaceObject::Write notes them.
    if (head.code == 4 && body.size() >= 4) {
        writtenIds.Note(BodyUI16(body, 0));
        writtenDepths.Note(BodyUI16(body, 2));
    } else if (head.code == 26 && body.size() >= 3) {
        writtenDepths.Note(BodyUI16(body, 1));
        if ((body[0] & 0x02) != 0 && body.size() >= 5) {
            writtenIds.Note(BodyUI16(body, 3));
        }
    } else if (head.code == 39 && nesting < CZR_SwfDefineSprite::kMaxSpriteNesting) {
        std::size_t at = 4;
        while (at < body.size()) {
            const CZR_SwfRecordHead nested = ParseRecordHead(body.subspan(at));
            const std::size_t size = nested.headerSize + nested.length;
            // A nested record that does not parse or overruns the sprite body ends the walk,
            // keeping what was noted so far.
            if (nested.headerSize == 0 || size > body.size() - at) {
                return;
            }
            NotePlacementsOf(body.subspan(at, size), nesting + 1);
            // Code 0 is the end record of the sprite's list, so bytes after it are not walked.
            if (nested.code == 0) {
                return;
            }
            at += size;
        }
    }
}

} // namespace

void NoteWrittenPlacements(std::span<const std::uint8_t> record) {
    NotePlacementsOf(record, 0);
}

// A show frame has an empty body, so only the header is written.
std::int64_t CZR_SwfShowFrame::Write(CZR_SwfBitBuffer& buffer) {
    WriteRecordHeader(buffer, 0, false);
    return 2;
}

std::int64_t CZR_SwfFreeCharacter::Read(CZR_SwfReader& reader) {
    characterId = reader.ReadUI16();
    return 2;
}

std::int64_t CZR_SwfFreeCharacter::Write(CZR_SwfBitBuffer& buffer) {
    WriteRecordHeader(buffer, 2, false);
    buffer.WriteUI16(characterId);
    return 2;
}

// The depth and frame offsets are ignored; only the id moves.
void CZR_SwfFreeCharacter::ShiftCharacterIds(int idOffset, int, int) {
    characterId = Shifted(characterId, idOffset);
}

std::int64_t CZR_SwfRemoveObject::Read(CZR_SwfReader& reader) {
    characterId = reader.ReadUI16();
    depth = reader.ReadUI16();
    return 4;
}

std::int64_t CZR_SwfRemoveObject::Write(CZR_SwfBitBuffer& buffer) {
    WriteRecordHeader(buffer, 4, false);
    buffer.WriteUI16(characterId);
    buffer.WriteUI16(depth);
    return 4;
}

// RemoveObject2 inherits this, so its unwritten characterId is shifted too.
void CZR_SwfRemoveObject::ShiftCharacterIds(int idOffset, int depthOffset, int) {
    characterId = Shifted(characterId, idOffset);
    depth = Shifted(depth, depthOffset);
}

std::int64_t CZR_SwfRemoveObject2::Read(CZR_SwfReader& reader) {
    depth = reader.ReadUI16();
    return 2;
}

std::int64_t CZR_SwfRemoveObject2::Write(CZR_SwfBitBuffer& buffer) {
    WriteRecordHeader(buffer, 2, false);
    buffer.WriteUI16(depth);
    return 2;
}

namespace {

// Adds an offset to a depth, keeping it at 0xFFFF when it would pass the top.
std::uint16_t ShiftedDepth(std::uint16_t value, int offset) {
    // Example: 0xFFF0 with offset 0x20 sums to 0x10010, which stays at 0xFFFF.
    const int sum = value + offset;
    return sum >= 0x10000 ? 0xFFFF : static_cast<std::uint16_t>(sum);
}

// Wide flags are 32 bits, used by movies of version 6 and above; otherwise 16.
std::uint32_t ReadFlags(CZR_SwfReader& reader, bool wide) {
    return wide ? reader.ReadUI32() : reader.ReadUI16();
}

// True when `size` more bytes lie before end; otherwise the reader is marked damaged and moved
// to end.
bool FieldFits(CZR_SwfReader& reader, std::uint64_t end, std::uint64_t size) {
    // On failure the reader is left at end, never past it, so the caller's next read does not
    // start inside the next record.
    if (BytesLeft(reader, end) >= size) {
        return true;
    }
    reader.damageNoted = true;
    if (reader.position < end) {
        reader.Seek(end);
    }
    return false;
}

void WriteFlags(CZR_SwfBitBuffer& buffer, std::uint32_t flags, bool wide) {
    if (wide) {
        buffer.WriteUI32(flags);
    } else {
        buffer.WriteUI16(static_cast<std::uint16_t>(flags));
    }
}

} // namespace

// Drops the optional parts so a reused object does not keep a colour transform from an earlier
// read.
void CZR_SwfPlaceObject::Clear() {
    colorTransform.reset();
    matrix.reset();
}

std::int64_t CZR_SwfPlaceObject::Read(CZR_SwfReader& reader) {
    Clear();
    const std::uint64_t start = reader.position;
    // Through the virtual setter, so a PlaceObject2 marks hasCharacter.
    SetCharacterId(reader.ReadUI16());
    readIds.Note(characterId);
    depth = reader.ReadUI16();
    readDepths.Note(depth);
    matrix = std::make_unique<CZR_SwfMatrix>();
    matrix->Read(reader);
    // The matrix is bit-packed; aligning puts the reader on a byte before the length test and the
    // next field.
    reader.AlignByte();
    // Compares bytes used since the record body began with the tag's length: with bytes left, they
    // are taken as a colour transform.
    if (reader.position - start < reader.currentTagLength) {
        colorTransform = std::make_unique<CZR_SwfColorTransform>();
        colorTransform->Read(reader);
        reader.AlignByte();
    }
    return static_cast<std::int64_t>(reader.position - start);
}

// The body is built apart so its length is known before the header goes in front of it; the return
// counts header and body.
std::int64_t CZR_SwfPlaceObject::Write(CZR_SwfBitBuffer& buffer) {
    const std::size_t before = buffer.GetByteCount();
    CZR_SwfBitBuffer body(4);
    body.WriteUI16(characterId);
    writtenIds.Note(characterId);
    body.WriteUI16(depth);
    writtenDepths.Note(depth);
    WriteOptional(body, matrix.get());
    body.Align();
    WriteOptional(body, colorTransform.get());
    body.Align();
    WriteRecordHeader(buffer, static_cast<std::uint32_t>(body.GetByteCount()), false);
    buffer.AppendBuffer(body);
    return static_cast<std::int64_t>(buffer.GetByteCount() - before);
}

void CZR_SwfPlaceObject::ShiftCharacterIds(int idOffset, int depthOffset, int) {
    characterId = Shifted(characterId, idOffset);
    depth = Shifted(depth, depthOffset);
}

// Made with limitGotoFrame2 off; every clip action list here comes from this, read or written.
std::unique_ptr<CZR_SwfDoAction> CZR_SwfClipAction::NewList() {
    auto list = std::make_unique<CZR_SwfDoAction>();
    list->limitGotoFrame2 = false;
    return list;
}

// Always makes a list of its own and copies the contents into it, so a copy never shares actions
// with the source; a source without a list gives an empty one rather than null.
CZR_SwfClipAction::CZR_SwfClipAction(const CZR_SwfClipAction& other)
    : eventFlags(other.eventFlags), actionRecordSize(other.actionRecordSize),
      keyCode(other.keyCode), actions(NewList()) {
    if (other.actions) {
        *actions = *other.actions;
    }
}

// Makes a list when the action has none, as after SetActions with null.
void CZR_SwfClipAction::AddRecord(std::unique_ptr<CZR_SwfActionRecord> record) {
    if (!actions) {
        actions = NewList();
    }
    actions->AddRecord(std::move(record));
}

void CZR_SwfClipAction::EndBranch() {
    if (actions) {
        actions->EndBranch();
    }
}

void CZR_SwfClipAction::SetTrackBranches(bool on) {
    if (actions) {
        actions->SetTrackBranches(on, false);
    }
}

// Leaves name and clip actions as they are; Clear drops those.
void CZR_SwfPlaceObject2::Reset() {
    characterId = 0;
    ratio = 0;
    clipDepth = 0;
    matrix.reset();
    colorTransformAlpha.reset();
    version = 4;
    hasClipActions = hasClipDepth = hasName = hasRatio = hasCharacter = isMove = false;
}

// Runs before each Read so nothing from a previous record stays.
void CZR_SwfPlaceObject2::Clear() {
    colorTransformAlpha.reset();
    name.clear();
    ClearClipActions();
    CZR_SwfPlaceObject::Clear();
}

void CZR_SwfPlaceObject2::SetCharacterId(std::uint16_t id) {
    characterId = id;
    hasCharacter = true;
}

void CZR_SwfPlaceObject2::SetName(const std::string& text) {
    name = text;
    hasName = true;
}

void CZR_SwfPlaceObject2::AddClipAction(std::unique_ptr<CZR_SwfClipAction> action) {
    if (!action) {
        return;
    }
    clipActions.push_back(std::move(action));
    hasClipActions = true;
}

void CZR_SwfPlaceObject2::ClearClipActions() {
    clipActions.clear();
    hasClipActions = false;
}

// SetCharacterId sets hasCharacter, which the copy of other.hasCharacter below then overrides.
CZR_SwfPlaceObject2& CZR_SwfPlaceObject2::operator=(const CZR_SwfPlaceObject2& other) {
    if (&other == this) {
        return *this;
    }
    SetCharacterId(other.characterId);
    depth = other.depth;
    name = other.name;
    ratio = other.ratio;
    clipDepth = other.clipDepth;
    if (other.matrix) {
        matrix = std::make_unique<CZR_SwfMatrix>(*other.matrix);
    }
    if (other.colorTransformAlpha) {
        colorTransformAlpha =
            std::make_unique<CZR_SwfColorTransformAlpha>(*other.colorTransformAlpha);
    }
    hasClipActions = other.hasClipActions;
    hasClipDepth = other.hasClipDepth;
    hasName = other.hasName;
    hasRatio = other.hasRatio;
    hasCharacter = other.hasCharacter;
    isMove = other.isMove;
    allEventFlags = other.allEventFlags;
    version = other.version;
    clipActions.clear();
    // Each clip action is copied through its copy constructor, so its action list is copied too.
    for (const auto& action : other.clipActions) {
        clipActions.push_back(std::make_unique<CZR_SwfClipAction>(*action));
    }
    return *this;
}

std::int64_t CZR_SwfPlaceObject2::Read(CZR_SwfReader& reader) {
    Clear();
    const std::uint64_t start = reader.position;
    const std::uint64_t end = BodyEnd(reader);
    const std::uint8_t flags = reader.ReadUI8();
    depth = reader.ReadUI16();
    readDepths.Note(depth);
    isMove = (flags & 0x01) != 0;
    if ((flags & 0x02) != 0) {
        SetCharacterId(reader.ReadUI16());
        readIds.Note(characterId);
    } else {
        // Clears the id while keeping the flag off; SetCharacterId alone would set hasCharacter.
        SetCharacterId(0);
        hasCharacter = false;
    }
    if ((flags & 0x04) != 0) {
        matrix = std::make_unique<CZR_SwfMatrix>();
        matrix->Read(reader);
    }
    reader.AlignByte();
    if ((flags & 0x08) != 0) {
        colorTransformAlpha = std::make_unique<CZR_SwfColorTransformAlpha>();
        colorTransformAlpha->Read(reader);
    }
    hasRatio = (flags & 0x10) != 0;
    ratio = hasRatio ? reader.ReadUI16() : 0;
    hasName = (flags & 0x20) != 0;
    if (hasName) {
        reader.ReadString(name, 0, false);
    }
    hasClipDepth = (flags & 0x40) != 0;
    clipDepth = hasClipDepth ? reader.ReadUI16() : 0;
    hasClipActions = (flags & 0x80) != 0;
    // The movie's version is taken only here because it decides the width of the clip event flags
    // read next and written later.
    if (hasClipActions) {
        version = reader.header.version;
        ReadClipActions(reader, end);
    }
    reader.AlignByte();
    return static_cast<std::int64_t>(reader.position - start);
}

// Layout: a reserved UI16, the union of all events, then per action its event flags, a UI32 size
// and that many bytes, ending at an event value of 0.
void CZR_SwfPlaceObject2::ReadClipActions(CZR_SwfReader& reader, std::uint64_t end) {
    const bool wide = version >= 6;
    const std::uint64_t flagBytes = wide ? 4 : 2;
    reader.AlignByte();
    if (!FieldFits(reader, end, 2 + flagBytes)) {
        return;
    }
    reader.ReadUI16();
    allEventFlags = static_cast<std::uint16_t>(ReadFlags(reader, wide));
    // Every field must lie in the body: a list cut before its end mark must not take the next
    // record's bytes for another clip event.
    while (FieldFits(reader, end, flagBytes)) {
        const std::uint32_t events = ReadFlags(reader, wide);
        if (events == 0) {
            return;
        }
        if (!FieldFits(reader, end, 4)) {
            return;
        }
        auto action = std::make_unique<CZR_SwfClipAction>(events);
        action->actionRecordSize = reader.ReadUI32();
        // The record's size decides where the next one starts; one that overruns the body is
        // damaged and ends the list.
        if (!FieldFits(reader, end, action->actionRecordSize)) {
            return;
        }
        // The size is bounded by the body end just above, so recordEnd never passes it.
        const std::uint64_t recordEnd = reader.position + action->actionRecordSize;
        // The key code sits inside the record's bytes, before its actions.
        if ((events & CZR_SwfClipAction::kKeyPress) != 0 && FieldFits(reader, recordEnd, 1)) {
            action->keyCode = reader.ReadUI8();
        }
        auto list = CZR_SwfClipAction::NewList();
        list->ReadActions(reader, recordEnd);
        // An empty list is dropped, leaving the empty one the constructor made.
        if (!list->records.empty() || !list->AfterEnd().empty()) {
            action->actions = std::move(list);
        }
        // Whatever the action list consumed, the next action starts where the size says.
        reader.Seek(recordEnd);
        clipActions.push_back(std::move(action));
    }
}

void CZR_SwfPlaceObject2::WriteBody(CZR_SwfBitBuffer& body, std::uint8_t writeVersion,
                                    std::size_t& clipDepthAt) {
    // The character bit follows hasCharacter, so a placement of character 0 keeps its id.
    std::uint8_t flags = 0;
    flags |= hasClipActions ? 0x80 : 0;
    flags |= hasClipDepth ? 0x40 : 0;
    flags |= hasName ? 0x20 : 0;
    flags |= hasRatio ? 0x10 : 0;
    flags |= colorTransformAlpha ? 0x08 : 0;
    flags |= matrix ? 0x04 : 0;
    flags |= hasCharacter ? 0x02 : 0;
    flags |= isMove ? 0x01 : 0;
    body.WriteUI8(flags);
    body.WriteUI16(depth);
    writtenDepths.Note(depth);
    if (hasCharacter) {
        body.WriteUI16(characterId);
        writtenIds.Note(characterId);
    }
    WriteOptional(body, matrix.get());
    body.Align();
    WriteOptional(body, colorTransformAlpha.get());
    body.Align();
    if (hasRatio) {
        body.WriteUI16(ratio);
    }
    if (hasName) {
        body.WriteString(name);
        body.WriteUI8(0);
    }
    // Measured before the field is written, so it is the field's own offset in the body; 0 when
    // there is none.
    clipDepthAt = hasClipDepth ? body.GetByteCount() : 0;
    if (hasClipDepth) {
        body.WriteUI16(clipDepth);
    }
    if (!hasClipActions) {
        return;
    }
    const bool wide = writeVersion >= 6;
    body.WriteUI16(0);
    // Rebuilt from the actions rather than taken from allEventFlags, so it covers every action
    // written.
    std::uint32_t all = 0;
    for (const auto& action : clipActions) {
        all |= action->eventFlags;
    }
    WriteFlags(body, all, wide);
    for (const auto& action : clipActions) {
        WriteFlags(body, action->eventFlags, wide);
        CZR_SwfBitBuffer record(writeVersion);
        if ((action->eventFlags & CZR_SwfClipAction::kKeyPress) != 0) {
            record.WriteUI8(action->keyCode);
        }
        // An action without a list is given an empty one, so its record still holds the actions'
        // end.
        if (!action->actions) {
            action->actions = CZR_SwfClipAction::NewList();
        }
        action->actions->omitHeader = true;
        action->actions->WriteActions(record, true);
        // The size counts the key code byte and the actions, as ReadClipActions expects to skip.
        body.WriteUI32(static_cast<std::uint32_t>(record.GetByteCount()));
        body.AppendBuffer(record);
    }
    // A zero event value of the same width ends the list.
    WriteFlags(body, 0, wide);
}

std::int64_t CZR_SwfPlaceObject2::Write(CZR_SwfBitBuffer& buffer) {
    CZR_SwfBitBuffer body(4);
    std::size_t clipDepthAt = 0;
    // The wider of the two versions wins: an object read from a version 7 movie still writes
    // 32-bit flags into a version 5 buffer, and one made in memory at version 4 writes them 32-bit
    // into a version 6 buffer.
    WriteBody(body, std::max(version, buffer.version), clipDepthAt);
    body.Align();
    WriteRecordHeader(buffer, static_cast<std::uint32_t>(body.GetByteCount()), false);
    buffer.AppendBuffer(body);
    return 1;
}

std::size_t CZR_SwfPlaceObject2::GetClipDepthOffset() {
    if (!hasClipDepth) {
        return 0;
    }
    CZR_SwfBitBuffer body(4);
    std::size_t clipDepthAt = 0;
    // A trial write of the body; it passes through WriteBody and so notes into the written ranges
    // like a real write.
    WriteBody(body, std::max<std::uint8_t>(version, 4), clipDepthAt);
    // Header size for that body length plus the field's offset in the body: a 2-byte header with
    // the clip depth at 7 in the body gives 9.
    return GetRecordHeader(static_cast<std::uint32_t>(body.GetByteCount()), false).size() +
           clipDepthAt;
}

void CZR_SwfPlaceObject2::ShiftCharacterIds(int idOffset, int depthOffset, int) {
    // Without a character the id is not written, so it is left alone; depth and clip depth clamp
    // at 0xFFFF instead of wrapping.
    if (hasCharacter) {
        characterId = Shifted(characterId, idOffset);
    }
    depth = ShiftedDepth(depth, depthOffset);
    if (hasClipDepth) {
        clipDepth = ShiftedDepth(clipDepth, depthOffset);
    }
}

} // namespace swftk
