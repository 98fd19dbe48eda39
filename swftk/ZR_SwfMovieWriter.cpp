/*
 * Builds an SWF movie in memory and saves it in one step. CZR_SwfMovieWriter works in three
 * stages. Open writes a header with a placeholder length and frame count, using the stage, rate
 * and version given to SetHeader. WriteTag appends each tag and notes where its depth fields land,
 * and RemapDepths may rewrite those fields. Close patches the header and saves the file, so
 * SetHeader must come before Open and RemapDepths before Close. CZR_SwfMovieBuilder instead owns a
 * list of tags and serializes the header and tags together in Build, writing the header twice to
 * learn its size.
 */
#include "swftk/ZR_SwfMovieWriter.h"

#include "foundation/ZR_FSRef.h"
#include "foundation/ZR_Files.h"
#include "swftk/ZR_SwfBitBuffer.h"
#include "swftk/ZR_SwfControlTags.h"
#include "swftk/ZR_SwfDisplayList.h"
#include "swftk/ZR_SwfFiles.h"

#include <algorithm>

namespace swftk {

namespace {

constexpr OSType kMovieCreator = ZR_FourCC('S', 'W', 'F', '2');
constexpr OSType kMovieType = ZR_FourCC('S', 'W', 'F', 'L');
// Stage minimums in the header's units, applied by Open only when forceMinimumStage is set.
constexpr std::int32_t kMinimumStageWidth = 25600;
constexpr std::int32_t kMinimumStageHeight = 19200;

// Tag codes that WriteTag drops when dropSoundTags is set; any other code is written.
bool IsSoundCode(int code) {
    return code == 14 || code == 15 || code == 17 || code == 18 || code == 19;
}

// Rounds half up to an unsigned count; zero, negative values, NaN and values at or above the
// 32-bit maximum all give 0, since each fails one of the comparisons.
std::uint32_t Rounded(double value) {
    return value > 0 && value < 4294967295.0 ? static_cast<std::uint32_t>(value + 0.5) : 0;
}

// Writes low byte first; an offset whose two bytes do not both fit leaves the vector untouched
// rather than growing it.
void PutUI16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value) {
    if (at + 2 <= bytes.size()) {
        bytes[at] = std::uint8_t(value);
        bytes[at + 1] = std::uint8_t(value >> 8);
    }
}

// Low half at `at`, high half at `at + 2`; PutUI16 bounds-checks each half on its own.
void PutUI32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    PutUI16(bytes, at, std::uint16_t(value));
    PutUI16(bytes, at + 2, std::uint16_t(value >> 16));
}

// Bytes of the record header that starts at `at`.
std::size_t RecordHeaderSize(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    // A first byte whose low 6 bits are all set marks the long form (2-byte code word plus 4-byte
    // length); otherwise it is the 2-byte short form, and an offset past the end also counts as
    // short.
    return at < bytes.size() && (bytes[at] & 0x3F) == 0x3F ? 6 : 2;
}

} // namespace

void CZR_SwfMovieWriter::SetHeader(std::int32_t xmin, std::int32_t ymin, std::int32_t xmax,
                                   std::int32_t ymax, float rate, std::uint8_t newVersion) {
    frameXMin = xmin;
    frameYMin = ymin;
    frameXMax = xmax;
    frameYMax = ymax;
    frameRate = rate;
    version = newVersion;
    // Clears the recorded header size so that only Open, which writes the header, sets it again.
    headerSize = 0;
}

void CZR_SwfMovieWriter::SetHeader(std::int32_t width, std::int32_t height, float rate,
                                   std::uint8_t newVersion) {
    SetHeader(0, 0, width, height, rate, newVersion);
}

void CZR_SwfMovieWriter::SetHeader(const CZR_SwfHeader& header) {
    const CZR_SwfRect& rect = header.frameRect;
    SetHeader(rect.xmin, rect.ymin, rect.xmax, rect.ymax, header.frameRate, header.version);
}

void CZR_SwfMovieWriter::GetFrameSize(std::int32_t& width, std::int32_t& height) const {
    width = GetFrameWidth();
    height = GetFrameHeight();
}

std::uint32_t CZR_SwfMovieWriter::FramesFromMs(std::uint32_t milliseconds) const {
    // Example: at 12 frames a second, 1500 ms gives 12 * 1500 / 1000 = 18 frames; a rate of 0 or
    // below gives 0 through Rounded.
    return Rounded(double(frameRate) * milliseconds / 1000.0);
}

std::uint32_t CZR_SwfMovieWriter::MsFromFrames(std::uint32_t frames) const {
    // Example: 25 frames at 24 a second is 1041.67 ms, rounded to 1042; the rate check keeps the
    // division from running on 0.
    return frameRate > 0 ? Rounded(frames / double(frameRate) * 1000.0) : 0;
}

bool CZR_SwfMovieWriter::Open(const CZR_Path& target, bool overwrite) {
    const CZR_Path resolved = detail::FromWorkingFolder(target);
    // An existing path is refused before any state changes, so a writer that is already open keeps
    // its movie.
    if (!overwrite && ZR_FSPathExists(resolved)) {
        return false;
    }
    path = resolved;
    std::int32_t width = frameXMax - frameXMin;
    std::int32_t height = frameYMax - frameYMin;
    // A small stage grows to the minimum side by side; a side already larger keeps its size.
    if (forceMinimumStage) {
        width = std::max(width, kMinimumStageWidth);
        height = std::max(height, kMinimumStageHeight);
    }
    CZR_SwfHeader header;
    // The enlarged size goes only into the written header; frameXMax and frameYMax keep the set
    // values, so GetFrameWidth still reports them.
    header.Set(frameXMin, frameYMin, frameXMin + width, frameYMin + height, frameRate, version);
    // Placeholders: Close overwrites the length at byte 4 and the frame count in the header's last
    // two bytes, counting ShowFrame tags from the reset below.
    header.fileLength = 32;
    header.frameCount = 1;
    frameCount = 0;
    CZR_SwfBitBuffer scratch(4);
    header.Write(scratch);
    bytes = scratch.GetData();
    // Kept so that Close can find the frame count field, which ends the header.
    headerSize = static_cast<int>(bytes.size());
    // Labels and depth records of an earlier movie are dropped; progress handlers and the option
    // flags stay.
    frameLabels.clear();
    depthRecords.clear();
    open = true;
    return true;
}

void CZR_SwfMovieWriter::RecordDepths(CZR_SwfTag& tag, std::size_t recordStart) {
    const int code = tag.GetTagCode();
    const auto offset = [&](std::size_t at) { return static_cast<std::uint32_t>(at); };
    // The depth of a PlaceObject2 sits after its record header and one flags byte, so its offset
    // depends on whether the header was written short (2 bytes) or long (6).
    if (renumberDepths && code == 26) {
        const auto& place = static_cast<CZR_SwfPlaceObject2&>(tag);
        depthRecords.emplace_back(place.depth,
                                  offset(recordStart + RecordHeaderSize(bytes, recordStart) + 1));
    }
    if (renumberDepths && code == 28) {
        const auto& remove = static_cast<CZR_SwfRemoveObject2&>(tag);
        // The depth of a RemoveObject2 is taken to follow a 2-byte short header directly.
        depthRecords.emplace_back(remove.depth, offset(recordStart + 2));
    }
    // With both options on, one PlaceObject2 can add two records, and RemapDepths ranks depths and
    // clip depths together.
    if (renumberClipDepths && code == 26) {
        auto& place = static_cast<CZR_SwfPlaceObject2&>(tag);
        if (place.hasClipDepth) {
            depthRecords.emplace_back(place.clipDepth,
                                      offset(recordStart + place.GetClipDepthOffset()));
        }
    }
}

std::int64_t CZR_SwfMovieWriter::WriteTag(CZR_SwfTag* tag) {
    if (tag == nullptr || !open) {
        return 0;
    }
    const int code = tag->GetTagCode();
    // Handlers see the 0-based index of the frame this ShowFrame ends, before the count moves on;
    // a handler added later sees only later frames.
    if (code == 1) {
        for (const auto& handler : handlers) {
            handler(frameCount);
        }
        ++frameCount;
    }
    if (code == 9) {
        // Only recorded; the tag is still written below.
        backgroundColor = static_cast<CZR_SwfSetBackgroundColor&>(*tag).GetColor();
    }
    // Only the first label of a given text is written; any later tag with the same label returns 0
    // and writes nothing, until Open or Close clears the set.
    if (code == 43 && !frameLabels.insert(static_cast<CZR_SwfFrameLabel&>(*tag).label).second) {
        return 0;
    }
    // Checked after frames and labels are handled, so only the codes IsSoundCode lists are
    // affected.
    if (dropSoundTags && IsSoundCode(code)) {
        return 0;
    }
    // The tag is written straight after the movie's bytes, which grow geometrically.
    const std::size_t start = bytes.size();
    CZR_SwfBitBuffer out(version);
    out.dropSoundTags = dropSoundTags;
    // The vector moves into the buffer and back, so the tag appends to the whole movie without a
    // copy and `start` stays the record's offset within the movie, which RecordDepths needs.
    out.Adopt(std::move(bytes));
    tag->Write(out);
    bytes = out.TakeData();
    RecordDepths(*tag, start);
    // The growth of the movie, so a tag that writes nothing returns 0 even though it was not
    // dropped.
    return static_cast<std::int64_t>(bytes.size() - start);
}

// Raw bytes are appended unparsed: no frame counting, label check, sound dropping or depth
// recording.
std::int64_t CZR_SwfMovieWriter::WriteRawBuffer(CZR_SwfBitBuffer& buffer) {
    if (!open) {
        return 0;
    }
    const std::vector<std::uint8_t>& raw = buffer.GetData();
    bytes.insert(bytes.end(), raw.begin(), raw.end());
    return static_cast<std::int64_t>(raw.size());
}

void CZR_SwfMovieWriter::RemapDepths(std::uint16_t base) {
    std::vector<std::uint16_t> depths;
    depths.reserve(depthRecords.size());
    for (const auto& record : depthRecords) {
        depths.push_back(record.depth);
    }
    // Example: recorded depths 5, 9, 5 and 2 with base 10 become 12, 13, 12 and 11; the records
    // keep their first depths, so repeating the call with the same base writes the same bytes.
    std::sort(depths.begin(), depths.end());
    depths.erase(std::unique(depths.begin(), depths.end()), depths.end());
    for (const auto& record : depthRecords) {
        const auto rank =
            std::lower_bound(depths.begin(), depths.end(), record.depth) - depths.begin() + 1;
        // Rank is 1-based, so the lowest depth gets base + 1; sums above 65535 wrap in the cast,
        // and PutUI16 skips offsets past the end.
        PutUI16(bytes, record.offset, static_cast<std::uint16_t>(base + rank));
    }
}

std::uint32_t CZR_SwfMovieWriter::Close() {
    // Labels are cleared even when no movie is open.
    frameLabels.clear();
    if (!open) {
        return 0;
    }
    // The writer is marked closed before saving, so a failed save cannot be repeated through
    // Close; the bytes stay readable through GetBytes.
    open = false;
    const auto length = static_cast<std::uint32_t>(bytes.size());
    // The length covers the whole movie, header included, and is the value returned on success.
    PutUI32(bytes, 4, length);
    PutUI16(bytes, static_cast<std::size_t>(headerSize) - 2, frameCount);
    ZR_FILEINFO info;
    info.creator = kMovieCreator;
    info.type = kMovieType;
    const bool saved = ZR_FileSaveAtomically(path, bytes.data(), bytes.size(), &info, true);
    return saved ? length : 0;
}

void CZR_SwfMovieBuilder::SetHeader(std::int32_t xmin, std::int32_t ymin, std::int32_t xmax,
                                    std::int32_t ymax, float rate, std::uint8_t newVersion) {
    frameXMin = xmin;
    frameYMin = ymin;
    frameXMax = xmax;
    frameYMax = ymax;
    frameRate = rate;
    version = newVersion;
}

void CZR_SwfMovieBuilder::SetHeader(std::int32_t width, std::int32_t height, float rate,
                                    std::uint8_t newVersion) {
    SetHeader(0, 0, width, height, rate, newVersion);
}

void CZR_SwfMovieBuilder::AddTag(std::unique_ptr<CZR_SwfTag> tag) {
    if (!tag) {
        return;
    }
    // Build recounts from the list, so this count only holds until then, and tags pushed into
    // `tags` directly are counted there too.
    if (tag->GetTagCode() == 1) {
        ++frameCount;
    }
    tags.push_back(std::move(tag));
}

CZR_SwfTag* CZR_SwfMovieBuilder::GetTag(std::size_t index) const {
    return index < tags.size() ? tags[index].get() : nullptr;
}

std::int64_t CZR_SwfMovieBuilder::Build(std::vector<std::uint8_t>& out, CZR_SwfHeader* header) {
    CZR_SwfBitBuffer body(4);
    // Recounted from scratch so the count matches the tags as they stand, whatever AddTag counted.
    frameCount = 0;
    for (const auto& tag : tags) {
        if (tag->GetTagCode() == 1) {
            ++frameCount;
        }
        tag->Write(body);
    }
    // Pads a final partial byte so the body is whole bytes.
    body.Align();
    CZR_SwfHeader own;
    if (header == nullptr) {
        own.Set(frameXMin, frameYMin, frameXMax, frameYMax, frameRate, version);
        header = &own;
    }
    CZR_SwfBitBuffer head(4);
    // This first write only measures the header, whose own length field is part of that size.
    header->Write(head);
    const std::size_t headSize = head.GetData().size();
    // Example: a 21-byte header and 100 tag bytes give a length of 122, the trailing 0 byte
    // included.
    header->fileLength = static_cast<std::uint32_t>(headSize + body.GetByteCount() + 1);
    header->frameCount = frameCount;
    head.Clear();
    // Rewritten with the real length and count; its size is taken to match the first write.
    header->Write(head);
    out = head.GetData();
    const std::vector<std::uint8_t>& tagBytes = body.GetData();
    out.insert(out.end(), tagBytes.begin(), tagBytes.end());
    out.push_back(0);
    // One less than out.size(), since the trailing 0 byte is not counted.
    return static_cast<std::int64_t>(headSize + tagBytes.size());
}

std::int64_t CZR_SwfMovieBuilder::WriteTo(std::ostream& stream, CZR_SwfHeader* header) {
    std::vector<std::uint8_t> out;
    const std::int64_t size = Build(out, header);
    // Build's count is returned whatever the stream's state is after writing.
    stream.write(reinterpret_cast<const char*>(out.data()),
                 static_cast<std::streamsize>(out.size()));
    return size;
}

} // namespace swftk
