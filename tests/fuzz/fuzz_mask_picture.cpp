// Mask pictures of any bytes: either no mask, or a region that lies inside the picture's frame
// and still does when made at a window's size.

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
    Check(mask->pixels.Frame() == mask->frame);
    const zr::tb::Region region = mask->ToRegion();
    Check(region.Area() <= long(mask->frame.Width()) * mask->frame.Height());
    Check(region.IsEmpty() || Inside(region.Bounds(), mask->frame));
    // Made at a window's size straight from the pixels, or made whole and mapped: the same shape.
    const zr::tb::Rect window = zr::tb::MakeRect(0, 0, 37, 11);
    const zr::tb::Region shape = mask->pixels.ToRegion(window);
    Check(shape.IsEmpty() || Inside(shape.Bounds(), window));
    Check(shape == region.Map(mask->frame, window));
    return 0;
}
