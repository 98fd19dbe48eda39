// Shape, morph shape and style records on arbitrary tag bodies: reads stay within the data,
// lying counts allocate nothing, and what reads cleanly writes a tag that reads back the same.
#include "swftk/ZR_SwfMorph.h"
#include "swftk/ZR_SwfShape.h"
#include "tests/fuzz/SwfTagRoundTrip.h"

namespace {

template <class T> std::unique_ptr<swftk::CZR_SwfTag> Make() {
    return std::make_unique<T>();
}

const zr::fuzz::TagMaker kMakers[] = {
    Make<swftk::CZR_SwfDefineShape>,
    Make<swftk::CZR_SwfDefineShape2>,
    Make<swftk::CZR_SwfDefineShape3>,
    Make<swftk::CZR_SwfDefineMorphShape>,
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zr::fuzz::CheckRoundTrip(kMakers, std::size(kMakers), data, size);
    return 0;
}
