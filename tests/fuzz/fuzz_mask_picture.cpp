// Mask pictures of any bytes: either no mask, or a region that lies inside the picture's frame
// and still does when mapped onto a window.

#include "runtime/ZR_MaskRegion.h"
#include "tests/fuzz/FuzzScratch.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool Inside(const zr::tb::Rect& inner, const zr::tb::Rect& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const zr::fuzz::ScratchFile scratch("zr_fuzz_mask_");
    scratch.Write(data, size);
    const auto mask = ZR_MaskRegionFromFile(scratch.path().c_str());
    if (!mask) {
        return 0;
    }
    Check(!mask->frame.IsEmpty());
    Check(mask->region.Area() <= long(mask->frame.Width()) * mask->frame.Height());
    Check(mask->region.IsEmpty() || Inside(mask->region.Bounds(), mask->frame));
    const zr::tb::Region shape = mask->region.Map(mask->frame, zr::tb::MakeRect(0, 0, 37, 11));
    Check(shape.IsEmpty() || Inside(shape.Bounds(), zr::tb::MakeRect(0, 0, 37, 11)));
    return 0;
}
