#pragma once

#include "foundation/ZR_Path.h"
#include "swftk/ZR_SwfHeader.h"
#include "swftk/ZR_SwfObj.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_set>
#include <vector>

namespace swftk {

class CZR_SwfBitBuffer;

// A 16-bit depth field of the movie being written and the value found there.
struct CZR_SwfDepthRecord {
    CZR_SwfDepthRecord(std::uint16_t depth, std::uint32_t offset) : offset(offset), depth(depth) {}

    std::uint32_t offset;
    std::uint16_t depth;
};

// Writes a movie one tag at a time. The movie is built in memory and saved by Close through a
// temporary file renamed over the path, so a failed save leaves any earlier file whole.
class CZR_SwfMovieWriter {
public:
    using ProgressHandler = std::function<void(long frame)>;

    explicit CZR_SwfMovieWriter(bool forceMinimumStage = false)
        : forceMinimumStage(forceMinimumStage) {}

    void SetHeader(std::int32_t xmin, std::int32_t ymin, std::int32_t xmax, std::int32_t ymax,
                   float rate, std::uint8_t newVersion);
    void SetHeader(std::int32_t width, std::int32_t height, float rate, std::uint8_t newVersion);
    void SetHeader(const CZR_SwfHeader& header);
    void GetFrameSize(std::int32_t& width, std::int32_t& height) const;
    std::int32_t GetFrameWidth() const { return frameXMax - frameXMin; }
    std::int32_t GetFrameHeight() const { return frameYMax - frameYMin; }
    void SetRenumberDepths(bool on) { renumberDepths = on; }
    void SetRenumberClipDepths(bool on) { renumberClipDepths = on; }
    void SetDropSoundTags(bool on) { dropSoundTags = on; }
    // 0 at a frame rate of 0 or below.
    std::uint32_t FramesFromMs(std::uint32_t milliseconds) const;
    std::uint32_t MsFromFrames(std::uint32_t frames) const;
    // Called with the 0-based index of each frame as its ShowFrame is written.
    void AddProgressHandler(ProgressHandler handler) { handlers.push_back(std::move(handler)); }

    // Starts a movie for path; false when an existing file may not be replaced.
    [[nodiscard]] bool Open(const CZR_Path& path, bool overwrite);
    // The bytes written; 0 for a dropped or null tag, or when no movie is open. The tag stays
    // the caller's.
    std::int64_t WriteTag(CZR_SwfTag* tag);
    std::int64_t WriteRawBuffer(CZR_SwfBitBuffer& buffer);
    // Renumbers every recorded depth field: base + the rank of its depth among the distinct ones.
    void RemapDepths(std::uint16_t base);
    // Patches the length and frame count and saves the movie; its length, or 0 when it could not
    // be saved.
    [[nodiscard]] std::uint32_t Close();

    const std::vector<std::uint8_t>& GetBytes() const { return bytes; }

    std::vector<CZR_SwfDepthRecord> depthRecords;
    std::unordered_set<std::string> frameLabels;
    bool renumberDepths = false;
    bool renumberClipDepths = false;
    CZR_Path path;
    std::int32_t frameXMin = 0;
    std::int32_t frameXMax = 20;
    std::int32_t frameYMin = 0;
    std::int32_t frameYMax = 20;
    float frameRate = 0;
    std::uint16_t frameCount = 0;
    int headerSize = 0;
    std::uint8_t version = 4;
    std::uint32_t backgroundColor = 0;
    bool forceMinimumStage;
    bool dropSoundTags = false;

private:
    void RecordDepths(CZR_SwfTag& tag, std::size_t recordStart);

    std::vector<ProgressHandler> handlers;
    std::vector<std::uint8_t> bytes;
    bool open = false;
};

// Collects tags and writes the whole movie at once.
class CZR_SwfMovieBuilder {
public:
    void SetHeader(std::int32_t xmin, std::int32_t ymin, std::int32_t xmax, std::int32_t ymax,
                   float rate, std::uint8_t newVersion);
    void SetHeader(std::int32_t width, std::int32_t height, float rate, std::uint8_t newVersion);
    void AddTag(std::unique_ptr<CZR_SwfTag> tag);
    CZR_SwfTag* GetTag(std::size_t index) const;
    void DeleteAllTags() { tags.clear(); }
    // The header (the given one, updated in place, or one from the builder's fields), the tags
    // and one 0 byte; the header and tag bytes.
    std::int64_t Build(std::vector<std::uint8_t>& out, CZR_SwfHeader* header);
    std::int64_t WriteTo(std::ostream& stream, CZR_SwfHeader* header);

    std::vector<std::unique_ptr<CZR_SwfTag>> tags;
    std::int32_t frameXMin = 0;
    std::int32_t frameXMax = 20;
    std::int32_t frameYMin = 0;
    std::int32_t frameYMax = 20;
    float frameRate = 0;
    std::uint16_t frameCount = 0;
    std::uint8_t version = 4;
};

} // namespace swftk
