#include "swftk/ZR_SwfReader.h"

namespace swftk {

// The tag factory is not built yet: tag reading leaves the list empty.
void CZR_SwfReader::ReadTags(CZR_SwfReader*, int) {
    tags.clear();
    currentTagLength = 0;
}

void CZR_SwfReader::ScanTags() {
    tags.clear();
    currentTagLength = 0;
}

} // namespace swftk
