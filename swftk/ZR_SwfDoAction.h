#pragma once

#include "swftk/ZR_SwfActionRecords.h"
#include "swftk/ZR_SwfObj.h"
#include "swftk/ZR_SwfRecordList.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace swftk {

using ActionRecordList = std::vector<std::unique_ptr<CZR_SwfActionRecord>>;

// An action list as a tag reads it: its records, and the bytes between its End action and the
// end of its body. A list read whole from a movie keeps its bytes (its records and their End
// action) until its records are asked for. A tag's list longer than a kept record is kept whole
// as read, its End action not yet looked for; the first use of its records, of its bytes after
// the End action or its write walks it.
class CZR_SwfActionRecords : public CZR_SwfRecordList<CZR_SwfActionRecord> {
public:
    // `made` runs once records have been made from kept bytes.
    explicit CZR_SwfActionRecords(std::function<void()> made = {});
    using CZR_SwfRecordList::operator=;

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

private:
    // What the kept bytes hold: the records and their End action, or the whole body as read
    // (the End action and what follows it within), not yet walked or walked and whole.
    enum class Kept : std::uint8_t { kList, kUnwalked, kWholeBody };

    // Walks a list kept unwalked: whole, its body stays kept as it is; otherwise its records
    // are made. The end of the whole list, when this walk found one.
    std::optional<std::uint64_t> WalkKept();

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

// The DoAction tag, and the action list of clip actions and buttons.
//
// Branches keep the run of records they jump over, and actions that open a block (functions,
// with-blocks, try-blocks) the runs their sizes cover. When the filters leave records out or
// retargeting lengthens strings, the writer recomputes those offsets and sizes from the runs,
// so jumps keep landing on the same actions.
class CZR_SwfDoAction : public CZR_SwfTag {
public:
    CZR_SwfDoAction();
    // Appends the other list's records as its writer gives them (its filters applied) and takes
    // its write settings.
    CZR_SwfDoAction& operator=(const CZR_SwfDoAction& other);
    CZR_SwfDoAction(const CZR_SwfDoAction&) = delete;

    // Reads to the End action within the tag body (within the data for a list created with
    // limitGotoFrame2 false), keeping the bytes after it.
    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override { return WriteActions(buffer, true); }
    int GetTagCode() const override { return 12; }
    void ShiftCharacterIds(int idOffset, int depthOffset, int frameOffset) override;

    // Reads the records up to the End action or `end`, then resolves the branches; the bytes
    // from the End action to `end` go to afterEnd. The reader ends at `end`.
    std::int64_t ReadActions(CZR_SwfReader& reader, std::uint64_t end);
    // The list, then its End action and afterEnd; a tag record header (long form) when
    // withHeader and not omitHeader.
    std::int64_t WriteActions(CZR_SwfBitBuffer& buffer, bool withHeader);
    // Appends the record, extending the open branch when tracking; its length.
    std::uint32_t AddRecord(std::unique_ptr<CZR_SwfActionRecord> record);
    void SetRecords(ActionRecordList list);
    void Clear();
    void ResolveBranches();
    void EndBranch();
    void SetTrackBranches(bool on, bool forgetOpen);
    // Gives the prefix (slash form; null removes it) to every SetTarget, Push and ConstantPool.
    // False, and the previous prefix kept, when a record, branch or block could then no longer
    // be encoded.
    [[nodiscard]] bool SetRetarget(const char* prefix);
    // What follows the End action in the body read: code a branch may jump to.
    const std::vector<std::uint8_t>& AfterEnd() { return records.AfterEnd(); }

    std::vector<CZR_SwfActionBranch*> branches;
    CZR_SwfActionRecords records;
    bool omitHeader = false;
    bool trackBranches = true;
    bool dropStop = false;
    bool dropGotoPlay = false;
    std::int32_t gotoFrame = 0;
    bool limitGotoFrame2 = true;

private:
    // A size field of a block-opening action and the records it covers.
    struct Block {
        std::size_t record;
        int field;
        std::size_t begin;
        std::size_t end;
        bool exact;
    };
    struct Layout;

    // ReadActions; a tag's long list may be left unwalked.
    std::int64_t ReadList(CZR_SwfReader& reader, std::uint64_t end, bool mayLeaveUnwalked);
    [[nodiscard]] bool ComputeLayout(Layout& layout) const;
    void ApplyRetarget(const char* prefix);
    bool Rewrites() const { return dropStop || dropGotoPlay || !retarget.empty(); }

    std::vector<Block> blocks;
    std::string retarget;
};

// The DoInitAction tag: the actions run once before the sprite's first use.
class CZR_SwfDoInitAction : public CZR_SwfTag {
public:
    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    int GetTagCode() const override { return 59; }
    void ShiftCharacterIds(int idOffset, int depthOffset, int frameOffset) override;

    void AddRecord(std::unique_ptr<CZR_SwfActionRecord> record) {
        records.push_back(std::move(record));
    }
    void Clear() { records.Clear(); }
    // What follows the End action in the body read.
    const std::vector<std::uint8_t>& AfterEnd() { return records.AfterEnd(); }

    std::uint16_t spriteId = 0;
    CZR_SwfActionRecords records;
};

} // namespace swftk
