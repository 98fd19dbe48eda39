#pragma once

#include "swftk/ZR_SwfActionRecords.h"
#include "swftk/ZR_SwfObj.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace swftk {

using ActionRecordList = std::vector<std::unique_ptr<CZR_SwfActionRecord>>;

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
    CZR_SwfDoAction() = default;
    // Appends the other list's records as its writer gives them (its filters applied) and takes
    // its write settings.
    CZR_SwfDoAction& operator=(const CZR_SwfDoAction& other);
    CZR_SwfDoAction(const CZR_SwfDoAction&) = delete;

    // Reads to the End action within the tag body (within the data for a list created with
    // limitGotoFrame2 false).
    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override { return WriteActions(buffer, true); }
    int GetTagCode() const override { return 12; }
    void ShiftCharacterIds(int idOffset, int depthOffset, int frameOffset) override;

    // Reads the records up to the End action or `end`, then resolves the branches.
    std::int64_t ReadActions(CZR_SwfReader& reader, std::uint64_t end);
    // The list, then its End action; a tag record header (long form) when withHeader and not
    // omitHeader.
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

    std::vector<CZR_SwfActionBranch*> branches;
    ActionRecordList records;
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
    void Clear() { records.clear(); }

    std::uint16_t spriteId = 0;
    ActionRecordList records;
};

} // namespace swftk
