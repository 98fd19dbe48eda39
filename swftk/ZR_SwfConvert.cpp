#include "swftk/ZR_SwfConvert.h"

#include "swftk/ZR_SwfZlib.h"

#include "foundation/ZR_Files.h"
#include "foundation/ZR_Path.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>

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

// An output file created beside its destination and renamed over it only when complete, so
// a failed conversion never touches the destination or the source.
class PendingOutput {
public:
    ~PendingOutput() { Discard(); }

    bool Create(const CZR_Path& destination) {
        std::random_device random;
        ZR_FILEINFO info;
        info.creator = kMovieCreator;
        info.type = kMovieType;
        const std::string name = ZR_PathGetFileName(destination, false);
        for (int attempt = 0; attempt < 16; ++attempt) {
            char suffix[32];
            std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(random()));
            path_ = destination;
            ZR_PathReplaceFileName(path_, ("." + name + suffix).c_str());
            // Never replaces: a name that exists is skipped.
            if (ZR_FileCreate(path_, &info, false)) {
                file_.reset(ZR_FileOpen(path_, "wb"));
                created_ = true;
                return static_cast<bool>(file_);
            }
        }
        return false;
    }

    std::FILE* file() const { return file_.get(); }

    // Closes the file (false on a write error) and gives it the destination's name.
    bool Commit(const CZR_Path& destination, bool replace, bool& renameFailed) {
        renameFailed = false;
        std::FILE* file = file_.release();
        if (std::fflush(file) != 0 || std::ferror(file) != 0) {
            std::fclose(file);
            return false;
        }
        if (std::fclose(file) != 0) {
            return false;
        }
        const std::string name = ZR_PathGetFileName(destination, false);
        CZR_Path renamed = path_;
        if (!ZR_FileRename(renamed, name.c_str(), replace)) {
            renameFailed = true;
            return false;
        }
        created_ = false;
        return true;
    }

    void Discard() {
        file_.reset();
        if (created_) {
            ZR_FileDelete(path_, true);
            created_ = false;
        }
    }

private:
    CZR_Path path_;
    File file_;
    bool created_ = false;
};

// Checks the source's form, then streams it through zlib into a pending output.
bool ConvertInto(const CZR_Path& source, PendingOutput& output, const CZR_Path& destination,
                 bool overwrite, Direction direction) {
    const bool compress = direction == Direction::Compress;
    if (compress ? !IsSwfFile(source) : !IsCompressedSwf(source)) {
        gConversionError = compress ? kSwfConvertNotSwf : kSwfConvertNotCompressed;
        return false;
    }
    File in(ZR_FileOpen(source, "rb"));
    if (!in) {
        if (!compress) {
            gConversionError = kSwfConvertCannotOpen;
        }
        return false;
    }
    unsigned char prefix[8];
    if (std::fread(prefix, 1, sizeof prefix, in.get()) != sizeof prefix ||
        std::memcmp(prefix, compress ? "FWS" : "CWS", 3) != 0) {
        return false;
    }
    // An existing destination is replaced only when asked, and never when it is a folder.
    if (ZR_FileExists(destination) && (!overwrite || ZR_PathIsFolder(destination))) {
        gConversionError = kSwfConvertCannotCreate;
        return false;
    }
    if (!output.Create(destination)) {
        gConversionError = kSwfConvertCannotCreate;
        return false;
    }
    prefix[0] = compress ? 'C' : 'F';
    if (std::fwrite(prefix, 1, sizeof prefix, output.file()) != sizeof prefix) {
        return false;
    }
    return compress ? detail::DeflateStream(in.get(), output.file())
                    : detail::InflateStream(in.get(), output.file());
}

bool Convert(const CZR_Path& source, const CZR_Path& destination, bool overwrite,
             Direction direction) {
    PendingOutput output;
    if (!ConvertInto(source, output, destination, overwrite, direction)) {
        return false;
    }
    bool renameFailed = false;
    if (!output.Commit(destination, overwrite, renameFailed)) {
        if (renameFailed) {
            gConversionError = kSwfConvertCannotCreate;
        }
        return false;
    }
    return true;
}

bool ConvertInPlace(const CZR_Path& path, bool keepBackup, Direction direction) {
    if (!keepBackup) {
        return Convert(path, path, true, direction);
    }
    if (!ZR_FileExists(path)) {
        return false;
    }
    PendingOutput output;
    if (!ConvertInto(path, output, path, true, direction)) {
        return false;
    }
    // The original becomes "name~" only once its converted form is complete.
    CZR_Path backup;
    if (!ZR_FileRenameToBackup(backup, path, true)) {
        return false;
    }
    bool renameFailed = false;
    if (output.Commit(path, false, renameFailed)) {
        return true;
    }
    const std::string name = ZR_PathGetFileName(path, false);
    ZR_FileRename(backup, name.c_str(), false);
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
