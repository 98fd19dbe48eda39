#include "swftk/ZR_SwfFiles.h"

#include "foundation/ZR_Files.h"
#include "foundation/ZR_Path.h"

#include <filesystem>
#include <system_error>

namespace swftk::detail {

bool OpenInput(const CZR_Path& path, std::fstream& stream, std::uint64_t& size) {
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
