#include "swftk/ZR_SwfActionList.h"

#include "swftk/ZR_SwfReader.h"
#include "swftk/ZR_SwfTagFactory.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

namespace swftk {

namespace {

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

void CZR_SwfActionList::Read(CZR_SwfReader& reader, std::uint64_t end, std::uint64_t tagEnd,
                             bool mayLeaveUnwalked) {
    const std::uint64_t start = reader.position;
    const bool keepable = start < end && reader.bitPosition == 0 && records.empty();
    // A body that starts with its End action has no records to keep.
    if (mayLeaveUnwalked && keepable && end <= reader.Bytes().size() &&
        end - start > kSwfKeptRecordMax && reader.Bytes()[start] != 0) {
        // Walking a long list is most of what reading a script-heavy movie costs: its bytes are
        // kept as read and walked on first use; the reader walks them when asked for damage.
        const auto body = reader.Bytes().subspan(static_cast<std::size_t>(start),
                                                 static_cast<std::size_t>(end - start));
        records.KeepShared(reader.LendData(), body);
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
            records.KeepBytes(reader.Bytes().data() + start, *listEnd - start);
            keptTagEnd = tagEnd > start ? tagEnd - start : 0;
            reader.DeferPathCheck(start, *listEnd, tagEnd);
        }
    } else {
        ReadActionRecords(reader, end, tagEnd, records.Records());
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

CZR_SwfActionList::CZR_SwfActionList(std::function<void()> made)
    // The maker holds only this list, so that it needs no block of its own.
    : records([this](std::vector<std::uint8_t>& bytes, ActionRecordList& out) {
          const bool whole = keptForm != Kept::kList;
          MakeActionRecords(bytes, keptTagEnd, out, whole ? &afterEnd : nullptr);
          keptForm = Kept::kList;
          if (this->made) {
              this->made();
          }
      }),
      made(std::move(made)) {}

CZR_SwfActionList& CZR_SwfActionList::operator=(ActionRecordList list) {
    records = std::move(list);
    return *this;
}

std::optional<std::uint64_t> CZR_SwfActionList::WalkKept() {
    if (keptForm != Kept::kUnwalked) {
        return std::nullopt;
    }
    const std::span<const std::uint8_t> body = records.KeptView();
    const auto end = body.empty() ? std::nullopt : WholeListEnd(body, 0, body.size(), keptTagEnd);
    if (end) {
        keptForm = Kept::kWholeBody;
        return end;
    }
    (void)records.size();
    keptForm = Kept::kList;
    return std::nullopt;
}

const std::vector<std::uint8_t>& CZR_SwfActionList::AfterEnd() {
    // A kept whole body splits into its records' bytes and afterEnd, as a list read whole keeps
    // them.
    std::optional<std::uint64_t> end = WalkKept();
    if (keptForm != Kept::kWholeBody) {
        return afterEnd;
    }
    const std::span<const std::uint8_t> body = records.KeptView();
    end = end ? end : WholeListEnd(body, 0, body.size(), keptTagEnd);
    const auto split = static_cast<std::ptrdiff_t>(*end);
    afterEnd.assign(body.begin() + split, body.end());
    const std::vector<std::uint8_t> list(body.begin(), body.begin() + split);
    records.KeepBytes(list.data(), list.size());
    keptForm = Kept::kList;
    return afterEnd;
}

CZR_SwfActionList::WriteBack CZR_SwfActionList::KeptToWrite() {
    (void)WalkKept();
    const std::span<const std::uint8_t> kept = records.KeptView();
    if (kept.empty()) {
        return {};
    }
    return {kept, afterEnd};
}

void CZR_SwfActionList::Clear() {
    records.clear();
    afterEnd.clear();
    keptForm = Kept::kList;
}

} // namespace swftk
