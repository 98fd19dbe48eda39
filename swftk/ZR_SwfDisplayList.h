#pragma once

#include "swftk/ZR_SwfDoAction.h"
#include "swftk/ZR_SwfObj.h"
#include "swftk/ZR_SwfRecords.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace swftk {

class CZR_SwfShowFrame : public CZR_SwfTag {
public:
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    int GetTagCode() const override { return 1; }
};

class CZR_SwfFreeCharacter : public CZR_SwfTag {
public:
    explicit CZR_SwfFreeCharacter(std::uint16_t characterId = 0) : characterId(characterId) {}

    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    int GetTagCode() const override { return 3; }
    void ShiftCharacterIds(int idOffset, int depthOffset, int frameOffset) override;

    std::uint16_t characterId;
};

class CZR_SwfRemoveObject : public CZR_SwfTag {
public:
    explicit CZR_SwfRemoveObject(std::uint16_t characterId = 0, std::uint16_t depth = 0)
        : characterId(characterId), depth(depth) {}

    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    int GetTagCode() const override { return 5; }
    void ShiftCharacterIds(int idOffset, int depthOffset, int frameOffset) override;

    std::uint16_t characterId;
    std::uint16_t depth;
};

// Only the depth is read and written.
class CZR_SwfRemoveObject2 : public CZR_SwfRemoveObject {
public:
    explicit CZR_SwfRemoveObject2(std::uint16_t depth = 0) : CZR_SwfRemoveObject(0, depth) {}

    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    int GetTagCode() const override { return 28; }
};

class CZR_SwfPlaceObject : public CZR_SwfTag {
public:
    CZR_SwfPlaceObject() = default;
    CZR_SwfPlaceObject(const CZR_SwfPlaceObject&) = delete;
    CZR_SwfPlaceObject& operator=(const CZR_SwfPlaceObject&) = delete;

    // A colour transform is read when the record has bytes left after the matrix.
    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    int GetTagCode() const override { return 4; }
    void ShiftCharacterIds(int idOffset, int depthOffset, int frameOffset) override;
    virtual void SetCharacterId(std::uint16_t id) { characterId = id; }
    virtual void Clear();

    void SetMatrix(std::unique_ptr<CZR_SwfMatrix> newMatrix) { matrix = std::move(newMatrix); }
    void SetColorTransform(std::unique_ptr<CZR_SwfColorTransform> transform) {
        colorTransform = std::move(transform);
    }

    std::uint16_t characterId = 0;
    std::uint16_t depth = 0;
    std::unique_ptr<CZR_SwfMatrix> matrix;
    std::unique_ptr<CZR_SwfColorTransform> colorTransform;
};

// The actions a placed clip runs on the events of `eventFlags`.
struct CZR_SwfClipAction {
    static constexpr std::uint32_t kKeyPress = 0x20000;

    explicit CZR_SwfClipAction(std::uint32_t eventFlags = 0)
        : eventFlags(eventFlags), actions(NewList()) {}
    CZR_SwfClipAction(const CZR_SwfClipAction& other);

    void SetActions(std::unique_ptr<CZR_SwfDoAction> list) { actions = std::move(list); }
    void AddRecord(std::unique_ptr<CZR_SwfActionRecord> record);
    void EndBranch();
    void SetTrackBranches(bool on);
    // A list as clip actions hold it: its end is the record's, not the tag's.
    static std::unique_ptr<CZR_SwfDoAction> NewList();

    std::uint32_t eventFlags;
    std::uint32_t actionRecordSize = 0;
    std::uint8_t keyCode = 0;
    std::unique_ptr<CZR_SwfDoAction> actions;
};

class CZR_SwfPlaceObject2 : public CZR_SwfPlaceObject {
public:
    CZR_SwfPlaceObject2() { CZR_SwfPlaceObject2::Reset(); }
    // Deep copies, clip actions and version included.
    CZR_SwfPlaceObject2(const CZR_SwfPlaceObject2& other) : CZR_SwfPlaceObject2() { *this = other; }
    CZR_SwfPlaceObject2& operator=(const CZR_SwfPlaceObject2& other);

    std::int64_t Read(CZR_SwfReader& reader) override;
    // Returns 1.
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    int GetTagCode() const override { return 26; }
    void Reset() override;
    void ShiftCharacterIds(int idOffset, int depthOffset, int frameOffset) override;
    void SetCharacterId(std::uint16_t id) override;
    void Clear() override;

    void SetName(const std::string& text);
    void SetColorTransformAlpha(std::unique_ptr<CZR_SwfColorTransformAlpha> transform) {
        colorTransformAlpha = std::move(transform);
    }
    // A null record is ignored.
    void AddClipAction(std::unique_ptr<CZR_SwfClipAction> action);
    void ClearClipActions();
    // Offset of the clip depth field from the start of the record as written; 0 without one.
    std::size_t GetClipDepthOffset();

    std::uint16_t ratio = 0;
    std::string name;
    std::uint16_t clipDepth = 0;
    std::unique_ptr<CZR_SwfColorTransformAlpha> colorTransformAlpha;
    bool hasClipActions = false;
    bool hasClipDepth = false;
    bool hasName = false;
    bool hasRatio = false;
    bool hasCharacter = false;
    bool isMove = false;
    std::uint16_t allEventFlags = 0;
    std::vector<std::unique_ptr<CZR_SwfClipAction>> clipActions;
    std::uint8_t version = 4;

private:
    // The body; clipDepthAt receives the clip depth field's offset in it.
    void WriteBody(CZR_SwfBitBuffer& body, std::uint8_t writeVersion, std::size_t& clipDepthAt);
    void ReadClipActions(CZR_SwfReader& reader, std::uint64_t end);
};

// The smallest and largest character ids and depths read and written, process-wide.
void ResetReadIdRange();
void ResetReadDepthRange();
void ResetWrittenIdRange();
void ResetWrittenDepthRange();
std::uint16_t GetReadIdMin();
std::uint16_t GetReadIdMax();
std::uint16_t GetReadDepthMin();
std::uint16_t GetReadDepthMax();
std::uint16_t GetWrittenIdMin();
std::uint16_t GetWrittenIdMax();
std::uint16_t GetWrittenDepthMin();
std::uint16_t GetWrittenDepthMax();

// Puts the four ranges back as they were when it was made: a trial write, or a tag read again
// from bytes kept for it, notes nothing.
class CZR_SwfPlacementRangesKept {
public:
    CZR_SwfPlacementRangesKept();
    ~CZR_SwfPlacementRangesKept();
    CZR_SwfPlacementRangesKept(const CZR_SwfPlacementRangesKept&) = delete;
    CZR_SwfPlacementRangesKept& operator=(const CZR_SwfPlacementRangesKept&) = delete;

private:
    std::uint16_t saved[8];
};

// Notes in the written ranges what writing the tag of `record` noted: the ids and depths of a
// PlaceObject or PlaceObject2, or of those a sprite holds. `record` is a whole record as its tag
// wrote it.
void NoteWrittenPlacements(std::span<const std::uint8_t> record);

} // namespace swftk
