#include "swftk/ZR_SwfFiles.h"

#include "swftk/ZR_SwfConvert.h"
#include "swftk/ZR_SwfReader.h"

#include "foundation/ZR_Files.h"
#include "foundation/ZR_Path.h"
#include "foundation/ZR_SpecialFolders.h"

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

void TempFilePath(CZR_Path& out) {
    ZR_PathInTempFolder(out, kSwfTempFileName, true);
}

bool ExpandToTempFile(const CZR_Path& source, CZR_Path& expanded) {
    TempFilePath(expanded);
    DeleteFile(expanded);
    if (ZR_FileExists(expanded) || !DecompressSwf(source, expanded, true)) {
        DeleteFile(expanded);
        return false;
    }
    return true;
}

void DeleteFile(const CZR_Path& path) {
    ZR_FileDelete(path, true);
}

} // namespace swftk::detail
