#pragma once

#include "swftk/ZR_SwfDoAction.h"
#include "swftk/ZR_SwfObj.h"
#include "swftk/ZR_SwfRecords.h"
#include "swftk/ZR_SwfSound.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace swftk {

// A character shown by a button in the states of `flags`. Records written without a matrix or
// colour transform write the identity ones. The filter list (flag 0x10) and blend mode (flag
// 0x20) of later DefineButton2 records are kept as their bytes.
struct CZR_SwfButtonRecord {
    static constexpr std::uint8_t kHasFilters = 0x10;
    static constexpr std::uint8_t kHasBlendMode = 0x20;

    CZR_SwfButtonRecord() = default;
    CZR_SwfButtonRecord(const CZR_SwfButtonRecord& other);

    void SetMatrix(std::unique_ptr<CZR_SwfMatrix> value) { matrix = std::move(value); }

    std::uint8_t flags = 0;
    std::uint16_t characterId = 0;
    std::uint16_t depth = 1;
    std::unique_ptr<CZR_SwfMatrix> matrix;
    std::unique_ptr<CZR_SwfColorTransformAlpha> colorTransform;
    std::vector<std::uint8_t> filters;
    std::uint8_t blendMode = 0;
};

class CZR_SwfDefineButton : public CZR_SwfCharacterTag {
public:
    CZR_SwfDefineButton() = default;

    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    int GetTagCode() const override { return 7; }
    void ShiftCharacterIds(int idOffset, int depthOffset, int frameOffset) override;

    virtual void Clear();
    void AddRecord(std::unique_ptr<CZR_SwfButtonRecord> record);
    void AddActionList(std::unique_ptr<CZR_SwfDoAction> list);
    [[nodiscard]] bool SetRetarget(const char* prefix);

    std::vector<std::unique_ptr<CZR_SwfButtonRecord>> records;
    std::vector<std::unique_ptr<CZR_SwfDoAction>> actionLists;

protected:
    // Records until the flags byte 0 or the body's end; with the colour transform for
    // DefineButton2.
    void ReadRecords(CZR_SwfReader& reader, std::uint64_t end, bool withTransform);
    void WriteRecords(CZR_SwfBitBuffer& body, bool withTransform) const;
};

class CZR_SwfDefineButton2 : public CZR_SwfDefineButton {
public:
    CZR_SwfDefineButton2() = default;
    // Records, conditions and action lists are all copied, so the copy writes what the
    // original writes.
    CZR_SwfDefineButton2(const CZR_SwfDefineButton2& other);

    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    int GetTagCode() const override { return 34; }
    void Clear() override;

    void AddCondition(std::uint16_t word) { conditions.push_back(word); }
    bool AddConditionAction(std::uint16_t word, std::unique_ptr<CZR_SwfDoAction> list);

    std::vector<std::uint16_t> conditions;
    std::uint8_t trackAsMenu = 0;
};

class CZR_SwfDefineButtonCxForm : public CZR_SwfCharacterTag {
public:
    CZR_SwfDefineButtonCxForm() : colorTransform(std::make_unique<CZR_SwfColorTransform>()) {}

    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    int GetTagCode() const override { return 23; }
    void ShiftCharacterIds(int idOffset, int depthOffset, int frameOffset) override;

    std::unique_ptr<CZR_SwfColorTransform> colorTransform;
};

class CZR_SwfDefineButtonSound : public CZR_SwfCharacterTag {
public:
    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    int GetTagCode() const override { return 17; }
    void ShiftCharacterIds(int idOffset, int depthOffset, int frameOffset) override;

    // Indexes 1 to 3 select the second to fourth transition; any other the first.
    std::uint16_t GetSoundId(int index) const { return soundIds[Slot(index)]; }
    CZR_SwfSoundInfo& GetSoundInfo(int index) { return soundInfos[Slot(index)]; }

    std::array<std::uint16_t, 4> soundIds{};
    std::array<CZR_SwfSoundInfo, 4> soundInfos;

private:
    static std::size_t Slot(int index) { return index >= 1 && index <= 3 ? index : 0; }
};

} // namespace swftk
