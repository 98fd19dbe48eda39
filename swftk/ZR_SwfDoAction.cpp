#include "swftk/ZR_SwfDoAction.h"

#include "swftk/ZR_SwfBitBuffer.h"
#include "swftk/ZR_SwfReader.h"
#include "swftk/ZR_SwfTagFactory.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <string_view>

namespace swftk {

namespace {

constexpr std::uint8_t kStop = 0x07;
constexpr std::uint8_t kPlay = 0x06;
constexpr std::uint8_t kGotoFrame = 0x81;
constexpr int kMaxBlockFields = 3;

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
    auto at = [&](std::size_t i) { return std::uint16_t(data[i] | data[i + 1] << 8); };
    if ((code == 0x9B || code == 0x8E) && data.size() >= 2) {
        sizes[0] = at(data.size() - 2);
        return 1;
    }
    if (code == 0x94 && data.size() >= 2) {
        sizes[0] = at(0);
        return 1;
    }
    if (code == 0x8F && data.size() >= 7) {
        sizes[0] = at(1);
        sizes[1] = at(3);
        sizes[2] = at(5);
        return 3;
    }
    return 0;
}

// Writes a block-opening action with new size fields.
void WriteWithSizes(CZR_SwfActionRecord& record, const std::uint16_t* sizes,
                    CZR_SwfBitBuffer& buffer) {
    if (auto* with = dynamic_cast<CZR_SwfActionWith*>(&record)) {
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
        put(copy.data.size() - 2, sizes[0]);
    }
    copy.Write(buffer);
}

std::uint16_t PeekUI16(const CZR_SwfReader& reader) {
    const std::uint8_t* at = reader.Bytes().data() + reader.position;
    return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

// Bytes a record adds after its length field beyond what the field declares.
std::uint32_t TrailingBytes(const CZR_SwfActionRecord& record) {
    if (record.GetActionCode() != 0x9F) {
        return 0;
    }
    return static_cast<const CZR_SwfActionGotoFrame2&>(record).trailingZero ? 1 : 0;
}

// Reads a record with a length field from `start` (after its code); true when its class writes
// it back as read. Otherwise the record is kept raw and its length field says where it ends.
bool ReadsFaithfully(CZR_SwfReader& reader, CZR_SwfActionRecord& record, std::uint64_t start,
                     std::uint32_t declared) {
    record.Read(reader);
    const std::uint64_t consumed = reader.position - start;
    const std::uint64_t encoded = record.GetLength() - 1;
    return consumed == encoded && record.WritesAsRead() &&
           encoded == 2 + declared + TrailingBytes(record);
}

// Where the record with a length field at `at` (just after its code) ends, as ReadActionRecords
// reads it: a GotoFrame2 that knows where the body ends takes a zero byte after its fields, when
// its length field is the one its flags call for (its class then writes it back as read).
std::uint64_t RecordEnd(std::span<const std::uint8_t> data, std::uint8_t code, std::uint64_t at,
                        std::uint32_t declared, std::uint64_t tagEnd) {
    const std::uint64_t next = at + 2 + declared;
    if (code != 0x9F || tagEnd == 0 || declared == 0) {
        return next;
    }
    if (declared != CZR_SwfActionGotoFrame2::DeclaredLength(data[at + 2])) {
        return next;
    }
    return CZR_SwfActionGotoFrame2::TakesTrailingZero(data, next, tagEnd) ? next + 1 : next;
}

// How a walk over a list ended: at its End action (the list is whole), at a length field that
// runs past the list's end (reading its records marks the reader damaged), at the end without an
// End action, or where the visitor said stop.
struct Walked {
    enum Stop { kEnd, kRunsPast, kNoEnd, kStopped } stop;
    // After the End action.
    std::uint64_t listEnd;
};

// Walks a list's records from `from` by their codes and length fields alone, as
// ReadActionRecords reads them, and gives visit (code, position after the code) each record
// with a length field whose length fits.
template <class Visit>
Walked WalkList(std::span<const std::uint8_t> data, std::uint64_t from, std::uint64_t end,
                std::uint64_t tagEnd, Visit visit) {
    std::uint64_t at = from;
    while (at < end) {
        const std::uint8_t code = data[at++];
        if (code == 0) {
            return {Walked::kEnd, at};
        }
        if (code < 0x80) {
            continue;
        }
        if (end - at < 2) {
            return {Walked::kRunsPast, 0};
        }
        const std::uint32_t declared = std::uint32_t(data[at] | data[at + 1] << 8);
        if (end - at - 2 < declared) {
            return {Walked::kRunsPast, 0};
        }
        if (!visit(code, at)) {
            return {Walked::kStopped, 0};
        }
        // The next record's position is what the walk waits on: a GotoFrame2 is rare, so it
        // takes a branch rather than a select that would lengthen every step.
        if (code == 0x9F) [[unlikely]] {
            at = RecordEnd(data, code, at, declared, tagEnd);
        } else {
            at += 2 + declared;
        }
    }
    return {Walked::kNoEnd, 0};
}

// Where the whole list [from, end) ends, after its End action; nothing when it is not whole.
std::optional<std::uint64_t> WholeListEnd(std::span<const std::uint8_t> data, std::uint64_t from,
                                          std::uint64_t end, std::uint64_t tagEnd) {
    const Walked walked =
        WalkList(data, from, end, tagEnd, [](std::uint8_t, std::uint64_t) { return true; });
    return walked.stop == Walked::kEnd ? std::optional(walked.listEnd) : std::nullopt;
}

// Looks at the strings of pushes, constant pools and targets as those records read them, without
// making them: the reader's fixed-size reads move nothing when they do not fit, and a string
// runs to its NUL or the end of the data.
class PathScan {
public:
    explicit PathScan(std::span<const std::uint8_t> data) : data(data) {}

    // True when the record with a length field at `at` (after its code) names a path.
    bool Record(std::uint8_t code, std::uint64_t at) const {
        switch (code) {
        case 0x96:
            return Push(at);
        case 0x88:
            return Pool(at);
        case 0x8B:
            return String(at + 2).names;
        default:
            return false;
        }
    }

private:
    struct Text {
        std::uint64_t next;
        std::uint64_t length;
        bool names;
    };

    // As CZR_SwfReader::ReadString from `at` with its path check.
    Text String(std::uint64_t at) const {
        if (at >= data.size()) {
            return {at, 0, false};
        }
        const std::uint64_t left = data.size() - at;
        const std::uint8_t* start = data.data() + at;
        const auto* nul = static_cast<const std::uint8_t*>(std::memchr(start, 0, left));
        // Unterminated at the end of the data, the last byte is consumed, not kept.
        const std::uint64_t length = nul != nullptr ? std::uint64_t(nul - start) : left - 1;
        const std::string_view text(reinterpret_cast<const char*>(start), length);
        return {nul != nullptr ? at + length + 1 : data.size(), length, NamesAbsolutePath(text)};
    }

    std::uint64_t Skip(std::uint64_t at, std::uint64_t count) const {
        return at < data.size() && data.size() - at >= count ? at + count : at;
    }
    std::uint16_t UI16(std::uint64_t at) const {
        return at < data.size() && data.size() - at >= 2
                   ? std::uint16_t(data[at] | data[at + 1] << 8)
                   : 0;
    }

    bool Pool(std::uint64_t at) const {
        const std::uint64_t end = at + 2 + UI16(at);
        std::uint64_t position = Skip(Skip(at, 2), 2);
        while (position < end && position < data.size()) {
            const Text text = String(position);
            if (text.names) {
                return true;
            }
            position = text.next;
        }
        return false;
    }

    // The bytes a value takes after its type byte; a type without a value takes none.
    static std::uint64_t ValueSize(std::uint8_t type) {
        switch (type) {
        case CZR_SwfPushValue::kFloat:
        case CZR_SwfPushValue::kInteger:
            return 4;
        case CZR_SwfPushValue::kRegister:
        case CZR_SwfPushValue::kBoolean:
        case CZR_SwfPushValue::kConstant8:
            return 1;
        case CZR_SwfPushValue::kConstant16:
            return 2;
        default:
            return 0;
        }
    }

    bool Push(std::uint64_t at) const {
        std::int64_t budget = UI16(at);
        std::uint64_t position = Skip(at, 2);
        while (budget > 0 && position < data.size()) {
            const std::uint8_t type = data[position++];
            if (type == CZR_SwfPushValue::kString) {
                const Text text = String(position);
                if (text.names) {
                    return true;
                }
                position = text.next;
                budget -= std::int64_t(text.length) + 2;
            } else if (type == CZR_SwfPushValue::kDouble) {
                position = Skip(Skip(position, 4), 4);
                budget -= 9;
            } else {
                const std::uint64_t size = ValueSize(type);
                position = Skip(position, size);
                budget -= std::int64_t(size) + 1;
            }
        }
        return false;
    }

    std::span<const std::uint8_t> data;
};

} // namespace

void ReadActionRecords(CZR_SwfReader& reader, std::uint64_t end, std::uint64_t tagEnd,
                       ActionRecordList& out) {
    end = std::min<std::uint64_t>(end, reader.Bytes().size());
    while (reader.position < end) {
        const std::uint8_t code = reader.ReadUI8();
        if (code == 0) {
            return;
        }
        const std::uint64_t start = reader.position;
        std::uint32_t declared = 0;
        if (code >= 0x80) {
            if (BytesLeft(reader, end) < 2 || BytesLeft(reader, end) - 2 < PeekUI16(reader)) {
                reader.damageNoted = true;
                reader.Seek(end);
                return;
            }
            declared = PeekUI16(reader);
        }
        auto record = CreateActionRecord(code);
        if (code == 0x9F && tagEnd != 0) {
            static_cast<CZR_SwfActionGotoFrame2&>(*record).SetTagEnd(tagEnd);
        }
        const bool wasDamaged = reader.damageNoted;
        if (code < 0x80) {
            record->Read(reader);
        } else if (!ReadsFaithfully(reader, *record, start, declared)) {
            // Kept byte for byte: the length field decides where the next action starts. The
            // field fits the body, so what the typed read ran into does not count.
            reader.damageNoted = wasDamaged;
            reader.Seek(start);
            record = std::make_unique<CZR_SwfActionUnknown>(code);
            record->Read(reader);
        }
        out.push_back(std::move(record));
    }
}

void CZR_SwfActionRecords::Read(CZR_SwfReader& reader, std::uint64_t end, std::uint64_t tagEnd,
                                bool mayLeaveUnwalked) {
    const std::uint64_t start = reader.position;
    const bool keepable = start < end && reader.bitPosition == 0 && empty();
    // A body that starts with its End action has no records to keep.
    if (mayLeaveUnwalked && keepable && end <= reader.Bytes().size() &&
        end - start > kSwfKeptRecordMax && reader.Bytes()[start] != 0) {
        // Walking a long list is most of what reading a script-heavy movie costs: its bytes are
        // kept as read and walked on first use; the reader walks them when asked for damage.
        const auto body = reader.Bytes().subspan(static_cast<std::size_t>(start),
                                                 static_cast<std::size_t>(end - start));
        KeepShared(reader.LendData(), body);
        afterEnd.clear();
        keptTagEnd = tagEnd > start ? tagEnd - start : 0;
        keptForm = Kept::kUnwalked;
        reader.DeferListWalk(start, end, tagEnd);
        reader.Seek(end);
        return;
    }
    end = std::min<std::uint64_t>(end, reader.Bytes().size());
    std::optional<std::uint64_t> listEnd;
    if (keepable) {
        listEnd = WholeListEnd(reader.Bytes(), start, end, tagEnd);
    }
    if (listEnd) {
        reader.Seek(*listEnd);
        // A list of only its End action has no records to keep.
        if (*listEnd - start > 1) {
            KeepBytes(reader.Bytes().data() + start, *listEnd - start);
            keptTagEnd = tagEnd > start ? tagEnd - start : 0;
            reader.DeferPathCheck(start, *listEnd, tagEnd);
        }
    } else {
        ReadActionRecords(reader, end, tagEnd, Records());
    }
    const std::uint64_t from = std::min(reader.position, end);
    afterEnd.assign(reader.Bytes().begin() + std::ptrdiff_t(from),
                    reader.Bytes().begin() + std::ptrdiff_t(end));
    keptForm = Kept::kList;
    if (reader.position < end) {
        reader.Seek(end);
    }
}

bool ActionListNamesAbsolutePath(std::span<const std::uint8_t> data, std::uint64_t from,
                                 std::uint64_t to, std::uint64_t tagEnd) {
    const PathScan scan(data);
    bool names = false;
    (void)WalkList(data, from, to, tagEnd, [&](std::uint8_t code, std::uint64_t at) {
        names = scan.Record(code, at);
        return !names;
    });
    return names;
}

bool ActionListRunsPast(std::span<const std::uint8_t> data, std::uint64_t from, std::uint64_t to,
                        std::uint64_t tagEnd) {
    const auto noLook = [](std::uint8_t, std::uint64_t) { return true; };
    return WalkList(data, from, to, tagEnd, noLook).stop == Walked::kRunsPast;
}

void MakeActionRecords(std::vector<std::uint8_t>& bytes, std::uint64_t tagEnd,
                       ActionRecordList& out, std::vector<std::uint8_t>* afterEnd) {
    CZR_SwfReader reader;
    reader.data = std::move(bytes);
    const std::uint64_t end = reader.Bytes().size();
    ReadActionRecords(reader, end, tagEnd, out);
    if (afterEnd != nullptr) {
        const auto from = static_cast<std::ptrdiff_t>(std::min(reader.position, end));
        afterEnd->assign(reader.data.begin() + from, reader.data.end());
    }
}

CZR_SwfActionRecords::CZR_SwfActionRecords(std::function<void()> made)
    // The maker holds only this list, so that it needs no block of its own.
    : CZR_SwfRecordList([this](std::vector<std::uint8_t>& bytes, ActionRecordList& out) {
          const bool whole = keptForm != Kept::kList;
          MakeActionRecords(bytes, keptTagEnd, out, whole ? &afterEnd : nullptr);
          keptForm = Kept::kList;
          if (this->made) {
              this->made();
          }
      }),
      made(std::move(made)) {}

std::optional<std::uint64_t> CZR_SwfActionRecords::WalkKept() {
    if (keptForm != Kept::kUnwalked) {
        return std::nullopt;
    }
    const std::span<const std::uint8_t> body = KeptView();
    const auto end = body.empty() ? std::nullopt : WholeListEnd(body, 0, body.size(), keptTagEnd);
    if (end) {
        keptForm = Kept::kWholeBody;
        return end;
    }
    (void)size();
    keptForm = Kept::kList;
    return std::nullopt;
}

const std::vector<std::uint8_t>& CZR_SwfActionRecords::AfterEnd() {
    // A kept whole body splits into its records' bytes and afterEnd, as a list read whole keeps
    // them.
    std::optional<std::uint64_t> end = WalkKept();
    if (keptForm != Kept::kWholeBody) {
        return afterEnd;
    }
    const std::span<const std::uint8_t> body = KeptView();
    end = end ? end : WholeListEnd(body, 0, body.size(), keptTagEnd);
    const auto split = static_cast<std::ptrdiff_t>(*end);
    afterEnd.assign(body.begin() + split, body.end());
    const std::vector<std::uint8_t> list(body.begin(), body.begin() + split);
    KeepBytes(list.data(), list.size());
    keptForm = Kept::kList;
    return afterEnd;
}

CZR_SwfActionRecords::WriteBack CZR_SwfActionRecords::KeptToWrite() {
    (void)WalkKept();
    const std::span<const std::uint8_t> kept = KeptView();
    if (kept.empty()) {
        return {};
    }
    return {kept, afterEnd};
}

void CZR_SwfActionRecords::Clear() {
    clear();
    afterEnd.clear();
    keptForm = Kept::kList;
}

CZR_SwfDoAction::CZR_SwfDoAction() : records([this] { ResolveBranches(); }) {}

struct CZR_SwfDoAction::Layout {
    std::vector<bool> dropped;
    // Written bytes before each record; the last entry is the total.
    std::vector<std::uint64_t> before;
    std::vector<std::int16_t> offsets;
    std::vector<std::uint16_t> sizes;
};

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
        fits = fits && (length < 3 || length - 3 <= 0xFFFF);
        layout.before[i + 1] = layout.before[i] + (layout.dropped[i] ? 0 : length);
    }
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
        if (branch.offset == 0 || (Rewrites() && branch.spanExact)) {
            const auto span = static_cast<std::int64_t>(bytes(branch.spanBegin, branch.spanEnd));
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
        while (nextBlock < blocks.size() && blocks[nextBlock].record == i) {
            sizes[blocks[nextBlock].field] = layout.sizes[nextBlock];
            hasBlock = true;
            ++nextBlock;
        }
        if (layout.dropped[i]) {
            continue;
        }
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
    buffer.AppendBytes(records.AfterEnd());
    if (header) {
        CloseRecord(buffer, at, true);
    }
    return static_cast<std::int64_t>(buffer.GetByteCount() - before);
}

std::int64_t CZR_SwfDoAction::Read(CZR_SwfReader& reader) {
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
    if (records.KeptView().empty()) {
        ResolveBranches();
    }
    return static_cast<std::int64_t>(reader.position - start);
}

std::uint32_t CZR_SwfDoAction::AddRecord(std::unique_ptr<CZR_SwfActionRecord> record) {
    const std::uint32_t length = record->GetLength();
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
            const auto target = static_cast<std::int64_t>(at[i + 1]) + offset;
            if (offset > 0) {
                // Forward over the records that start before the target.
                branch.spanBegin = i + 1;
                branch.spanEnd = std::min(firstFrom(std::uint64_t(target)), count);
                branch.spanExact = std::uint64_t(target) <= at[count] &&
                                   at[branch.spanEnd] == std::uint64_t(target);
            } else if (offset < 0) {
                // Backward from the branch itself to the record holding the target.
                const std::uint64_t from = target > 0 ? std::uint64_t(target) : 0;
                std::size_t first = firstFrom(from);
                if (first > i || at[first] > from) {
                    first = first == 0 ? 0 : first - 1;
                }
                branch.spanBegin = std::min(first, i);
                branch.spanEnd = i + 1;
                branch.spanExact = target >= 0 && at[branch.spanBegin] == std::uint64_t(target);
            } else {
                branch.spanBegin = branch.spanEnd = i + 1;
                branch.spanExact = true;
            }
            continue;
        }
        std::uint16_t sizes[kMaxBlockFields] = {};
        const int fields = BlockSizes(record, sizes);
        std::uint64_t boundary = at[i + 1];
        for (int field = 0; field < fields; ++field) {
            const std::size_t begin = firstFrom(boundary);
            boundary += sizes[field];
            const std::size_t end = firstFrom(boundary);
            blocks.push_back({i, field, begin, end, end <= count && at[end] == boundary});
        }
    }
}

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
    spriteId = reader.ReadUI16();
    // GotoFrame2 learns the body's end as in DoAction, so a zero byte after it is not taken
    // for the End action and the actions after it are kept.
    records.Read(reader, end, end, true);
    return static_cast<std::int64_t>(reader.position - start);
}

std::int64_t CZR_SwfDoInitAction::Write(CZR_SwfBitBuffer& buffer) {
    const std::size_t before = buffer.GetByteCount();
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
    for (auto& record : records) {
        record->Write(buffer);
    }
    buffer.WriteUI8(0);
    buffer.AppendBytes(records.AfterEnd());
    CloseRecord(buffer, at, true);
    return static_cast<std::int64_t>(buffer.GetByteCount() - before);
}

void CZR_SwfDoInitAction::ShiftCharacterIds(int idOffset, int, int) {
    spriteId = static_cast<std::uint16_t>(spriteId + idOffset);
}

} // namespace swftk
