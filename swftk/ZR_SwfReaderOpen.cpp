/*
 * Opens a movie file into the reader's data and then, by mode, reads none of its tags, every tag,
 * or scans them. OpenFile checks the signature itself: a compressed movie goes to LoadCompressed,
 * which inflates the rest of the stream, while a plain one is loaded by LoadMovie through a lambda
 * over the stream. In both cases the stream is closed before the header is parsed, so everything
 * after that works on memory alone. ReadTagsOf treats too many bytes left after End as damage.
 */
#include "swftk/ZR_SwfReader.h"

#include "swftk/ZR_SwfFiles.h"
#include "swftk/ZR_SwfZlib.h"

#include "foundation/ZR_Path.h"

namespace swftk {

bool CZR_SwfReader::Open(const CZR_Path& path, bool checkSignature, std::uint32_t lengthOverride,
                         bool readTags) {
    return OpenFile(path, checkSignature, lengthOverride, readTags ? TagMode::All : TagMode::None);
}

bool CZR_SwfReader::OpenAndReadTags(const CZR_Path& path) {
    return OpenFile(path, true, 0, TagMode::Scan);
}

// Reset comes first so that a failed open leaves no state from the previous movie. lastError is
// set only after that reset.
bool CZR_SwfReader::OpenStream(const CZR_Path& path, std::uint64_t& size) {
    Reset();
    if (stream.is_open()) {
        stream.close();
    }
    if (!detail::OpenInput(path, stream, size)) {
        lastError = kSwfErrorOpen;
        return false;
    }
    return true;
}

// TagMode::None leaves the data unread and notes no damage. Example with 1000 bytes: End reached
// at position 998 leaves 2 bytes, which is more than kSwfAfterEndAllowance, so it is damage.
// Position 999 leaves 1 byte, which is allowed.
void CZR_SwfReader::ReadTagsOf(TagMode mode) {
    if (mode == TagMode::None) {
        return;
    }
    if (mode == TagMode::All) {
        ReadAllTags();
    } else {
        ScanTags();
    }
    const std::uint64_t size = Bytes().size();
    if (position < size && size - position > kSwfAfterEndAllowance) {
        damageNoted = true;
    }
}

bool CZR_SwfReader::OpenFile(const CZR_Path& path, bool checkSignature,
                             std::uint32_t lengthOverride, TagMode mode) {
    std::uint64_t size = 0;
    if (!OpenStream(path, size)) {
        return false;
    }
    // The source succeeds only when it delivers exactly count bytes. A short read tells LoadMovie
    // that the file ran out.
    auto source = [this](std::uint8_t* into, std::uint64_t count) {
        stream.read(reinterpret_cast<char*>(into), static_cast<std::streamsize>(count));
        return static_cast<std::uint64_t>(stream.gcount()) == count;
    };
    std::uint64_t available = size;
    if (checkSignature) {
        std::uint8_t signature[4] = {};
        // A file shorter than four bytes reads what it has and then fails on got < 4. A failed
        // read clears the first byte so the test below rejects it.
        const std::uint64_t got = size < 4 ? size : 4;
        if (got != 0 && !source(signature, got)) {
            signature[0] = 0;
        }
        const bool compressed = signature[0] == 'C';
        if (got < 4 || (signature[0] != 'F' && !compressed) || signature[1] != 'W' ||
            signature[2] != 'S') {
            stream.close();
            lastError = kSwfErrorNotSwf;
            return false;
        }
        // The data starts with the signature and version byte. available now counts only what
        // follows them.
        data.assign(signature, signature + 4);
        available -= 4;
        if (compressed) {
            // The compressed mark is rewritten as 'F', so the header parsed from memory reads as
            // an uncompressed movie. wasCompressed keeps the fact.
            data[0] = 'F';
            wasCompressed = true;
            const bool loaded = LoadCompressed(lengthOverride, available);
            stream.close();
            if (!loaded || !ParseLoadedHeader(true)) {
                return false;
            }
            ReadTagsOf(mode);
            return true;
        }
    }
    // Without a signature check, nothing has been consumed yet, so LoadMovie starts at the first
    // byte of the file.
    const bool loaded = LoadMovie(source, available, lengthOverride);
    stream.close();
    if (!loaded || !ParseLoadedHeader(checkSignature)) {
        return false;
    }
    ReadTagsOf(mode);
    return true;
}

bool CZR_SwfReader::LoadCompressed(std::uint32_t lengthOverride, std::uint64_t available) {
    std::uint8_t lengthBytes[4];
    stream.read(reinterpret_cast<char*>(lengthBytes), 4);
    if (stream.gcount() != 4) {
        lastError = kSwfErrorNotSwf;
        return false;
    }
    data.insert(data.end(), lengthBytes, lengthBytes + 4);
    const std::uint32_t length =
        std::uint32_t(lengthBytes[0]) | std::uint32_t(lengthBytes[1]) << 8 |
        std::uint32_t(lengthBytes[2]) << 16 | std::uint32_t(lengthBytes[3]) << 24;
    // The data already holds 8 bytes (signature, version and length), so inflation stops at the
    // target minus 8. Example: a length of 1000 inflates at most 992 bytes. A target of 8 or less
    // inflates nothing.
    const std::uint64_t target = lengthOverride != 0 ? lengthOverride : length;
    const std::uint64_t limit = target > 8 ? target - 8 : 0;
    data.reserve(data.size() + detail::InflateReserve(limit, available > 4 ? available - 4 : 0));
    const detail::ByteReader read = [this](std::uint8_t* into, std::size_t capacity) {
        stream.read(reinterpret_cast<char*>(into), static_cast<std::streamsize>(capacity));
        return stream.bad() ? std::int64_t(-1) : static_cast<std::int64_t>(stream.gcount());
    };
    // Like a plain movie cut short, a stream that ends early or turns corrupt gives the bytes
    // it yielded up to there.
    const detail::InflateEnd end =
        detail::InflateAtMost(read, data, target > 8 ? target - 8 : 0, detail::kWholeStreamChunk);
    // Only a stream read error fails the open. Every other end keeps the bytes inflated so far.
    if (end == detail::InflateEnd::ReadError) {
        lastError = kSwfErrorNotSwf;
        return false;
    }
    return true;
}

} // namespace swftk
