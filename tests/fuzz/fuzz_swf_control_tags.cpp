// Control tags on arbitrary bodies and as tag streams: see SwfTagFuzz.h.
#include "tests/fuzz/SwfTagFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int kCodes[] = {0, 9, 24, 43, 56, 57, 58, 64};
    return zr::fuzz::FuzzSwfTagFamily(data, size, kCodes);
}
