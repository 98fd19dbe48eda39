#include "swftk/ZR_SwfConvert.h"

#include "swftk/ZR_SwfZlib.h"

#include "foundation/ZR_Files.h"
#include "foundation/ZR_Path.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace swftk {

namespace {

std::atomic<unsigned> gConversionError{0};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

enum class Direction { Compress, Expand };

constexpr OSType kMovieCreator = ZR_FourCC('S', 'W', 'F', '2');
constexpr OSType kMovieType = ZR_FourCC('S', 'W', 'F', 'L');

// The first three bytes of a file; false when it does not open.
bool ReadSignature(const CZR_Path& path, char (&signature)[3]) {
    File file(ZR_FileOpen(path, "rb"));
    if (!file) {
        return false;
    }
    std::memset(signature, 0, sizeof signature);
    std::fread(signature, 1, sizeof signature, file.get());
    return true;
}

bool SignatureIs(const char (&signature)[3], const char* expected) {
    return std::memcmp(signature, expected, 3) == 0;
}

detail::ByteReader ReaderOf(std::FILE* file) {
    return [file](std::uint8_t* into, std::size_t capacity) {
        const std::size_t got = std::fread(into, 1, capacity, file);
        return got == 0 && std::ferror(file) ? std::int64_t(-1) : static_cast<std::int64_t>(got);
    };
}

// The bytes after the file position; the position stays.
std::uint64_t BytesLeft(std::FILE* file) {
    const long at = std::ftell(file);
    if (at < 0 || std::fseek(file, 0, SEEK_END) != 0) {
        return 0;
    }
    const long end = std::ftell(file);
    std::fseek(file, at, SEEK_SET);
    return end > at ? static_cast<std::uint64_t>(end - at) : 0;
}

// The form test of each direction; sets the code when the source is of the wrong form.
bool SourceHasForm(const CZR_Path& source, Direction direction) {
    const bool compress = direction == Direction::Compress;
    if (compress ? IsSwfFile(source) : IsCompressedSwf(source)) {
        return true;
    }
    gConversionError = compress ? kSwfConvertNotSwf : kSwfConvertNotCompressed;
    return false;
}

// An existing destination is replaced only when asked, and never when it is a folder.
bool DestinationRefused(const CZR_Path& destination, bool overwrite) {
    if (ZR_FileExists(destination) && (!overwrite || ZR_PathIsFolder(destination))) {
        gConversionError = kSwfConvertCannotCreate;
        return true;
    }
    return false;
}

// The converted movie in memory: the first 8 bytes with the other signature, then the rest
// deflated or inflated. An expansion stops at the declared length, so a small file cannot
// produce more than its header announces.
bool ConvertToBytes(const CZR_Path& source, Direction direction, std::vector<std::uint8_t>& out) {
    const bool compress = direction == Direction::Compress;
    File in(ZR_FileOpen(source, "rb"));
    if (!in) {
        if (!compress) {
            gConversionError = kSwfConvertCannotOpen;
        }
        return false;
    }
    std::uint8_t prefix[8];
    if (std::fread(prefix, 1, sizeof prefix, in.get()) != sizeof prefix ||
        std::memcmp(prefix, compress ? "FWS" : "CWS", 3) != 0) {
        return false;
    }
    const std::uint64_t rest = BytesLeft(in.get());
    const std::uint32_t length = std::uint32_t(prefix[4]) | std::uint32_t(prefix[5]) << 8 |
                                 std::uint32_t(prefix[6]) << 16 | std::uint32_t(prefix[7]) << 24;
    const std::uint64_t limit = length > 8 ? length - 8 : 0;
    // Deflated movies rarely grow; inflated ones are reserved what they commonly expand to.
    out.reserve(8 + (compress ? rest : detail::InflateReserve(limit, rest)));
    out.assign(prefix, prefix + sizeof prefix);
    out[0] = compress ? 'C' : 'F';
    if (compress) {
        return detail::DeflateAll(ReaderOf(in.get()), out);
    }
    const detail::InflateEnd end =
        detail::InflateAtMost(ReaderOf(in.get()), out, limit, detail::kWholeStreamChunk);
    return end == detail::InflateEnd::StreamEnd || end == detail::InflateEnd::Limit;
}

// Saved through the file layer's temporary file and rename, so a failure leaves the source
// and any existing destination as they were.
bool Save(const CZR_Path& destination, const std::vector<std::uint8_t>& bytes, bool replace) {
    ZR_FILEINFO info;
    info.creator = kMovieCreator;
    info.type = kMovieType;
    if (!ZR_FileSaveAtomically(destination, bytes.data(), bytes.size(), &info, replace)) {
        gConversionError = kSwfConvertCannotCreate;
        return false;
    }
    return true;
}

bool Convert(const CZR_Path& source, const CZR_Path& destination, bool overwrite,
             Direction direction) {
    std::vector<std::uint8_t> bytes;
    return SourceHasForm(source, direction) && !DestinationRefused(destination, overwrite) &&
           ConvertToBytes(source, direction, bytes) && Save(destination, bytes, overwrite);
}

bool ConvertInPlace(const CZR_Path& path, bool keepBackup, Direction direction) {
    if (!keepBackup) {
        return Convert(path, path, true, direction);
    }
    std::vector<std::uint8_t> bytes;
    if (!ZR_FileExists(path) || !SourceHasForm(path, direction) ||
        !ConvertToBytes(path, direction, bytes)) {
        return false;
    }
    // The original becomes "name~" only once its converted form is complete.
    CZR_Path backup;
    if (!ZR_FileRenameToBackup(backup, path, true)) {
        return false;
    }
    if (Save(path, bytes, false)) {
        return true;
    }
    const std::string name = ZR_PathGetFileName(path, false);
    // Should the original not get its name back, the failed save is still what to report.
    static_cast<void>(ZR_FileRename(backup, name.c_str(), false));
    return false;
}

} // namespace

bool IsSwfFile(const CZR_Path& path) {
    char signature[3];
    return ReadSignature(path, signature) &&
           (SignatureIs(signature, "FWS") || SignatureIs(signature, "CWS"));
}

bool IsCompressedSwf(const CZR_Path& path) {
    char signature[3];
    if (!ReadSignature(path, signature)) {
        gConversionError = kSwfConvertCannotOpen;
        return false;
    }
    return SignatureIs(signature, "CWS");
}

bool CompressSwf(const CZR_Path& source, const CZR_Path& destination, bool overwrite) {
    return Convert(source, destination, overwrite, Direction::Compress);
}

bool DecompressSwf(const CZR_Path& source, const CZR_Path& destination, bool overwrite) {
    return Convert(source, destination, overwrite, Direction::Expand);
}

unsigned GetConversionError() {
    return gConversionError;
}

bool CompressSwfInPlace(const CZR_Path& path, bool keepBackup) {
    return ConvertInPlace(path, keepBackup, Direction::Compress);
}

bool DecompressSwfInPlace(const CZR_Path& path, bool keepBackup) {
    return ConvertInPlace(path, keepBackup, Direction::Expand);
}

} // namespace swftk
