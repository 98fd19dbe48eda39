/*
 * Builds a one-frame movie in memory by writing a header and then five tags in order through a bit
 * buffer. It then patches the total length into the header. The file writer saves those bytes
 * atomically and can compress the saved file afterwards.
 */
#include "plugin_standin/movie/ZR_StandinMovie.h"

#include "foundation/ZR_Files.h"
#include "foundation/ZR_Path.h"
#include "swftk/ZR_SwfBitBuffer.h"
#include "swftk/ZR_SwfConvert.h"
#include "swftk/ZR_SwfHeader.h"
#include "swftk/ZR_SwfObj.h"

namespace {

constexpr int kTagEnd = 0;
constexpr int kTagShowFrame = 1;
constexpr int kTagSetBackgroundColor = 9;
constexpr int kTagFileAttributes = 69;
constexpr int kTagMetadata = 77;
// Flag byte set in the FileAttributes body that precedes the Metadata tag.
constexpr std::uint8_t kHasMetadata = 0x10;

void WriteTag(swftk::CZR_SwfBitBuffer& buffer, int code, std::vector<std::uint8_t> body) {
    swftk::CZR_SwfTagUnknown tag(code, std::uint32_t(body.size()));
    tag.body = std::move(body);
    tag.Write(buffer);
}

} // namespace

std::vector<std::uint8_t> ZR_StandinMovieBytes(int width, int height, std::uint32_t rgb,
                                               const std::string& script) {
    swftk::CZR_SwfBitBuffer buffer;
    swftk::CZR_SwfHeader header;
    // The frame size goes in twentieths of a pixel, the unit ReadMovie divides back out.
    header.Set(width * 20, height * 20, 12.0f, 1, 10);
    header.Write(buffer);
    WriteTag(buffer, kTagFileAttributes, {kHasMetadata, 0, 0, 0});
    std::vector<std::uint8_t> text(script.begin(), script.end());
    // The NUL ends the text for readers that cut at it; a script with an embedded NUL is cut
    // there.
    text.push_back(0);
    WriteTag(buffer, kTagMetadata, std::move(text));
    WriteTag(buffer, kTagSetBackgroundColor,
             {std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb)});
    WriteTag(buffer, kTagShowFrame, {});
    WriteTag(buffer, kTagEnd, {});
    // The length is patched into bytes 4 to 7, little-endian, after all tags are written, so it
    // counts the whole file: 300 bytes give 2C 01 00 00.
    std::vector<std::uint8_t> bytes = buffer.GetData();
    const std::uint32_t length = std::uint32_t(bytes.size());
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = std::uint8_t(length >> (8 * i));
    return bytes;
}

bool ZR_WriteStandinMovie(const std::string& path, int width, int height, std::uint32_t rgb,
                          const std::string& script, bool compressed) {
    const std::vector<std::uint8_t> bytes = ZR_StandinMovieBytes(width, height, rgb, script);
    const CZR_Path file(path);
    if (!ZR_FileSaveAtomically(file, bytes.data(), bytes.size(), nullptr, true))
        return false;
    // Compression rewrites the saved file; when it is not asked for, the result is the save's
    // alone.
    return !compressed || swftk::CompressSwfInPlace(file, false);
}
