#include "swftk/ZR_SwfReader.h"

#include "swftk/ZR_SwfBitBuffer.h"
#include "swftk/ZR_SwfControlTags.h"
#include "swftk/ZR_SwfDisplayList.h"

#include <algorithm>
#include <limits>
#include <typeinfo>

namespace swftk {

std::unique_ptr<CZR_SwfTag> CZR_SwfReader::ReadRecord(CZR_SwfReader& source, bool scan,
                                                      bool* bodyLeft) {
    const std::uint16_t word = source.ReadUI16();
    const auto code = static_cast<std::uint16_t>(word >> 6);
    std::uint32_t length = word & 0x3F;
    if (length == 0x3F) {
        length = source.ReadUI32();
    }
    currentTagLength = length;
    source.currentTagLength = length;
    const std::uint64_t start = source.position;
    std::unique_ptr<CZR_SwfTag> tag;
    if (!scan) {
        tag = CreateTag(code, length);
    } else if (code == 9) {
        tag = std::make_unique<CZR_SwfSetBackgroundColor>();
    } else if (code == 43) {
        tag = std::make_unique<CZR_SwfFrameLabel>();
    } else {
        tag = std::make_unique<CZR_SwfTagUnknown>(code, length);
    }
    // A raw body within the data, or a large one its tag would write back unread, is left for
    // the list to keep as the reader's own bytes.
    const CZR_SwfTag& made = *tag;
    const std::span<const std::uint8_t> bytes = source.Bytes();
    if (bodyLeft != nullptr && start + length <= bytes.size() &&
        (typeid(made) == typeid(CZR_SwfTagUnknown) ||
         (length > kSwfKeptRecordMax &&
          made.WritesBackUnread(bytes.subspan(static_cast<std::size_t>(start), length))))) {
        source.Seek(start + length);
        *bodyLeft = true;
        return tag;
    }
    tag->Read(source);
    source.AlignByte();
    // Positions are 64-bit, so the declared end never wraps before the record's start.
    const std::uint64_t end = start + length;
    if (end > source.Bytes().size() || source.position > end) {
        source.damageNoted = true;
    }
    if (source.position != end) {
        source.Seek(end);
    }
    damageNoted = damageNoted || source.damageNoted;
    return tag;
}

std::unique_ptr<CZR_SwfTag> CZR_SwfReader::ReadTag() {
    return ReadRecord(*this, false);
}

void CZR_SwfReader::ReadTags(CZR_SwfReader* source, int frames) {
    FillTags(source != nullptr ? *source : *this, false, frames);
}

void CZR_SwfReader::ScanTags() {
    FillTags(*this, true, 0);
}

void CZR_SwfReader::FillTags(CZR_SwfReader& source, bool scan, int frames) {
    tags.clear();
    currentTagLength = 0;
    int shown = 0;
    {
        CZR_SwfBitBuffer trial(source.header.version);
        for (;;) {
            const int code = ReadIntoList(source, scan, trial);
            if (code == 0 || (code == 1 && frames != 0 && ++shown == frames)) {
                break;
            }
        }
    }
    tags.KeepFrom(source, scan);
    // A collector answers as its source does: the long lists read were left for the source
    // to walk, and the source may not outlive this reader.
    if (&source != this) {
        damageNoted = damageNoted || source.Damaged();
    }
}

namespace {

// Whether the list may keep the record bytes[start, end) as bytes: it lies within the data, is
// not too large (unless it is kept raw or its tag outgrows it), and the list's 32-bit offsets
// reach it.
bool MayKeep(std::span<const std::uint8_t> bytes, std::uint64_t start, std::uint64_t end,
             bool anySize) {
    return end <= bytes.size() && (anySize || end - start <= kSwfKeptRecordMax) &&
           end <= std::numeric_limits<std::uint32_t>::max();
}

// The size of the record the tag writes when it writes the record bytes[start, end) back, its
// header perhaps in the other form; 0 when it writes anything else.
std::size_t RewrittenSize(CZR_SwfTag& tag, std::span<const std::uint8_t> bytes, std::uint64_t start,
                          std::uint64_t end, CZR_SwfBitBuffer& trial) {
    const CZR_SwfPlacementRangesKept ranges;
    trial.Clear();
    // Written back as read, the record takes its own size (a long header 4 bytes more).
    trial.Reserve(static_cast<std::size_t>(end - start) + 4);
    tag.Write(trial);
    const std::vector<std::uint8_t>& written = trial.GetData();
    const CZR_SwfRecordHead read =
        ParseRecordHead(bytes.subspan(start, static_cast<std::size_t>(end - start)));
    const CZR_SwfRecordHead head = ParseRecordHead(written);
    if (head.headerSize == 0 || head.code != read.code || head.length != read.length ||
        written.size() - head.headerSize != head.length) {
        return 0;
    }
    const auto body = bytes.begin() + static_cast<std::ptrdiff_t>(start + read.headerSize);
    const auto writtenBody = written.begin() + static_cast<std::ptrdiff_t>(head.headerSize);
    return std::equal(writtenBody, written.end(), body) ? written.size() : 0;
}

} // namespace

int CZR_SwfReader::ReadIntoList(CZR_SwfReader& source, bool scan, CZR_SwfBitBuffer& trial) {
    source.AlignByte();
    const std::uint64_t start = source.position;
    const bool wasDamaged = source.damageNoted;
    const std::uint16_t framesBefore = frameCount;
    const std::size_t deferredBefore = source.deferredPaths.size();
    bool bodyLeft = false;
    std::unique_ptr<CZR_SwfTag> tag = ReadRecord(source, scan, wasDamaged ? nullptr : &bodyLeft);
    const int code = tag->GetTagCode();
    const std::uint64_t end = source.position;
    if (wasDamaged || source.damageNoted ||
        !MayKeep(source.Bytes(), start, end, bodyLeft || tag->OutgrowsItsRecord())) {
        if (bodyLeft) {
            source.Seek(start);
            tag = ReadRecord(source, scan);
        }
        tags.push_back(std::move(tag));
        return code;
    }
    if (bodyLeft) {
        // The tag writes its body back after a header of the form its length takes.
        const std::uint32_t length = source.currentTagLength;
        tags.KeepRecord(start, (length <= 62 ? 2 : 6) + length);
        return code;
    }
    if (const std::size_t size = RewrittenSize(*tag, source.Bytes(), start, end, trial)) {
        tags.KeepRecord(start, static_cast<std::uint32_t>(size));
        return code;
    }
    // The trial write may have changed the tag: the list gets it as read. Reading it again
    // notes nothing new but the frame it may count and the action lists it leaves to look at.
    frameCount = framesBefore;
    source.deferredPaths.resize(deferredBefore);
    source.Seek(start);
    tags.push_back(ReadRecord(source, scan));
    return code;
}

} // namespace swftk
