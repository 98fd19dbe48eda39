#include "swftk/ZR_SwfFileReader.h"

#include "swftk/ZR_SwfZlib.h"

namespace swftk {

namespace {

// A level-9 stream spends at most a few hundred bytes on its first block's code tables; reading
// the input in pieces of this size keeps the header read to one or two pieces.
constexpr std::size_t kHeaderInputChunk = 1024;

} // namespace

bool CZR_SwfFileReader::Open(const CZR_Path& path, bool checkSignature) {
    std::uint64_t size = 0;
    if (!OpenStream(path, size)) {
        return false;
    }
    fileSize = static_cast<std::int64_t>(size);
    std::vector<std::uint8_t> bytes(kSwfMaxHeaderSize);
    stream.read(reinterpret_cast<char*>(bytes.data()),
                static_cast<std::streamsize>(checkSignature ? 8 : kSwfMaxHeaderSize - 4));
    bytes.resize(static_cast<std::size_t>(stream.gcount()));
    const bool compressed = checkSignature && bytes.size() == 8 && bytes[0] == 'C' &&
                            bytes[1] == 'W' && bytes[2] == 'S';
    if (compressed ? !InflateHeader(bytes) : !ReadPlainHeader(bytes, checkSignature)) {
        stream.close();
        lastError = kSwfErrorNotSwf;
        return false;
    }
    // Like the whole-movie readers, which load no more than the length field says, a length
    // that does not cover the header fails.
    std::uint64_t used = 0;
    if (!ParseHeaderBytes(bytes.data(), bytes.size(), checkSignature, header, used) ||
        header.fileLength < used + (checkSignature ? 0 : 4)) {
        stream.close();
        lastError = kSwfErrorNotSwf;
        return false;
    }
    if (checkSignature) {
        version = header.version;
    }
    fileLength = header.fileLength;
    frameXMin = header.frameRect.xmin;
    frameXMax = header.frameRect.xmax;
    frameYMin = header.frameRect.ymin;
    frameYMax = header.frameRect.ymax;
    frameRate = header.frameRate;
    frameCount = static_cast<std::uint16_t>(header.frameCount);
    position = used;
    if (compressed) {
        // Reads go on in the inflated header bytes; the compressed file has nothing to give.
        stream.close();
        wasCompressed = true;
        bytes.resize(used);
        data = std::move(bytes);
    }
    return true;
}

bool CZR_SwfFileReader::ReadPlainHeader(std::vector<std::uint8_t>& bytes, bool checkSignature) {
    if (!checkSignature) {
        return true;
    }
    const std::size_t start = bytes.size();
    bytes.resize(kSwfMaxHeaderSize);
    stream.read(reinterpret_cast<char*>(bytes.data() + start),
                static_cast<std::streamsize>(kSwfMaxHeaderSize - start));
    bytes.resize(start + static_cast<std::size_t>(stream.gcount()));
    return !stream.bad();
}

bool CZR_SwfFileReader::InflateHeader(std::vector<std::uint8_t>& bytes) {
    bytes[0] = 'F';
    const detail::ByteReader read = [this](std::uint8_t* into, std::size_t capacity) {
        stream.read(reinterpret_cast<char*>(into), static_cast<std::streamsize>(capacity));
        return stream.bad() ? std::int64_t(-1) : static_cast<std::int64_t>(stream.gcount());
    };
    // Only the header is inflated; whatever follows it in the stream is never looked at.
    const detail::InflateEnd end =
        detail::InflateAtMost(read, bytes, kSwfMaxHeaderSize - 8, kHeaderInputChunk);
    return end != detail::InflateEnd::ReadError;
}

} // namespace swftk
