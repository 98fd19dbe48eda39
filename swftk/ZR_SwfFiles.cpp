#include "swftk/ZR_SwfFiles.h"

#include "foundation/ZR_Files.h"
#include "foundation/ZR_Path.h"

namespace swftk::detail {

bool OpenInput(const CZR_Path& path, std::fstream& stream, std::uint64_t& size) {
    if (!ZR_FileOpenStream(path, stream, std::ios::in | std::ios::binary)) {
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
