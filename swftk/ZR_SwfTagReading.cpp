#include "swftk/ZR_SwfReader.h"

#include "swftk/ZR_SwfControlTags.h"

namespace swftk {

std::unique_ptr<CZR_SwfTag> CZR_SwfReader::ReadRecord(CZR_SwfReader& source, bool scan) {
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
    tag->Read(source);
    source.AlignByte();
    // Positions are 64-bit, so the declared end never wraps before the record's start.
    const std::uint64_t end = start + length;
    if (end > source.data.size() || source.position > end) {
        source.damaged = true;
    }
    if (source.position != end) {
        source.Seek(end);
    }
    damaged = damaged || source.damaged;
    return tag;
}

std::unique_ptr<CZR_SwfTag> CZR_SwfReader::ReadTag() {
    return ReadRecord(*this, false);
}

void CZR_SwfReader::ReadTags(CZR_SwfReader* source, int frames) {
    CZR_SwfReader& from = source != nullptr ? *source : *this;
    tags.clear();
    currentTagLength = 0;
    int shown = 0;
    for (;;) {
        tags.push_back(ReadRecord(from, false));
        const int code = tags.back()->GetTagCode();
        if (code == 0) {
            return;
        }
        if (code == 1 && frames != 0 && ++shown == frames) {
            return;
        }
    }
}

void CZR_SwfReader::ScanTags() {
    tags.clear();
    currentTagLength = 0;
    for (;;) {
        tags.push_back(ReadRecord(*this, true));
        if (tags.back()->GetTagCode() == 0) {
            return;
        }
    }
}

} // namespace swftk
