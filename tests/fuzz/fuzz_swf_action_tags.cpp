// DoAction and DoInitAction on arbitrary bodies and as tag streams: see SwfTagFuzz.h.
#include "tests/fuzz/SwfTagFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int kCodes[] = {12, 59};
    return zr::fuzz::FuzzSwfTagFamily(data, size, kCodes);
}
