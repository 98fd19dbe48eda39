/*
 * Reads and writes the button tags. DefineButton and DefineButton2 share one record reader and
 * writer. DefineButton2 adds a colour transform, filter bytes and blend mode to each record, plus
 * a chain of condition action lists linked by byte offsets. DefineButtonCxForm and
 * DefineButtonSound attach a colour transform and four sounds to a button id. Reads stay within
 * BodyEnd, set reader.damageNoted on lists or offsets that do not fit, and seek to a list's end
 * when its actions end elsewhere. Writes build a scratch body and prepend the short record header.
 */
#include "swftk/ZR_SwfButton.h"

#include "swftk/ZR_SwfBitBuffer.h"
#include "swftk/ZR_SwfReader.h"
#include "swftk/ZR_SwfTagFactory.h"

namespace swftk {

namespace {

// Always requests the short header; returns the bytes appended, header included.
std::int64_t WriteWithHeader(const CZR_SwfTag& tag, CZR_SwfBitBuffer& buffer,
                             CZR_SwfBitBuffer& body) {
    const std::size_t before = buffer.GetByteCount();
    body.Align();
    tag.WriteRecordHeader(buffer, static_cast<std::uint32_t>(body.GetByteCount()), false);
    buffer.AppendBuffer(body);
    return static_cast<std::int64_t>(buffer.GetByteCount() - before);
}

// Wraps modulo 65536 through the cast, for ids and depths alike.
std::uint16_t Shifted(std::uint16_t value, int offset) {
    return static_cast<std::uint16_t>(value + offset);
}

// Each action list that this file reads or copies is created here, so all share the same
// limitGotoFrame2 setting.
std::unique_ptr<CZR_SwfDoAction> NewButtonList() {
    auto list = std::make_unique<CZR_SwfDoAction>();
    list->limitGotoFrame2 = false;
    return list;
}

// A list of a button as its owner would write it: no header, its End action included.
std::unique_ptr<CZR_SwfDoAction> CopyList(const CZR_SwfDoAction& other) {
    auto list = NewButtonList();
    *list = other;
    return list;
}

// Bytes of one filter starting at `at`, from its kind; 0 when it does not fit before end.
std::uint64_t FilterSize(std::span<const std::uint8_t> data, std::uint64_t at, std::uint64_t end) {
    if (at >= end) {
        return 0;
    }
    std::uint64_t size = 0;
    switch (data[at]) {
    case 0: // drop shadow
        size = 1 + 23;
        break;
    case 1: // blur
        size = 1 + 9;
        break;
    case 2: // glow
        size = 1 + 15;
        break;
    case 3: // bevel
        size = 1 + 27;
        break;
    case 4: // gradient glow
    case 7: // gradient bevel
        // The colour count byte must itself lie before end; otherwise the size is 0.
        size = at + 1 < end ? 1 + 1 + 5 * std::uint64_t(data[at + 1]) + 19 : 0;
        break;
    case 5: // convolution
        size = at + 2 < end ? 1 + 2 + 8 + 4 * std::uint64_t(data[at + 1]) * data[at + 2] + 5 : 0;
        break;
    case 6: // colour matrix
        size = 1 + 80;
        break;
    default:
        return 0;
    }
    // A filter running past end also yields 0, which ReadFilters treats as failure.
    return size <= end - at ? size : 0;
}

// The filter list's bytes (its count included); false when it does not fit the body.
bool ReadFilters(CZR_SwfReader& reader, std::uint64_t end, std::vector<std::uint8_t>& out) {
    if (reader.position >= end) {
        return false;
    }
    const std::uint8_t count = reader.Bytes()[reader.position];
    std::uint64_t at = reader.position + 1;
    for (int i = 0; i < count; ++i) {
        const std::uint64_t size = FilterSize(reader.Bytes(), at, end);
        if (size == 0) {
            return false;
        }
        at += size;
    }
    // Takes the count byte and all filters in one read; a blur then a glow give 1+10+16 = 27
    // bytes.
    reader.ReadBytes(out, at - reader.position);
    return true;
}

} // namespace

// Deep-copies the matrix and colour transform, so the copy owns its own; null ones stay null.
CZR_SwfButtonRecord::CZR_SwfButtonRecord(const CZR_SwfButtonRecord& other)
    : flags(other.flags), characterId(other.characterId), depth(other.depth),
      matrix(other.matrix ? std::make_unique<CZR_SwfMatrix>(*other.matrix) : nullptr),
      colorTransform(other.colorTransform
                         ? std::make_unique<CZR_SwfColorTransformAlpha>(*other.colorTransform)
                         : nullptr),
      filters(other.filters), blendMode(other.blendMode) {}

void CZR_SwfDefineButton::Clear() {
    records.clear();
    actionLists.clear();
}

// A null record is ignored.
void CZR_SwfDefineButton::AddRecord(std::unique_ptr<CZR_SwfButtonRecord> record) {
    if (record) {
        records.push_back(std::move(record));
    }
}

void CZR_SwfDefineButton::AddActionList(std::unique_ptr<CZR_SwfDoAction> list) {
    if (list) {
        actionLists.push_back(std::move(list));
    }
}

// The call sits left of && so every list is retargeted even after one fails; the result is true
// only if all succeed.
bool CZR_SwfDefineButton::SetRetarget(const char* prefix) {
    bool ok = true;
    for (const auto& list : actionLists) {
        ok = list->SetRetarget(prefix) && ok;
    }
    return ok;
}

void CZR_SwfDefineButton::ReadRecords(CZR_SwfReader& reader, std::uint64_t end,
                                      bool withTransform) {
    while (reader.position < end) {
        const std::uint8_t flags = reader.ReadUI8();
        // The zero flags byte ending the list is consumed here.
        if (flags == 0) {
            return;
        }
        auto record = std::make_unique<CZR_SwfButtonRecord>();
        record->flags = flags;
        record->characterId = reader.ReadUI16();
        record->depth = reader.ReadUI16();
        // The matrix, and in DefineButton2 the colour transform, each start on a byte boundary.
        reader.AlignByte();
        record->matrix = std::make_unique<CZR_SwfMatrix>();
        record->matrix->Read(reader);
        if (withTransform) {
            reader.AlignByte();
            record->colorTransform = std::make_unique<CZR_SwfColorTransformAlpha>();
            record->colorTransform->Read(reader);
            reader.AlignByte();
            if ((flags & CZR_SwfButtonRecord::kHasFilters) != 0 &&
                !ReadFilters(reader, end, record->filters)) {
                // A filter list that does not fit abandons the rest of the body.
                reader.damageNoted = true;
                reader.Seek(end);
            }
            if ((flags & CZR_SwfButtonRecord::kHasBlendMode) != 0) {
                record->blendMode = reader.ReadUI8();
            }
        }
        records.push_back(std::move(record));
    }
    // The list ran to the body's end without its closing 0.
    reader.damageNoted = true;
}

// Records without a matrix write an identity one, and without a colour transform a
// default-constructed one.
void CZR_SwfDefineButton::WriteRecords(CZR_SwfBitBuffer& body, bool withTransform) const {
    for (const auto& record : records) {
        body.WriteUI8(record->flags);
        body.WriteUI16(record->characterId);
        body.WriteUI16(record->depth);
        body.Align();
        CZR_SwfMatrix identity;
        identity.SetIdentity();
        (record->matrix ? *record->matrix : identity).Write(body);
        body.Align();
        if (withTransform) {
            CZR_SwfColorTransformAlpha none;
            (record->colorTransform ? *record->colorTransform : none).Write(body);
            body.Align();
            if ((record->flags & CZR_SwfButtonRecord::kHasFilters) != 0) {
                // A filters flag with no stored bytes writes a single 0, a filter count of zero,
                // so the flag still matches the body.
                body.AppendBytes(record->filters.empty() ? std::vector<std::uint8_t>{0}
                                                         : record->filters);
            }
            if ((record->flags & CZR_SwfButtonRecord::kHasBlendMode) != 0) {
                body.WriteUI8(record->blendMode);
            }
        }
    }
    // The closing flags byte 0 that ReadRecords stops at.
    body.WriteUI8(0);
}

std::int64_t CZR_SwfDefineButton::Read(CZR_SwfReader& reader) {
    const std::uint64_t start = reader.position;
    const std::uint64_t end = BodyEnd(reader);
    Clear();
    characterId = reader.ReadUI16();
    ReadRecords(reader, end, false);
    // Records filled the body: the button has no action list.
    if (reader.position >= end) {
        return static_cast<std::int64_t>(reader.position - start);
    }
    auto list = NewButtonList();
    list->ReadActions(reader, end);
    actionLists.push_back(std::move(list));
    return static_cast<std::int64_t>(reader.position - start);
}

// Every list is written in turn, though Read produces at most one.
std::int64_t CZR_SwfDefineButton::Write(CZR_SwfBitBuffer& buffer) {
    CZR_SwfBitBuffer body(buffer.version);
    body.WriteUI16(characterId);
    WriteRecords(body, false);
    for (const auto& list : actionLists) {
        list->WriteActions(body, false);
    }
    return WriteWithHeader(*this, buffer, body);
}

// Ids and depths wrap modulo 65536.
void CZR_SwfDefineButton::ShiftCharacterIds(int idOffset, int depthOffset, int frameOffset) {
    characterId = Shifted(characterId, idOffset);
    for (const auto& record : records) {
        record->characterId = Shifted(record->characterId, idOffset);
        record->depth = Shifted(record->depth, depthOffset);
    }
    // With frameOffset 0 the action lists are left as they are, even for nonzero id or depth
    // offsets.
    if (frameOffset == 0) {
        return;
    }
    for (const auto& list : actionLists) {
        list->ShiftCharacterIds(idOffset, depthOffset, frameOffset);
    }
}

// The base is default-constructed and filled by hand: records are deep-copied through the record
// copy constructor, and lists through CopyList.
CZR_SwfDefineButton2::CZR_SwfDefineButton2(const CZR_SwfDefineButton2& other)
    : CZR_SwfDefineButton(), conditions(other.conditions), trackAsMenu(other.trackAsMenu) {
    characterId = other.characterId;
    for (const auto& record : other.records) {
        records.push_back(std::make_unique<CZR_SwfButtonRecord>(*record));
    }
    for (const auto& list : other.actionLists) {
        actionLists.push_back(CopyList(*list));
    }
}

// Read calls this virtual Clear, so a re-read DefineButton2 also starts with no conditions and
// trackAsMenu 0.
void CZR_SwfDefineButton2::Clear() {
    CZR_SwfDefineButton::Clear();
    conditions.clear();
    trackAsMenu = 0;
}

// Pushes the condition and the list together, keeping both vectors index-aligned; a null list adds
// neither.
bool CZR_SwfDefineButton2::AddConditionAction(std::uint16_t word,
                                              std::unique_ptr<CZR_SwfDoAction> list) {
    if (!list) {
        return false;
    }
    conditions.push_back(word);
    actionLists.push_back(std::move(list));
    return true;
}

std::int64_t CZR_SwfDefineButton2::Read(CZR_SwfReader& reader) {
    const std::uint64_t start = reader.position;
    const std::uint64_t end = BodyEnd(reader);
    Clear();
    characterId = reader.ReadUI16();
    trackAsMenu = reader.ReadUI8();
    // Offset from this field to the first condition action; 0 means the button has none.
    std::uint16_t offset = reader.ReadUI16();
    ReadRecords(reader, end, true);
    // Each condition action is read within the body; the loop ends with the body at the latest.
    while (offset != 0 && reader.position < end) {
        // Each condition action's offset counts from its own start: at 40 with offset 12, its list
        // ends at 52.
        const std::uint64_t at = reader.position;
        offset = reader.ReadUI16();
        conditions.push_back(reader.ReadUI16());
        // An offset reaching past the body is noted and clamped to the body's end.
        if (offset != 0 && at + offset > end) {
            reader.damageNoted = true;
        }
        // An offset of 0 marks the last condition action, which runs to the body's end.
        const std::uint64_t listEnd = offset != 0 ? std::min<std::uint64_t>(at + offset, end) : end;
        auto list = NewButtonList();
        list->ReadActions(reader, listEnd);
        actionLists.push_back(std::move(list));
        // Reading resumes exactly at listEnd. Overrunning it is damage; stopping short just skips
        // the gap.
        if (offset != 0 && reader.position != listEnd) {
            reader.damageNoted = reader.damageNoted || reader.position > listEnd;
            reader.Seek(listEnd);
        }
    }
    return static_cast<std::int64_t>(reader.position - start);
}

std::int64_t CZR_SwfDefineButton2::Write(CZR_SwfBitBuffer& buffer) {
    CZR_SwfBitBuffer body(buffer.version);
    body.WriteUI16(characterId);
    body.WriteUI8(trackAsMenu);
    CZR_SwfBitBuffer block(buffer.version);
    WriteRecords(block, true);
    // Records block plus the 2 bytes of this offset field; a 20-byte block gives 22. It is 0 when
    // no list follows.
    body.WriteUI16(actionLists.empty() ? 0 : static_cast<std::uint16_t>(block.GetByteCount() + 2));
    body.AppendBuffer(block);
    for (std::size_t j = 0; j < actionLists.size(); ++j) {
        CZR_SwfBitBuffer scratch(buffer.version);
        actionLists[j]->WriteActions(scratch, false);
        scratch.Align();
        const bool last = j + 1 == actionLists.size();
        // Each non-last offset is its action bytes plus 4, the offset and condition fields; the
        // last is 0, ending the chain Read follows.
        body.WriteUI16(last ? 0 : static_cast<std::uint16_t>(scratch.GetByteCount() + 4));
        // A list without a matching condition writes condition 0.
        body.WriteUI16(j < conditions.size() ? conditions[j] : 0);
        body.AppendBuffer(scratch);
    }
    return WriteWithHeader(*this, buffer, body);
}

std::int64_t CZR_SwfDefineButtonCxForm::Read(CZR_SwfReader& reader) {
    const std::uint64_t start = reader.position;
    characterId = reader.ReadUI16();
    // Reset first so fields absent from this record do not keep earlier values.
    colorTransform->Reset();
    colorTransform->Read(reader);
    // The transform is bit-packed; aligning leaves the position on a whole byte.
    reader.AlignByte();
    return static_cast<std::int64_t>(reader.position - start);
}

std::int64_t CZR_SwfDefineButtonCxForm::Write(CZR_SwfBitBuffer& buffer) {
    CZR_SwfBitBuffer body(buffer.version);
    body.WriteUI16(characterId);
    colorTransform->Write(body);
    return WriteWithHeader(*this, buffer, body);
}

void CZR_SwfDefineButtonCxForm::ShiftCharacterIds(int idOffset, int, int) {
    characterId = Shifted(characterId, idOffset);
}

std::int64_t CZR_SwfDefineButtonSound::Read(CZR_SwfReader& reader) {
    const std::uint64_t start = reader.position;
    const std::uint64_t end = BodyEnd(reader);
    characterId = reader.ReadUI16();
    for (std::size_t i = 0; i < soundIds.size(); ++i) {
        soundIds[i] = reader.ReadUI16();
        // Each slot is reset, so a slot with sound id 0 holds default info and reads none.
        soundInfos[i].Reset();
        if (soundIds[i] != 0) {
            soundInfos[i].Read(reader, end);
        }
    }
    return static_cast<std::int64_t>(reader.position - start);
}

std::int64_t CZR_SwfDefineButtonSound::Write(CZR_SwfBitBuffer& buffer) {
    CZR_SwfBitBuffer body(buffer.version);
    body.WriteUI16(characterId);
    for (std::size_t i = 0; i < soundIds.size(); ++i) {
        body.WriteUI16(soundIds[i]);
        if (soundIds[i] != 0) {
            soundInfos[i].Write(body);
        }
    }
    return WriteWithHeader(*this, buffer, body);
}

void CZR_SwfDefineButtonSound::ShiftCharacterIds(int idOffset, int, int) {
    characterId = Shifted(characterId, idOffset);
    for (auto& id : soundIds) {
        // Id 0 means no sound in that slot and stays 0.
        id = id != 0 ? Shifted(id, idOffset) : 0;
    }
}

} // namespace swftk
