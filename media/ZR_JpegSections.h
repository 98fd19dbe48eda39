#pragma once

// A JPEG stream held in memory split into its marker sections, with its frame size and first
// comment, and rebuilt without comment, Exif and unknown sections (a standard JFIF header in
// front when no APP0 or APP1 section is left). Every length is checked against the bytes given.

#include <array>
#include <cstdint>
#include <vector>

// The pseudo-type of the compressed image data that follows the start-of-scan section.
constexpr int kZRJpegImageData = 0x123;

struct ZR_JpegSection {
    // A marker section: its two length bytes and body (size = the section length). The image
    // data: every byte after the start-of-scan section.
    std::vector<unsigned char> data;
    int32_t type = 0;
    int32_t size = 0;
};

struct ZR_JpegFileInfo {
    static constexpr int kMaxSections = 100;
    static constexpr int kCommentSize = 2000;

    int32_t height = 0;
    int32_t width = 0;
    int32_t isColor = 0;
    int32_t process = 0;
    char comment[kCommentSize] = {};
    std::array<ZR_JpegSection, kMaxSections> sections;
    int32_t sectionCount = 0;
    bool haveImage = false;
};

// A new stream (array delete) without metadata, or null when no image data could be read.
unsigned char* ZR_JpegStripMetadata(ZR_JpegFileInfo* info, const unsigned char* data, int length,
                                    int* outLength);
// Mode bit 0 keeps Exif sections and reads the comment; bit 1 reads the image data. False for
// a stream that is not JPEG, is cut short, has more sections than the record holds or ends
// before a start of scan; the sections read so far stay.
[[nodiscard]] bool ZR_JpegSplitSections(ZR_JpegFileInfo* info, const unsigned char* data,
                                        int length, int mode);
// Removes the first section of the type among all but the last.
bool ZR_JpegDropSectionType(ZR_JpegFileInfo* info, int type);
// Removes every section among all but the last that is no frame header, table, restart
// interval, APP0, APP1 or comment.
bool ZR_JpegDropUnknownSections(ZR_JpegFileInfo* info);
// Empties the section list (the blocks go with it).
void ZR_JpegClearSections(ZR_JpegFileInfo* info);
// Empties the section list and clears the image information.
void ZR_JpegFreeSections(ZR_JpegFileInfo* info);
// The section's text (after its length bytes, at most 1998 bytes): CR before LF dropped, bytes
// below 0x20 other than LF and tab become '?'.
void ZR_JpegTakeComment(ZR_JpegFileInfo* info, const unsigned char* section, int length);
// Height, width and colour from a frame header section of `length` bytes (from its length
// bytes); a section too short to hold them changes nothing but the process.
void ZR_JpegTakeFrameSize(ZR_JpegFileInfo* info, const unsigned char* section, int length,
                          int marker);
int ZR_GetBigEndian16(const unsigned char* p);
