/*
 * Reads, filters and writes action lists for DoAction, for clip actions and buttons, and for
 * DoInitAction, keeping jumps and block sizes correct when the written bytes differ from the read
 * ones. ResolveBranches measures each record's encoded byte position. From that it stores, for
 * every branch, the run of records it jumps over, and for every block-opening action, the runs its
 * size fields cover. ComputeLayout re-measures those runs after dropping filtered records and
 * applying a retarget prefix, and derives new offsets and sizes, which WriteActions emits.
 * SetRetarget runs the same layout to refuse a prefix that would overflow a field.
 */
#include "swftk/ZR_SwfDoAction.h"

#include "swftk/ZR_SwfBitBuffer.h"
#include "swftk/ZR_SwfReader.h"
#include "swftk/ZR_SwfTagFactory.h"

#include <algorithm>
#include <limits>

namespace swftk {

namespace {

// Action codes the filters compare against; a GotoFrame is also checked with dynamic_cast before
// its frame is read.
constexpr std::uint8_t kStop = 0x07;
constexpr std::uint8_t kPlay = 0x06;
constexpr std::uint8_t kGotoFrame = 0x81;
// The most size fields one block-opening action carries, so every sizes array has room for all of
// them.
constexpr int kMaxBlockFields = 3;

// The four codes whose actions carry sizes for the records after them; BlockSizes decides where
// each keeps them.
bool OpensBlocks(std::uint8_t code) {
    return code == 0x94 || code == 0x9B || code == 0x8E || code == 0x8F;
}

// The size fields of an action that opens blocks of the actions after it: the body of a
// function, of a with-block, or the try, catch and finally blocks. Their count.
int BlockSizes(const CZR_SwfActionRecord& record, std::uint16_t (&sizes)[kMaxBlockFields]) {
    const std::uint8_t code = record.GetActionCode();
    if (!OpensBlocks(code)) {
        return 0;
    }
    // Typed records hold the size as a field; only an unparsed record needs the byte positions
    // read below.
    if (const auto* with = dynamic_cast<const CZR_SwfActionWith*>(&record)) {
        sizes[0] = with->size;
        return 1;
    }
    if (const auto* function = dynamic_cast<const CZR_SwfActionDefineFunction*>(&record)) {
        sizes[0] = function->codeSize;
        return 1;
    }
    const auto* raw = dynamic_cast<const CZR_SwfActionUnknown*>(&record);
    if (raw == nullptr) {
        return 0;
    }
    const std::vector<std::uint8_t>& data = raw->data;
    // Little-endian 16-bit value at byte i; each caller checks data.size() first.
    auto at = [&](std::size_t i) { return std::uint16_t(data[i] | data[i + 1] << 8); };
    // For these two codes the size is the last two data bytes: five data bytes give bytes 3 and 4.
    if ((code == 0x9B || code == 0x8E) && data.size() >= 2) {
        sizes[0] = at(data.size() - 2);
        return 1;
    }
    if (code == 0x94 && data.size() >= 2) {
        sizes[0] = at(0);
        return 1;
    }
    // Three sizes at bytes 1, 3 and 5, so seven bytes are needed.
    if (code == 0x8F && data.size() >= 7) {
        sizes[0] = at(1);
        sizes[1] = at(3);
        sizes[2] = at(5);
        return 3;
    }
    // A raw record too short for its fields counts as opening no block, so no Block is made and
    // its bytes are never rewritten.
    return 0;
}

// Writes a block-opening action with new size fields.
void WriteWithSizes(CZR_SwfActionRecord& record, const std::uint16_t* sizes,
                    CZR_SwfBitBuffer& buffer) {
    if (auto* with = dynamic_cast<CZR_SwfActionWith*>(&record)) {
        // A copy is written so the stored record keeps its read size, which the next
        // ResolveBranches measures from.
        CZR_SwfActionWith copy = *with;
        copy.size = sizes[0];
        copy.Write(buffer);
        return;
    }
    if (auto* function = dynamic_cast<CZR_SwfActionDefineFunction*>(&record)) {
        CZR_SwfActionDefineFunction copy = *function;
        copy.codeSize = sizes[0];
        copy.Write(buffer);
        return;
    }
    // Only records owning a Block reach here, and BlockSizes makes those only from With,
    // DefineFunction or raw records, so the rest are raw.
    CZR_SwfActionUnknown copy = static_cast<CZR_SwfActionUnknown&>(record);
    auto put = [&](std::size_t i, std::uint16_t value) {
        copy.data[i] = std::uint8_t(value);
        copy.data[i + 1] = std::uint8_t(value >> 8);
    };
    if (copy.code == 0x8F) {
        put(1, sizes[0]);
        put(3, sizes[1]);
        put(5, sizes[2]);
    } else if (copy.code == 0x94) {
        put(0, sizes[0]);
    } else {
        // The remaining codes keep their size in the last two bytes, matching where BlockSizes
        // reads it.
        put(copy.data.size() - 2, sizes[0]);
    }
    copy.Write(buffer);
}

} // namespace

// The record list gets a callback that re-runs ResolveBranches, so spans and blocks follow its
// changes.
CZR_SwfDoAction::CZR_SwfDoAction() : records([this] { ResolveBranches(); }) {}

// One write's plan: which records are left out, where each kept record starts, each branch's
// offset by record index and each Block's size by block index.
struct CZR_SwfDoAction::Layout {
    std::vector<bool> dropped;
    // Written bytes before each record; the last entry is the total.
    std::vector<std::uint64_t> before;
    std::vector<std::int16_t> offsets;
    std::vector<std::uint16_t> sizes;
};

// False when any record, branch offset or block size would not fit its field; the layout is filled
// either way.
bool CZR_SwfDoAction::ComputeLayout(Layout& layout) const {
    const std::size_t count = records.size();
    layout.dropped.assign(count, false);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t code = records[i]->GetActionCode();
        if (dropStop && code == kStop) {
            layout.dropped[i] = true;
        }
        const auto* gotoRecord = code == kGotoFrame
                                     ? dynamic_cast<const CZR_SwfActionGotoFrame*>(records[i].get())
                                     : nullptr;
        // A GotoFrame to gotoFrame is dropped together with a Play directly after it; a Play
        // elsewhere stays.
        if (dropGotoPlay && gotoRecord != nullptr && gotoRecord->frame == gotoFrame) {
            layout.dropped[i] = true;
            if (i + 1 < count && records[i + 1]->GetActionCode() == kPlay) {
                layout.dropped[i + 1] = true;
            }
        }
    }
    bool fits = true;
    layout.before.assign(count + 1, 0);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t length = records[i]->GetLength();
        // A length of 3 or more is a 3-byte head plus a body whose 16-bit length must hold it:
        // 65538 fits, 65539 does not.
        fits = fits && (length < 3 || length - 3 <= 0xFFFF);
        // Dropped records add no bytes, so every span covering them shrinks by their length.
        layout.before[i + 1] = layout.before[i] + (layout.dropped[i] ? 0 : length);
    }
    // Kept bytes of records [begin, end), clamped so a span running past the list measures up to
    // the total.
    auto bytes = [&](std::size_t begin, std::size_t end) {
        begin = std::min(begin, count);
        end = std::clamp(end, begin, count);
        return layout.before[end] - layout.before[begin];
    };
    layout.offsets.assign(count, 0);
    for (std::size_t i = 0; i < count; ++i) {
        const CZR_SwfActionBranch* found = records[i]->AsBranch();
        if (found == nullptr) {
            continue;
        }
        const CZR_SwfActionBranch& branch = *found;
        std::int64_t offset = branch.offset;
        // The offset is re-derived when zero, or under a rewrite when the span ends on a record
        // boundary; an inexact span keeps its read offset.
        if (branch.offset == 0 || (Rewrites() && branch.spanExact)) {
            const auto span = static_cast<std::int64_t>(bytes(branch.spanBegin, branch.spanEnd));
            // A span holding the branch itself is backward: records 2..4 with the branch at 4,
            // measuring 20 bytes, give -20, counted from the branch's end.
            offset = branch.spanBegin <= i && branch.spanEnd > i ? -span : span;
        }
        fits = fits && offset >= std::numeric_limits<std::int16_t>::min() &&
               offset <= std::numeric_limits<std::int16_t>::max();
        layout.offsets[i] = static_cast<std::int16_t>(offset);
    }
    layout.sizes.assign(blocks.size(), 0);
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        const Block& block = blocks[b];
        std::uint16_t stored[kMaxBlockFields] = {};
        // The read size is the fallback when nothing is rewritten or the block ends inside a
        // record.
        BlockSizes(*records[block.record], stored);
        std::uint64_t size = stored[block.field];
        if (Rewrites() && block.exact) {
            size = bytes(block.begin, block.end);
        }
        fits = fits && size <= 0xFFFF;
        layout.sizes[b] = static_cast<std::uint16_t>(size);
    }
    return fits;
}

std::int64_t CZR_SwfDoAction::WriteActions(CZR_SwfBitBuffer& buffer, bool withHeader) {
    const std::size_t before = buffer.GetByteCount();
    const bool header = withHeader && !omitHeader;
    // Kept bytes go out verbatim only without rewrites; a filter or prefix forces the records to
    // be re-encoded. The extra 6 reserved bytes match a long tag header.
    if (const auto kept = records.KeptToWrite(); !kept.list.empty() && !Rewrites()) {
        // Unread records write back as they were read.
        const std::size_t length = kept.list.size() + kept.after.size();
        buffer.Reserve(buffer.GetSize() + 6 + length);
        if (header) {
            WriteRecordHeader(buffer, static_cast<std::uint32_t>(length), true);
        }
        buffer.AppendBytes(kept.list.data(), kept.list.size());
        buffer.AppendBytes(kept.after.data(), kept.after.size());
        return static_cast<std::int64_t>(buffer.GetByteCount() - before);
    }
    const std::size_t at = header ? OpenRecord(buffer) : 0;
    Layout layout;
    // A list that no longer fits is still written; SetRetarget refuses to make one.
    (void)ComputeLayout(layout);
    std::size_t nextBlock = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        CZR_SwfActionRecord& record = *records[i];
        std::uint16_t sizes[kMaxBlockFields] = {};
        bool hasBlock = false;
        // Blocks are in record order, so one cursor gathers all size fields of record i; it
        // advances past dropped records too, keeping later records matched to their blocks.
        while (nextBlock < blocks.size() && blocks[nextBlock].record == i) {
            sizes[blocks[nextBlock].field] = layout.sizes[nextBlock];
            hasBlock = true;
            ++nextBlock;
        }
        if (layout.dropped[i]) {
            continue;
        }
        // A branch always writes the layout offset, never the stored one.
        if (const CZR_SwfActionBranch* branch = record.AsBranch()) {
            branch->WriteWithOffset(buffer, layout.offsets[i]);
        } else if (hasBlock) {
            WriteWithSizes(record, sizes, buffer);
        } else {
            record.Write(buffer);
        }
    }
    // The End action closes every list, an empty one too: lists inside clip actions and
    // buttons need it, and a movie's empty DoAction is written back as it was.
    buffer.WriteUI8(0);
    // Bytes read after the End action follow it unchanged, since a branch may jump into them.
    buffer.AppendBytes(records.AfterEnd());
    if (header) {
        CloseRecord(buffer, at, true);
    }
    return static_cast<std::int64_t>(buffer.GetByteCount() - before);
}

std::int64_t CZR_SwfDoAction::Read(CZR_SwfReader& reader) {
    // Without limitGotoFrame2 the list reads to the end of the reader's data rather than the tag
    // body.
    if (!limitGotoFrame2) {
        return ReadActions(reader, reader.Bytes().size());
    }
    return ReadList(reader, BodyEnd(reader), true);
}

std::int64_t CZR_SwfDoAction::ReadActions(CZR_SwfReader& reader, std::uint64_t end) {
    return ReadList(reader, end, false);
}

std::int64_t CZR_SwfDoAction::ReadList(CZR_SwfReader& reader, std::uint64_t end,
                                       bool mayLeaveUnwalked) {
    const std::uint64_t start = reader.position;
    trackBranches = false;
    records.Read(reader, end, limitGotoFrame2 ? end : 0, mayLeaveUnwalked);
    trackBranches = true;
    // Branches resolve only when no bytes were kept unwalked.
    if (records.KeptView().empty()) {
        ResolveBranches();
    }
    return static_cast<std::int64_t>(reader.position - start);
}

std::uint32_t CZR_SwfDoAction::AddRecord(std::unique_ptr<CZR_SwfActionRecord> record) {
    const std::uint32_t length = record->GetLength();
    // While tracking, each record added after an open branch lengthens its offset: records of 5
    // and 3 bytes add 8, so it jumps past all of them until EndBranch.
    if (trackBranches) {
        if (!branches.empty()) {
            CZR_SwfActionBranch& open = *branches.back();
            open.offset = static_cast<std::int16_t>(open.offset + static_cast<int>(length));
        }
        if (CZR_SwfActionBranch* branch = record->AsBranch()) {
            branches.push_back(branch);
        }
    }
    records.push_back(std::move(record));
    return length;
}

void CZR_SwfDoAction::SetRecords(ActionRecordList list) {
    Clear();
    records = std::move(list);
    ResolveBranches();
}

void CZR_SwfDoAction::Clear() {
    branches.clear();
    blocks.clear();
    records.Clear();
}

// Sets every branch's span and rebuilds blocks from current lengths; branch offsets themselves are
// not changed.
void CZR_SwfDoAction::ResolveBranches() {
    const std::size_t count = records.size();
    // Byte position of each record as encoded now; the last entry is the total.
    std::vector<std::uint64_t> at(count + 1, 0);
    for (std::size_t i = 0; i < count; ++i) {
        at[i + 1] = at[i] + records[i]->GetLength();
    }
    // The first record that starts at or after a byte position (count when none does).
    auto firstFrom = [&](std::uint64_t position) {
        return static_cast<std::size_t>(std::lower_bound(at.begin(), at.end(), position) -
                                        at.begin());
    };
    blocks.clear();
    for (std::size_t i = 0; i < count; ++i) {
        const CZR_SwfActionRecord& record = *records[i];
        if (CZR_SwfActionBranch* found = records[i]->AsBranch()) {
            CZR_SwfActionBranch& branch = *found;
            const std::int64_t offset = branch.offset;
            // Offsets count from the end of the branch: a branch ending at byte 40 with offset 12
            // targets byte 52.
            const auto target = static_cast<std::int64_t>(at[i + 1]) + offset;
            if (offset > 0) {
                // Forward over the records that start before the target.
                branch.spanBegin = i + 1;
                // With records starting at 40, 45 and 52, target 52 ends the span exactly at the
                // record at 52; target 50 lands inside a record and also ends it there, but
                // inexact.
                branch.spanEnd = std::min(firstFrom(std::uint64_t(target)), count);
                branch.spanExact = std::uint64_t(target) <= at[count] &&
                                   at[branch.spanEnd] == std::uint64_t(target);
            } else if (offset < 0) {
                // Backward from the branch itself to the record holding the target.
                const std::uint64_t from = target > 0 ? std::uint64_t(target) : 0;
                std::size_t first = firstFrom(from);
                // Steps back to the record holding the target: starts 0, 10, 20 and target 15 give
                // index 2, moved to 1.
                if (first > i || at[first] > from) {
                    first = first == 0 ? 0 : first - 1;
                }
                branch.spanBegin = std::min(first, i);
                branch.spanEnd = i + 1;
                branch.spanExact = target >= 0 && at[branch.spanBegin] == std::uint64_t(target);
            } else {
                // A zero offset covers no records, so re-deriving it always gives zero again.
                branch.spanBegin = branch.spanEnd = i + 1;
                branch.spanExact = true;
            }
            continue;
        }
        std::uint16_t sizes[kMaxBlockFields] = {};
        const int fields = BlockSizes(record, sizes);
        // Size fields follow each other: sizes 10 and 4 after an action ending at 30 cover bytes
        // 30..40 and 40..44.
        std::uint64_t boundary = at[i + 1];
        for (int field = 0; field < fields; ++field) {
            const std::size_t begin = firstFrom(boundary);
            boundary += sizes[field];
            const std::size_t end = firstFrom(boundary);
            // A boundary past the total makes firstFrom return count + 1, which counts as inexact,
            // as does one ending inside a record.
            blocks.push_back({i, field, begin, end, end <= count && at[end] == boundary});
        }
    }
}

// Closes the most recently opened branch and re-resolves spans with its offset now final.
void CZR_SwfDoAction::EndBranch() {
    if (!branches.empty()) {
        branches.pop_back();
    }
    ResolveBranches();
}

void CZR_SwfDoAction::SetTrackBranches(bool on, bool forgetOpen) {
    trackBranches = on;
    if (forgetOpen) {
        branches.clear();
    }
}

// The stored prefix (empty for null) is what makes Rewrites true.
void CZR_SwfDoAction::ApplyRetarget(const char* prefix) {
    retarget = prefix != nullptr ? prefix : "";
    // Raw records keep their bytes: only the typed ones take the prefix.
    for (auto& record : records) {
        if (auto* target = dynamic_cast<CZR_SwfActionSetTarget*>(record.get())) {
            target->SetRetarget(prefix);
        } else if (auto* push = dynamic_cast<CZR_SwfActionPush*>(record.get())) {
            push->SetRetarget(prefix);
        } else if (auto* pool = dynamic_cast<CZR_SwfActionConstantPool*>(record.get())) {
            pool->SetRetarget(prefix);
        }
    }
}

bool CZR_SwfDoAction::SetRetarget(const char* prefix) {
    // Applies the prefix and measures; on overflow it restores the previous one, an empty one as
    // null.
    const std::string previous = retarget;
    ApplyRetarget(prefix);
    Layout layout;
    if (ComputeLayout(layout)) {
        return true;
    }
    ApplyRetarget(previous.empty() ? nullptr : previous.c_str());
    return false;
}

void CZR_SwfDoAction::ShiftCharacterIds(int idOffset, int depthOffset, int frameOffset) {
    for (auto& record : records) {
        record->ShiftFrames(idOffset, depthOffset, frameOffset);
    }
}

// Copies through bytes: the other list is written without a header and read back into this one,
// which also resolves its branches.
CZR_SwfDoAction& CZR_SwfDoAction::operator=(const CZR_SwfDoAction& other) {
    if (&other == this) {
        return *this;
    }
    omitHeader = other.omitHeader;
    dropStop = other.dropStop;
    dropGotoPlay = other.dropGotoPlay;
    gotoFrame = other.gotoFrame;
    CZR_SwfBitBuffer scratch(4);
    // Writing leaves the other list as it was; the records' Write is not const.
    const_cast<CZR_SwfDoAction&>(other).WriteActions(scratch, false);
    CZR_SwfReader reader;
    if (reader.LoadFromBuffer(scratch)) {
        ReadActions(reader, reader.Bytes().size());
    }
    return *this;
}

std::int64_t CZR_SwfDoInitAction::Read(CZR_SwfReader& reader) {
    const std::uint64_t start = reader.position;
    const std::uint64_t end = BodyEnd(reader);
    // The first two body bytes are the sprite id, read before the actions.
    spriteId = reader.ReadUI16();
    // GotoFrame2 learns the body's end as in DoAction, so a zero byte after it is not taken
    // for the End action and the actions after it are kept.
    records.Read(reader, end, end, true);
    return static_cast<std::int64_t>(reader.position - start);
}

std::int64_t CZR_SwfDoInitAction::Write(CZR_SwfBitBuffer& buffer) {
    const std::size_t before = buffer.GetByteCount();
    // There are no filters here, so kept bytes are written back whenever present; the length
    // includes the 2-byte sprite id.
    if (const auto kept = records.KeptToWrite(); !kept.list.empty()) {
        const std::size_t length = 2 + kept.list.size() + kept.after.size();
        buffer.Reserve(buffer.GetSize() + 6 + length);
        WriteRecordHeader(buffer, static_cast<std::uint32_t>(length), true);
        buffer.WriteUI16(spriteId);
        buffer.AppendBytes(kept.list.data(), kept.list.size());
        buffer.AppendBytes(kept.after.data(), kept.after.size());
        return static_cast<std::int64_t>(buffer.GetByteCount() - before);
    }
    const std::size_t at = OpenRecord(buffer);
    buffer.WriteUI16(spriteId);
    // No branch or block rewriting: each record writes its own bytes.
    for (auto& record : records) {
        record->Write(buffer);
    }
    buffer.WriteUI8(0);
    buffer.AppendBytes(records.AfterEnd());
    CloseRecord(buffer, at, true);
    return static_cast<std::int64_t>(buffer.GetByteCount() - before);
}

void CZR_SwfDoInitAction::ShiftCharacterIds(int idOffset, int, int) {
    // Wraps modulo 65536: id 65535 shifted by 1 becomes 0.
    spriteId = static_cast<std::uint16_t>(spriteId + idOffset);
}

} // namespace swftk
