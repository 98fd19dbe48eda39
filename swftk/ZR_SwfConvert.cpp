#include "swftk/ZR_SwfConvert.h"

#include "swftk/ZR_SwfZlib.h"

#include "foundation/ZR_Files.h"
#include "foundation/ZR_Path.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>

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

// The form test of each direction; sets the code when the source is of the wrong form.
bool SourceHasForm(const CZR_Path& source, Direction direction) {
    const bool compress = direction == Direction::Compress;
    if (compress ? IsSwfFile(source) : IsCompressedSwf(source)) {
        return true;
    }
    gConversionError = compress ? kSwfConvertNotSwf : kSwfConvertNotCompressed;
    return false;
}

// The conversion's output: saved through the file layer's temporary file and rename as it is
// produced, so memory does not grow with the movie and a failure leaves the source and any
// existing destination as they were. Every failure of the output gives the error 7.
class Output {
public:
    bool Open(const CZR_Path& destination, bool replace) {
        ZR_FILEINFO info;
        info.creator = kMovieCreator;
        info.type = kMovieType;
        return Check(writer_.Open(destination, &info, replace));
    }
    bool Write(const std::uint8_t* bytes, std::size_t size) {
        return Check(writer_.Write(bytes, size));
    }
    bool Commit() { return Check(writer_.Commit()); }
    detail::ByteWriter Writer() {
        return [this](const std::uint8_t* bytes, std::size_t size) { return Write(bytes, size); };
    }

private:
    static bool Check(bool ok) {
        if (!ok) {
            gConversionError = kSwfConvertCannotCreate;
        }
        return ok;
    }

    CZR_AtomicFileWriter writer_;
};

// Streams the converted movie into `out`: the first 8 bytes with the other signature, then the
// rest deflated or inflated. An expansion stops at the declared length, so a small file cannot
// produce more than its header announces.
bool ConvertInto(std::FILE* in, Direction direction, Output& out) {
    const bool compress = direction == Direction::Compress;
    std::uint8_t prefix[8];
    if (std::fread(prefix, 1, sizeof prefix, in) != sizeof prefix ||
        std::memcmp(prefix, compress ? "FWS" : "CWS", 3) != 0) {
        return false;
    }
    const std::uint32_t length = std::uint32_t(prefix[4]) | std::uint32_t(prefix[5]) << 8 |
                                 std::uint32_t(prefix[6]) << 16 | std::uint32_t(prefix[7]) << 24;
    prefix[0] = compress ? 'C' : 'F';
    if (!out.Write(prefix, sizeof prefix)) {
        return false;
    }
    if (compress) {
        return detail::DeflateAll(ReaderOf(in), out.Writer());
    }
    const detail::InflateEnd end =
        detail::InflateInto(ReaderOf(in), out.Writer(), length > 8 ? length - 8 : 0);
    return end == detail::InflateEnd::StreamEnd || end == detail::InflateEnd::Limit;
}

// Converts `source` into the output opened on `destination`; `beforeCommit` runs once the
// output is complete, just before it takes the destination's name.
template <class BeforeCommit>
bool ConvertFile(const CZR_Path& source, const CZR_Path& destination, bool replace,
                 Direction direction, BeforeCommit beforeCommit) {
    File in(ZR_FileOpen(source, "rb"));
    if (!in) {
        if (direction == Direction::Expand) {
            gConversionError = kSwfConvertCannotOpen;
        }
        return false;
    }
    Output out;
    return out.Open(destination, replace) && ConvertInto(in.get(), direction, out) &&
           beforeCommit() && out.Commit();
}

bool Convert(const CZR_Path& source, const CZR_Path& destination, bool overwrite,
             Direction direction) {
    return SourceHasForm(source, direction) &&
           ConvertFile(source, destination, overwrite, direction, [] { return true; });
}

bool ConvertInPlace(const CZR_Path& path, bool keepBackup, Direction direction) {
    if (!keepBackup) {
        return Convert(path, path, true, direction);
    }
    if (!ZR_FileExists(path) || !SourceHasForm(path, direction)) {
        return false;
    }
    // The original becomes "name~" only once its converted form is complete; should the
    // converted file then not take the name, the original gets it back.
    CZR_Path backup;
    bool backedUp = false;
    const bool converted = ConvertFile(path, path, true, direction, [&] {
        backedUp = ZR_FileRenameToBackup(backup, path, true);
        return backedUp;
    });
    if (!converted && backedUp) {
        // Should the original not get its name back, the failed save is still what to report.
        static_cast<void>(ZR_FileRename(backup, ZR_PathGetFileName(path, false).c_str(), false));
    }
    return converted;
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
