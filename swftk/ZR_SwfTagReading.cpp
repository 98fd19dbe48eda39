#include "swftk/ZR_SwfReader.h"

#include "swftk/ZR_SwfBitBuffer.h"
#include "swftk/ZR_SwfControlTags.h"
#include "swftk/ZR_SwfDisplayList.h"

#include <algorithm>
#include <limits>
#include <typeinfo>
#include <utility>

namespace swftk {

std::unique_ptr<CZR_SwfTag> CZR_SwfReader::ReadRecordHead(CZR_SwfReader& source, Making making) {
    const std::uint16_t word = source.ReadUI16();
    const auto code = static_cast<std::uint16_t>(word >> 6);
    std::uint32_t length = word & 0x3F;
    if (length == 0x3F) {
        length = source.ReadUI32();
    }
    currentTagLength = length;
    source.currentTagLength = length;
    if (making == Making::kFactory) {
        return CreateTag(code, length);
    }
    if (making == Making::kScan && code == 9) {
        return std::make_unique<CZR_SwfSetBackgroundColor>();
    }
    if (making == Making::kScan && code == 43) {
        return std::make_unique<CZR_SwfFrameLabel>();
    }
    return std::make_unique<CZR_SwfTagUnknown>(code, length);
}

bool CZR_SwfReader::ReadRecordBody(CZR_SwfReader& source, CZR_SwfTag& tag) {
    // What reading this record notes is told apart from what the records before it noted.
    const bool damagedBefore = std::exchange(source.damageNoted, false);
    const std::uint64_t start = source.position;
    tag.Read(source);
    source.AlignByte();
    // Positions are 64-bit, so the declared end never wraps before the record's start.
    const std::uint64_t end = start + source.currentTagLength;
    const bool readShort = source.position < end;
    if (end > source.Bytes().size() || source.position > end ||
        (readShort && tag.FillsItsRecord())) {
        source.damageNoted = true;
    }
    const bool exact = source.position == end && (!source.damageNoted || tag.HoldsDamageAsRead());
    if (source.position != end) {
        source.Seek(end);
    }
    source.damageNoted = source.damageNoted || damagedBefore;
    damageNoted = damageNoted || source.damageNoted;
    return exact;
}

std::unique_ptr<CZR_SwfTag> CZR_SwfReader::ReadRecord(CZR_SwfReader& source, Making making) {
    std::unique_ptr<CZR_SwfTag> tag = ReadRecordHead(source, making);
    (void)ReadRecordBody(source, *tag);
    return tag;
}

std::unique_ptr<CZR_SwfTag> CZR_SwfReader::ReadTag() {
    return ReadRecord(*this, Making::kFactory);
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
    // A collector learns the paths of what it reads, not of what the source read before: the
    // source's answer is set aside meanwhile, so that every list read is noted for the check.
    const bool collecting = &source != this;
    const bool sourceAbsolute = collecting && std::exchange(source.absolutePaths, false);
    const std::size_t listsBefore = source.deferredPaths.size();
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
    if (collecting) {
        damageNoted = damageNoted || source.Damaged();
        absolutePaths =
            absolutePaths || source.absolutePaths || source.ListsNameAbsolutePath(listsBefore);
        source.absolutePaths = source.absolutePaths || sourceAbsolute;
    }
}

namespace {

// How a tag list keeps a record it reads.
enum class Keeping {
    kRaw,        // a code without a class of its own: the body is all its tag holds
    kUnread,     // a large tag whose fields tell that it writes its body back unread
    kTrialWrite, // parsed, then kept as its bytes when a trial write gives them back
    kObject,     // kept as the tag parsed
};

// The record bytes[start, end), its body from bodyStart.
struct RecordBytes {
    std::span<const std::uint8_t> bytes;
    std::uint64_t start;
    std::uint64_t bodyStart;
    std::uint64_t end;
};

// Whether the record lies whole within the data and the list's 32-bit offsets reach it, so that
// the list may keep its bytes.
bool LiesWhole(const RecordBytes& record) {
    return record.end <= record.bytes.size() &&
           record.end <= std::numeric_limits<std::uint32_t>::max();
}

// The size of a record of `length` body bytes written back raw: a short header when it fits.
std::uint32_t RawRecordSize(std::uint32_t length) {
    return (length <= 62 ? 2 : 6) + length;
}

// How the list keeps a record, asked before its body is parsed (`parsed` false) and after. Its
// bytes stand for the tag only while the movie noted no damage and the record lies whole. A tag
// is parsed, and written in trial, only where keeping its bytes may pay: up to
// kSwfKeptRecordMax, or of any size for the tags that outgrow their records, unless the parse
// already found a part the tag writes otherwise.
Keeping HowToKeep(const CZR_SwfTag& tag, bool parsed, bool damaged, const RecordBytes& record) {
    if (damaged || !LiesWhole(record)) {
        return Keeping::kObject;
    }
    const std::uint64_t length = record.end - record.bodyStart;
    if (!parsed && typeid(tag) == typeid(CZR_SwfTagUnknown)) {
        return Keeping::kRaw;
    }
    if (!parsed && length > kSwfKeptRecordMax &&
        tag.WritesBackUnread(record.bytes.subspan(static_cast<std::size_t>(record.bodyStart),
                                                  static_cast<std::size_t>(length)))) {
        return Keeping::kUnread;
    }
    if (record.end - record.start > kSwfKeptRecordMax && !tag.OutgrowsItsRecord()) {
        return Keeping::kObject;
    }
    if (parsed && !tag.MayWriteBackAsRead()) {
        return Keeping::kObject;
    }
    return Keeping::kTrialWrite;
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

// Whether the tag writes the record bytes[start, end) back byte for byte: compared as it is
// written, so a big record's write is never held beside its parse.
bool WritesBackAsRead(CZR_SwfTag& tag, std::span<const std::uint8_t> bytes, std::uint64_t start,
                      std::uint64_t end, std::uint8_t version) {
    const CZR_SwfPlacementRangesKept ranges;
    CZR_SwfBitBuffer check(version);
    check.CheckAgainst(bytes.subspan(start, static_cast<std::size_t>(end - start)));
    tag.Write(check);
    return check.MatchesChecked();
}

// The size of the record the tag writes back as read, 0 when it writes anything else. A record
// over kSwfKeptRecordMax takes a long header either way, so it is compared as it is written.
std::size_t KeptSize(CZR_SwfTag& tag, std::span<const std::uint8_t> bytes, std::uint64_t start,
                     std::uint64_t end, CZR_SwfBitBuffer& trial) {
    if (end - start <= kSwfKeptRecordMax) {
        return RewrittenSize(tag, bytes, start, end, trial);
    }
    return WritesBackAsRead(tag, bytes, start, end, trial.version)
               ? static_cast<std::size_t>(end - start)
               : 0;
}

} // namespace

int CZR_SwfReader::ReadIntoList(CZR_SwfReader& source, bool scan, CZR_SwfBitBuffer& trial) {
    source.AlignByte();
    const std::uint64_t start = source.position;
    const std::uint16_t framesBefore = frameCount;
    const std::size_t deferredBefore = source.deferredPaths.size();
    std::unique_ptr<CZR_SwfTag> tag = ReadRecordHead(source, MakingOf(scan));
    const int code = tag->GetTagCode();
    const std::uint32_t length = source.currentTagLength;
    const RecordBytes record{source.Bytes(), start, source.position, source.position + length};
    const Keeping before = HowToKeep(*tag, false, source.damageNoted, record);
    if (before == Keeping::kRaw || before == Keeping::kUnread) {
        // The tag writes its body back after a header of the form its length takes.
        source.Seek(record.end);
        tags.KeepRecord(start, RawRecordSize(length));
        return code;
    }
    if (!ReadRecordBody(source, *tag)) {
        // The tag stands for less than its record, or for more, so a rewrite would lose what it
        // did not read: the record is written back as it was read, made a raw tag when asked
        // for; one that runs past the data, as a raw tag of the bytes the data holds.
        if (LiesWhole(record)) {
            tags.KeepRecord(start, RawRecordSize(length), true);
            return code;
        }
        tag = std::make_unique<CZR_SwfTagUnknown>(code, length);
        source.Seek(record.bodyStart);
        tag->Read(source);
        source.Seek(record.end);
        tags.push_back(std::move(tag));
        return code;
    }
    if (before == Keeping::kObject ||
        HowToKeep(*tag, true, source.damageNoted, record) == Keeping::kObject) {
        tags.push_back(std::move(tag));
        return code;
    }
    const std::size_t size = KeptSize(*tag, source.Bytes(), start, record.end, trial);
    if (size != 0) {
        tags.KeepRecord(start, static_cast<std::uint32_t>(size));
        return code;
    }
    // The trial write may have changed the tag: the list gets it as read, parsed again once the
    // first parse is gone. Reading it again notes nothing new but the frame it may count and the
    // action lists it leaves to look at.
    tag.reset();
    frameCount = framesBefore;
    source.deferredPaths.resize(deferredBefore);
    source.Seek(start);
    tags.push_back(ReadRecord(source, MakingOf(scan)));
    return code;
}

} // namespace swftk
