#include "swftk/ZR_SwfSprite.h"

#include "swftk/ZR_SwfBitBuffer.h"
#include "swftk/ZR_SwfControlTags.h"
#include "swftk/ZR_SwfDisplayList.h"
#include "swftk/ZR_SwfDoAction.h"
#include "swftk/ZR_SwfReader.h"
#include "swftk/ZR_SwfTagFactory.h"

#include <algorithm>
#include <optional>

namespace swftk {

namespace {

// How deep the sprite being read sits; bounds the recursion of sprites inside sprites.
thread_local int tNesting = 0;

struct NestingGuard {
    NestingGuard() { ++tNesting; }
    ~NestingGuard() { --tNesting; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
};

// A per-tag reservation large enough for the common small tags, capped so that a sprite of many
// tags does not reserve far more than it writes.
constexpr std::size_t kReservePerTag = 64;
constexpr std::size_t kReserveCap = 1 << 20;

bool IsSoundStreamCode(int code) {
    return code == 15 || code == 18 || code == 45 || code == 19;
}

// The depth of placement i (code 4 or 26), read from its bytes while it is kept as them; none
// for a record its tag could not read (kept raw) that holds no depth field.
std::optional<int> PlacementDepth(const CZR_SwfTagList& tags, std::size_t i, int code) {
    const auto record = tags.KeptRecord(i);
    if (record.empty()) {
        const auto* place = dynamic_cast<const CZR_SwfPlaceObject*>(tags[i].get());
        return place != nullptr ? std::optional<int>(place->depth) : std::nullopt;
    }
    const std::size_t at = ParseRecordHead(record).headerSize + (code == 4 ? 2 : 1);
    if (record.size() < at + 2) {
        return std::nullopt;
    }
    return record[at] | record[at + 1] << 8;
}

} // namespace

bool CZR_SwfDefineSprite::IsTimelineCode(int code) {
    static constexpr int kCodes[] = {0, 1, 3, 4, 5, 12, 15, 18, 19, 26, 28, 43, 45, 60, 61};
    return std::find(std::begin(kCodes), std::end(kCodes), code) != std::end(kCodes);
}

void CZR_SwfDefineSprite::ClearTags() {
    tags.clear();
    frameCount = 0;
    readTagBytes = 0;
}

std::int64_t CZR_SwfDefineSprite::Read(CZR_SwfReader& reader) {
    ClearTags();
    const std::uint64_t start = reader.position;
    const std::uint64_t end = BodyEnd(reader);
    characterId = reader.ReadUI16();
    frameCount = reader.ReadUI16();
    readVersion = reader.header.version;
    minDepth = maxDepth = -1;
    if (tNesting >= kMaxSpriteNesting) {
        reader.damageNoted = true;
        return static_cast<std::int64_t>(reader.position - start);
    }
    // The nested records are read from this record's body alone (shared, not copied), so a
    // sprite without its End tag cannot take in the records that follow it.
    CZR_SwfReader nested;
    nested.ShareRange(reader, reader.position, end);
    nested.header = reader.header;
    {
        NestingGuard guard;
        nested.ReadAllTags();
    }
    tags = std::move(nested.tags);
    // A length a nested header states can carry the position past the body; only what was
    // there counts.
    readTagBytes =
        static_cast<std::size_t>(std::min<std::uint64_t>(nested.position, nested.Bytes().size()));
    reader.Seek(reader.position + nested.position);
    reader.damageNoted = reader.damageNoted || nested.damageNoted;
    // A path in the sprite's scripts is the movie's; the tag factory's flags stay with the sprite.
    reader.TakePathFacts(nested);
    NoteDepths();
    return static_cast<std::int64_t>(reader.position - start);
}

void CZR_SwfDefineSprite::NoteDepths() {
    int low = 0xFFFF;
    int high = 0;
    bool any = false;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const int code = tags.CodeAt(i);
        if (code != 4 && code != 26) {
            continue;
        }
        const std::optional<int> depth = PlacementDepth(tags, i, code);
        if (!depth) {
            continue;
        }
        low = std::min(low, *depth);
        high = std::max(high, *depth);
        any = true;
    }
    minDepth = any ? low : -1;
    maxDepth = any ? high : -1;
}

// The tags as read, less the large kept records the body refers to rather than copies; for a
// built sprite, an estimate per tag.
std::size_t CZR_SwfDefineSprite::TagBytesToReserve() const {
    if (readTagBytes == 0) {
        return std::min(kReserveCap, (tags.size() + 1) * kReservePerTag);
    }
    return readTagBytes - std::min(readTagBytes, tags.SharedBytes());
}

std::int64_t CZR_SwfDefineSprite::Write(CZR_SwfBitBuffer& buffer, bool withHeader) {
    const std::size_t before = buffer.GetByteCount();
    CZR_SwfBitBuffer body(buffer.version);
    body.dropSoundTags = buffer.dropSoundTags;
    body.Reserve(TagBytesToReserve());
    for (std::size_t i = 0; i < tags.size(); ++i) {
        if (buffer.dropSoundTags && IsSoundStreamCode(tags.CodeAt(i))) {
            continue;
        }
        tags.Write(i, body);
    }
    if (tags.empty() || tags.CodeAt(tags.size() - 1) != 0) {
        CZR_SwfEnd end;
        end.Write(body);
    }
    body.Align();
    if (withHeader) {
        WriteRecordHeader(buffer, static_cast<std::uint32_t>(body.GetByteCount() + 4), false);
    }
    buffer.WriteUI16(characterId);
    buffer.WriteUI16(frameCount);
    buffer.AppendBuffer(body);
    return static_cast<std::int64_t>(buffer.GetByteCount() - before);
}

void CZR_SwfDefineSprite::ShiftCharacterIds(int idOffset, int depthOffset, int frameOffset) {
    characterId = static_cast<std::uint16_t>(characterId + idOffset);
    for (const auto& tag : tags) {
        tag->ShiftCharacterIds(idOffset, depthOffset, frameOffset);
    }
}

void CZR_SwfDefineSprite::CopyFrom(CZR_SwfDefineSprite& other) {
    ClearTags();
    CZR_SwfBitBuffer scratch(other.readVersion);
    other.Write(scratch, false);
    CZR_SwfReader reader;
    (void)reader.LoadFromBuffer(scratch);
    reader.header.version = other.readVersion;
    reader.currentTagLength = static_cast<std::uint32_t>(reader.Bytes().size());
    Read(reader);
}

std::unique_ptr<CZR_SwfTag> CZR_SwfDefineSprite::AddTag(std::unique_ptr<CZR_SwfTag> tag) {
    if (!tag || !IsTimelineCode(tag->GetTagCode())) {
        return tag;
    }
    if (tag->GetTagCode() == 1) {
        ++frameCount;
    }
    tags.push_back(std::move(tag));
    return nullptr;
}

void CZR_SwfDefineSprite::AddShowFrames(int count) {
    for (int i = 0; i < count; ++i) {
        tags.push_back(std::make_unique<CZR_SwfShowFrame>());
        ++frameCount;
    }
}

std::unique_ptr<CZR_SwfTag> CZR_SwfDefineSprite::InsertTag(std::unique_ptr<CZR_SwfTag> tag,
                                                           int frame) {
    if (frame < 0) {
        return tag;
    }
    if (frame >= frameCount) {
        if (!tags.empty() && tags.CodeAt(tags.size() - 1) == 0) {
            tags.pop_back();
        }
        while (frameCount < frame + 1) {
            AddShowFrames(1);
        }
    }
    if (!tag) {
        return nullptr;
    }
    int shown = 0;
    for (auto it = tags.begin(); it != tags.end(); ++it) {
        if (tags.CodeAt(it.Index()) == 1 && shown++ == frame) {
            tags.insert(it, std::move(tag));
            return nullptr;
        }
    }
    return tag;
}

std::unique_ptr<CZR_SwfTag> CZR_SwfDefineSprite::AddToLastFrame(std::unique_ptr<CZR_SwfTag> tag) {
    for (std::size_t i = tags.size(); i-- > 0;) {
        if (tags.CodeAt(i) == 1) {
            tags.insert(tags.begin() + static_cast<std::ptrdiff_t>(i), std::move(tag));
            return nullptr;
        }
    }
    return InsertTag(std::move(tag), 0);
}

std::unique_ptr<CZR_SwfTag>
CZR_SwfDefineSprite::InsertIntoFirstFrame(std::unique_ptr<CZR_SwfTag> tag, bool atStart) {
    if (!atStart) {
        return InsertTag(std::move(tag), 0);
    }
    if (tag) {
        tags.insert(tags.begin(), std::move(tag));
    }
    return nullptr;
}

bool CZR_SwfDefineSprite::SetRetarget(const char* prefix) {
    bool ok = true;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        if (tags.CodeAt(i) == 12) {
            ok = static_cast<CZR_SwfDoAction&>(*tags[i]).SetRetarget(prefix) && ok;
        }
    }
    return ok;
}

} // namespace swftk
