#pragma once

#include "swftk/ZR_SwfActionRecords.h"
#include "swftk/ZR_SwfRecordList.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace swftk {

using ActionRecordList = std::vector<std::unique_ptr<CZR_SwfActionRecord>>;

// An action list as a tag reads it: its records, and the bytes between its End action and the
// end of its body. A list read whole from a movie keeps its bytes (its records and their End
// action) until its records are asked for. A tag's list longer than a kept record is kept whole
// as read, its End action not yet looked for; the first use of its records, of its bytes after
// the End action or its write walks it.
class CZR_SwfActionList {
public:
    using Iterator = ActionRecordList::iterator;
    using ConstIterator = ActionRecordList::const_iterator;

    // `made` runs once records have been made from kept bytes.
    explicit CZR_SwfActionList(std::function<void()> made = {});
    CZR_SwfActionList(const CZR_SwfActionList&) = delete;
    CZR_SwfActionList& operator=(const CZR_SwfActionList&) = delete;
    // Holds `list` in place of the records.
    CZR_SwfActionList& operator=(ActionRecordList list);

    // Reads the list from the reader's position to `end`: the records, and the bytes between
    // the End action and `end`. A list that is whole (its End action within `end`, every length
    // within it) is kept as bytes, and the reader is told where it lies, to look at its strings
    // for paths when asked; a GotoFrame2 learns tagEnd (0: none). With mayLeaveUnwalked, a list
    // longer than a kept record that lies within the data is not walked: its bytes to `end` are
    // kept as they are, and the reader is told to walk them when asked. The reader ends at `end`.
    void Read(CZR_SwfReader& reader, std::uint64_t end, std::uint64_t tagEnd,
              bool mayLeaveUnwalked);
    // What follows the End action in the body read.
    const std::vector<std::uint8_t>& AfterEnd();
    // The bytes that write the list back as read: `list` (its records and End action, or its
    // whole body) then `after`; both empty when it holds records. Walks a list kept unwalked.
    struct WriteBack {
        std::span<const std::uint8_t> list;
        std::span<const std::uint8_t> after;
    };
    WriteBack KeptToWrite();
    // No records, nothing after the End action.
    void Clear();

    // The records, made from kept bytes on first use.
    std::size_t size() const { return records.size(); }
    bool empty() const { return records.empty(); }
    Iterator begin() { return records.begin(); }
    Iterator end() { return records.end(); }
    ConstIterator begin() const { return records.begin(); }
    ConstIterator end() const { return records.end(); }
    std::unique_ptr<CZR_SwfActionRecord>& operator[](std::size_t i) { return records[i]; }
    const std::unique_ptr<CZR_SwfActionRecord>& operator[](std::size_t i) const {
        return records[i];
    }
    std::unique_ptr<CZR_SwfActionRecord>& back() { return records.back(); }
    void push_back(std::unique_ptr<CZR_SwfActionRecord> record) {
        records.push_back(std::move(record));
    }
    // The copied kept bytes while no record was made from them; null otherwise.
    const std::vector<std::uint8_t>* KeptBytes() const { return records.KeptBytes(); }
    // The kept bytes, copied or not, while no record was made from them; empty otherwise.
    std::span<const std::uint8_t> KeptView() const { return records.KeptView(); }

private:
    // What the kept bytes hold: the records and their End action, or the whole body as read
    // (the End action and what follows it within), not yet walked or walked and whole.
    enum class Kept : std::uint8_t { kList, kUnwalked, kWholeBody };

    // Walks a list kept unwalked: whole, its body stays kept as it is; otherwise its records
    // are made. The end of the whole list, when this walk found one.
    std::optional<std::uint64_t> WalkKept();

    CZR_SwfRecordList<CZR_SwfActionRecord> records;
    std::vector<std::uint8_t> afterEnd;
    // Where GotoFrame2 learns the body ends, counted from the first kept byte (0: not told).
    std::uint64_t keptTagEnd = 0;
    Kept keptForm = Kept::kList;
    std::function<void()> made;
};

// Whether a string of a push, constant pool or target of the whole list [from, to) of `data`
// names a path from the root, as reading its records would note.
[[nodiscard]] bool ActionListNamesAbsolutePath(std::span<const std::uint8_t> data,
                                               std::uint64_t from, std::uint64_t to,
                                               std::uint64_t tagEnd);
// Whether reading the records of the list [from, to) of `data` runs into a length past `to`
// before its End action, which marks the reader damaged.
[[nodiscard]] bool ActionListRunsPast(std::span<const std::uint8_t> data, std::uint64_t from,
                                      std::uint64_t to, std::uint64_t tagEnd);
// The records of a list's kept bytes; with afterEnd, the bytes after its End action go there.
void MakeActionRecords(std::vector<std::uint8_t>& bytes, std::uint64_t tagEnd,
                       ActionRecordList& out, std::vector<std::uint8_t>* afterEnd = nullptr);

// Reads action records into `out` until the End action (consumed, not stored) or `end`. A
// GotoFrame2 learns tagEnd when it is not 0. A record whose length field runs past `end` ends the
// list and marks the reader damaged; a record that its class would not write back as read is
// kept as a generic record.
void ReadActionRecords(CZR_SwfReader& reader, std::uint64_t end, std::uint64_t tagEnd,
                       ActionRecordList& out);

} // namespace swftk
