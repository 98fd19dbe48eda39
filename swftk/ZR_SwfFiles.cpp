#include "swftk/ZR_SwfFiles.h"

#include "foundation/ZR_Files.h"
#include "foundation/ZR_Path.h"

#include <filesystem>
#include <system_error>

namespace swftk::detail {

CZR_Path FromWorkingFolder(const CZR_Path& path) {
    if (!ZR_PathIsRelative(path) || ZR_PathGetStyle(path) != kCFURLPOSIXPathStyle) {
        return path;
    }
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    if (error) {
        return path;
    }
    return CZR_Path((folder / path.text).string());
}

bool OpenInput(const CZR_Path& given, std::fstream& stream, std::uint64_t& size) {
    const CZR_Path path = FromWorkingFolder(given);
    // Only regular files: opening a pipe for reading would wait for a writer, and a movie path
    // comes from a project file.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path.c_str(), error) ||
        !ZR_FileOpenStream(path, stream, std::ios::in | std::ios::binary)) {
        return false;
    }
    stream.seekg(0, std::ios::end);
    const std::streamoff end = stream.tellg();
    stream.seekg(0, std::ios::beg);
    if (end < 0 || !stream) {
        stream.close();
        return false;
    }
    size = static_cast<std::uint64_t>(end);
    return true;
}

} // namespace swftk::detail
