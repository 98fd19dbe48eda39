#include "swftk/ZR_SwfReader.h"

namespace swftk {

// File loading arrives with the path layer.
bool CZR_SwfReader::Open(const CZR_Path&, bool, std::uint32_t, bool) {
    Reset();
    lastError = kSwfErrorOpen;
    return false;
}

bool CZR_SwfReader::OpenAndReadTags(const CZR_Path&) {
    Reset();
    lastError = kSwfErrorOpen;
    return false;
}

} // namespace swftk
