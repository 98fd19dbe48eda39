// Font and text tags on arbitrary tag bodies: reads stay within the data, lying counts
// allocate nothing, and what reads cleanly writes a tag that reads back the same.
#include "swftk/ZR_SwfFont.h"
#include "swftk/ZR_SwfText.h"
#include "tests/fuzz/SwfTagRoundTrip.h"

namespace {

template <class T> std::unique_ptr<swftk::CZR_SwfTag> Make() {
    return std::make_unique<T>();
}

const zr::fuzz::TagMaker kMakers[] = {
    Make<swftk::CZR_SwfDefineFont>,     Make<swftk::CZR_SwfDefineFont2>,
    Make<swftk::CZR_SwfDefineFontInfo>, Make<swftk::CZR_SwfDefineFontInfo2>,
    Make<swftk::CZR_SwfDefineText>,     Make<swftk::CZR_SwfDefineText2>,
    Make<swftk::CZR_SwfDefineEditText>,
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zr::fuzz::CheckRoundTrip(kMakers, std::size(kMakers), data, size);
    return 0;
}
