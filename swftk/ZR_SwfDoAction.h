#pragma once

#include "swftk/ZR_SwfActionList.h"
#include "swftk/ZR_SwfObj.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace swftk {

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
    CZR_SwfActionList records;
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
    CZR_SwfActionList records;
};

} // namespace swftk
