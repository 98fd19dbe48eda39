/*
 * Splits a JPEG byte stream into marker sections, each holding its length bytes and body, in the
 * fixed array of a ZR_JpegFileInfo, and rebuilds a stream from them. ZR_JpegSplitSections walks
 * the markers after SOI, reads the frame size and the first comment on the way, and drops APP0,
 * unwanted APP1 and later comments; with mode bit 1 set, the bytes after start of scan become one
 * last pseudo-section. ZR_JpegStripMetadata splits with both bits, drops comments, APP1 and
 * unknown sections, writes SOI, an optional JFIF header and the sections back out, and then
 * empties the record.
 */
#include "media/ZR_JpegSections.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kSOI = 0xD8;
constexpr int kEOI = 0xD9;
constexpr int kSOS = 0xDA;
constexpr int kAPP0 = 0xE0;
constexpr int kAPP1 = 0xE1;
constexpr int kAPP14 = 0xEE;
constexpr int kCOM = 0xFE;
// A marker may be preceded by fill 0xFF bytes; after seven 0xFF bytes in a row the read gives up.
constexpr int kMaxMarkerBytes = 7;

constexpr unsigned char kJfifHeader[18] = {0xFF, 0xE0, 0x00, 0x10, 'J',  'F',  'I',  'F',  0x00,
                                           0x01, 0x01, 0x01, 0x01, 0x2C, 0x01, 0x2C, 0x00, 0x00};

bool IsFrameHeader(int marker) {
    return (marker >= 0xC0 && marker <= 0xCF) && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool IsKnown(int type) {
    return (type >= 0xC0 && type <= 0xCF && type != 0xC8 && type != 0xCC) ||
           (type >= 0xD8 && type <= 0xDB) || type == 0xDD || type == kAPP0 || type == kAPP1 ||
           type == kCOM;
}

// An Adobe APP14 section says how the colours are coded (RGB, YCbCr or YCCK): the picture's
// colours depend on it, so it is kept, and no JFIF header (which means YCbCr) goes in front.
bool IsAdobeColour(const ZR_JpegSection& section) {
    static constexpr unsigned char kAdobe[] = {'A', 'd', 'o', 'b', 'e'};
    return section.type == kAPP14 && section.data.size() >= 2 + sizeof kAdobe &&
           std::equal(std::begin(kAdobe), std::end(kAdobe), section.data.begin() + 2);
}

// Shifts the sections after `index` down one and resets the freed last slot, so slots past
// sectionCount stay empty.
void RemoveAt(ZR_JpegFileInfo* info, int index) {
    auto& sections = info->sections;
    std::move(sections.begin() + index + 1, sections.begin() + info->sectionCount,
              sections.begin() + index);
    info->sectionCount -= 1;
    sections[size_t(info->sectionCount)] = ZR_JpegSection{};
}

void ClearImageInfo(ZR_JpegFileInfo* info) {
    info->height = 0;
    info->width = 0;
    info->isColor = 0;
    info->process = 0;
    std::memset(info->comment, 0, sizeof info->comment);
}

// Reads one marker at `pos`: up to seven bytes, the first that is not 0xFF being the marker.
int ReadMarker(const unsigned char* data, int length, int& pos) {
    for (int i = 0; i < kMaxMarkerBytes; ++i) {
        if (pos >= length) {
            return -1;
        }
        const int byte = data[pos++];
        if (byte != 0xFF) {
            return byte;
        }
    }
    return -1;
}

bool StartsWithExif(const ZR_JpegSection& section) {
    return section.size >= 6 && std::memcmp(section.data.data() + 2, "Exif", 4) == 0;
}

} // namespace

// Bytes 0x12 and 0x34 give 0x12 * 256 + 0x34 = 4660.
int ZR_GetBigEndian16(const unsigned char* p) {
    return p[0] * 256 + p[1];
}

void ZR_JpegClearSections(ZR_JpegFileInfo* info) {
    for (auto& section : info->sections) {
        section = ZR_JpegSection{};
    }
    info->sectionCount = 0;
    info->haveImage = false;
}

void ZR_JpegFreeSections(ZR_JpegFileInfo* info) {
    ZR_JpegClearSections(info);
    ClearImageInfo(info);
}

void ZR_JpegTakeComment(ZR_JpegFileInfo* info, const unsigned char* section, int length) {
    // Indexes 0 and 1 are the length bytes, so at most kCommentSize - 2 characters are written and
    // the terminator still fits.
    const int end = std::min(length, ZR_JpegFileInfo::kCommentSize);
    int out = 0;
    for (int i = 2; i < end; ++i) {
        const unsigned char c = section[i];
        if (c == '\r' && i + 1 < end && section[i + 1] == '\n') {
            continue;
        }
        info->comment[out++] = (c >= 0x20 || c == '\n' || c == '\t') ? char(c) : '?';
    }
    info->comment[out] = '\0';
}

void ZR_JpegTakeFrameSize(ZR_JpegFileInfo* info, const unsigned char* section, int length,
                          int marker) {
    info->process = marker;
    if (length < 8) {
        return;
    }
    // After the two length bytes comes one precision byte, then the height at offset 3, the width
    // at 5 and the component count at 7; three components count as colour.
    info->height = ZR_GetBigEndian16(section + 3);
    info->width = ZR_GetBigEndian16(section + 5);
    info->isColor = section[7] == 3 ? 1 : 0;
}

bool ZR_JpegSplitSections(ZR_JpegFileInfo* info, const unsigned char* data, int length, int mode) {
    if (!data || length < 2 || data[0] != 0xFF || data[1] != kSOI) {
        return false;
    }
    bool haveComment = false;
    // Reading starts at 2, just after SOI.
    for (int pos = 2;;) {
        if (info->sectionCount >= ZR_JpegFileInfo::kMaxSections) {
            return false;
        }
        const int marker = ReadMarker(data, length, pos);
        if (marker < 0 || length - pos < 2) {
            return false;
        }
        // The length counts its own two bytes, so a value below 2 is invalid, and it must fit in
        // the bytes left from pos.
        const int sectionLength = ZR_GetBigEndian16(data + pos);
        if (sectionLength < 2 || sectionLength > length - pos) {
            return false;
        }
        const int index = info->sectionCount++;
        ZR_JpegSection& section = info->sections[size_t(index)];
        section.type = marker;
        section.size = sectionLength;
        section.data.assign(data + pos, data + pos + sectionLength);
        pos += sectionLength;

        if (IsFrameHeader(marker)) {
            ZR_JpegTakeFrameSize(info, section.data.data(), sectionLength, marker);
        } else if (marker == kEOI) {
            return false;
        } else if (marker == kSOS) {
            // Without bit 1 the start-of-scan section is the last one stored, and the compressed
            // data is not read.
            if ((mode & 2) == 0) {
                return true;
            }
            if (pos >= length || info->sectionCount >= ZR_JpegFileInfo::kMaxSections) {
                return false;
            }
            ZR_JpegSection& image = info->sections[size_t(info->sectionCount++)];
            image.type = kZRJpegImageData;
            image.size = length - pos;
            image.data.assign(data + pos, data + length);
            info->haveImage = true;
            return true;
        } else if (marker == kAPP1) {
            // After RemoveAt, sectionCount is back down, so the next marker reuses this slot.
            if ((mode & 1) == 0 || !StartsWithExif(section)) {
                RemoveAt(info, index);
            }
        } else if (marker == kAPP0) {
            // APP0 is always dropped; ZR_JpegStripMetadata writes its own JFIF header instead.
            RemoveAt(info, index);
        } else if (marker == kCOM) {
            if ((mode & 1) != 0 && !haveComment) {
                haveComment = true;
                ZR_JpegTakeComment(info, section.data.data(), sectionLength);
            } else {
                RemoveAt(info, index);
            }
        }
    }
}

bool ZR_JpegDropSectionType(ZR_JpegFileInfo* info, int type) {
    // The condition i + 1 < sectionCount keeps the last section, the image data after a full
    // split, out of reach.
    for (int i = 0; i + 1 < info->sectionCount; ++i) {
        if (info->sections[size_t(i)].type == type) {
            RemoveAt(info, i);
            return true;
        }
    }
    return false;
}

bool ZR_JpegDropUnknownSections(ZR_JpegFileInfo* info) {
    bool dropped = false;
    for (int i = 0; i + 1 < info->sectionCount;) {
        if (IsKnown(info->sections[size_t(i)].type)) {
            ++i;
            continue;
        }
        RemoveAt(info, i);
        dropped = true;
    }
    return dropped;
}

unsigned char* ZR_JpegStripMetadata(ZR_JpegFileInfo* info, const unsigned char* data, int length,
                                    int* outLength) {
    // Mode 3 keeps Exif, reads the comment and reads the image data; the split's result is not
    // checked because haveImage below decides.
    ZR_JpegFreeSections(info);
    (void)ZR_JpegSplitSections(info, data, length, 3);
    // Every comment and Exif block goes, not only the first of each.
    while (ZR_JpegDropSectionType(info, kCOM)) {
    }
    while (ZR_JpegDropSectionType(info, kAPP1)) {
    }
    bool adobe = false;
    // Unknown sections go, but the first Adobe colour section is kept and sets adobe.
    for (int i = 0; i + 1 < info->sectionCount;) {
        const ZR_JpegSection& section = info->sections[size_t(i)];
        if (IsKnown(section.type) || (!adobe && IsAdobeColour(section))) {
            adobe = adobe || IsAdobeColour(section);
            ++i;
            continue;
        }
        RemoveAt(info, i);
    }
    if (!info->haveImage) {
        ZR_JpegFreeSections(info);
        return nullptr;
    }
    const int count = info->sectionCount;
    const int firstType = info->sections[0].type;
    const bool addJfif = !adobe && firstType != kAPP0 && firstType != kAPP1;
    // The total is two bytes for SOI, the JFIF header if added, each section's bytes, and two
    // marker bytes for every section but the last, which is the image data. Sections of 67, 17 and
    // 12 bytes plus 5000 image bytes, with the header, give 2 + 18 + 69 + 19 + 14 + 5000 = 5122.
    size_t total = 2 + (addJfif ? sizeof kJfifHeader : 0);
    for (int i = 0; i < count; ++i) {
        total += size_t(info->sections[size_t(i)].size) + (i + 1 < count ? 2 : 0);
    }
    auto* out = new unsigned char[total];
    unsigned char* p = out;
    *p++ = 0xFF;
    *p++ = kSOI;
    if (addJfif) {
        p = std::copy(std::begin(kJfifHeader), std::end(kJfifHeader), p);
    }
    for (int i = 0; i < count; ++i) {
        const ZR_JpegSection& section = info->sections[size_t(i)];
        if (i + 1 < count) {
            *p++ = 0xFF;
            *p++ = uint8_t(section.type);
        }
        p = std::copy(section.data.begin(), section.data.end(), p);
    }
    if (outLength) {
        *outLength = int(total);
    }
    // The record is emptied and its image information cleared; the caller owns `out` and frees it
    // with array delete.
    ZR_JpegFreeSections(info);
    return out;
}
