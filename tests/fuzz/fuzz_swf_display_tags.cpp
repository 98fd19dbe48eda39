// Display-list tags, clip actions included on arbitrary bodies and as tag streams: see
// SwfTagFuzz.h.
#include "tests/fuzz/SwfTagFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int kCodes[] = {1, 3, 4, 5, 26, 28};
    return zr::fuzz::FuzzSwfTagFamily(data, size, kCodes);
}
