#include "swftk/ZR_SwfFileReader.h"

#include "swftk/ZR_SwfFiles.h"

#include "foundation/ZR_Path.h"

namespace swftk {

bool CZR_SwfFileReader::Open(const CZR_Path& path, bool checkSignature) {
    std::uint64_t size = 0;
    if (!OpenStream(path, size)) {
        return false;
    }
    fileSize = static_cast<std::int64_t>(size);
    if (checkSignature) {
        const std::uint8_t first = ReadUI8();
        if (first == 'C') {
            stream.close();
            CZR_Path expanded;
            if (!detail::ExpandToTempFile(path, expanded)) {
                lastError = kSwfErrorNotSwf;
                return false;
            }
            const bool opened = Open(expanded, true);
            wasCompressed = true;
            return opened;
        }
        if (first != 'F' || ReadUI8() != 'W' || ReadUI8() != 'S') {
            stream.close();
            lastError = kSwfErrorNotSwf;
            return false;
        }
        version = ReadUI8();
        header.version = version;
    }
    if (!ReadHeaderFields(checkSignature)) {
        stream.close();
        return false;
    }
    return true;
}

void CZR_SwfFileReader::Close() {
    CZR_SwfReader::Close();
    CZR_Path expanded;
    detail::TempFilePath(expanded);
    detail::DeleteFile(expanded);
}

} // namespace swftk
