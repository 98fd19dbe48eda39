#include "swftk/ZR_SwfFileReader.h"

namespace swftk {

// Opening files arrives with the path layer.
bool CZR_SwfFileReader::Open(const CZR_Path&, bool) {
    Reset();
    lastError = kSwfErrorOpen;
    return false;
}

void CZR_SwfFileReader::Close() {
    CZR_SwfReader::Close();
}

} // namespace swftk
