#pragma once

#include "swftk/ZR_SwfObj.h"
#include "swftk/ZR_SwfTagList.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace swftk {

// A movie clip: its own timeline of nested tags. Nested tags are read only from the sprite's own
// record, and sprites nest at most kMaxSpriteNesting deep; deeper ones read empty and mark the
// reader damaged.
class CZR_SwfDefineSprite : public CZR_SwfCharacterTag {
public:
    static constexpr int kMaxSpriteNesting = 16;

    explicit CZR_SwfDefineSprite(std::uint16_t id = 1, std::uint16_t frames = 0)
        : CZR_SwfCharacterTag(id), frameCount(frames) {}

    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override { return Write(buffer, true); }
    std::int64_t Write(CZR_SwfBitBuffer& buffer, bool withHeader);
    int GetTagCode() const override { return 39; }
    void ShiftCharacterIds(int idOffset, int depthOffset, int frameOffset) override;
    bool HoldsDamageAsRead() const override { return true; }

    void ClearTags();
    // A deep copy, written and read back at the version the other sprite was read at.
    void CopyFrom(CZR_SwfDefineSprite& other);
    // Takes a tag of a code a timeline may hold; any other tag is handed back.
    std::unique_ptr<CZR_SwfTag> AddTag(std::unique_ptr<CZR_SwfTag> tag);
    void AddShowFrames(int count);
    // Puts the tag before the ShowFrame of `frame` (from 0), extending the timeline first; a null
    // tag only extends it. A tag that finds no place is handed back.
    std::unique_ptr<CZR_SwfTag> InsertTag(std::unique_ptr<CZR_SwfTag> tag, int frame);
    std::unique_ptr<CZR_SwfTag> AddToLastFrame(std::unique_ptr<CZR_SwfTag> tag);
    std::unique_ptr<CZR_SwfTag> InsertIntoFirstFrame(std::unique_ptr<CZR_SwfTag> tag, bool atStart);
    // False when a nested action list refused the prefix.
    [[nodiscard]] bool SetRetarget(const char* prefix);

    static bool IsTimelineCode(int code);

    std::uint16_t frameCount;
    CZR_SwfTagList tags;
    int minDepth = -1;
    int maxDepth = -1;
    std::uint8_t readVersion = 4;

private:
    void NoteDepths();
    // The bytes its write reserves for its tags.
    std::size_t TagBytesToReserve() const;

    // The tags' bytes as read (0 for a built sprite).
    std::size_t readTagBytes = 0;
};

} // namespace swftk
