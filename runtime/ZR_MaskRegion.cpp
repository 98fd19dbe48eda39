#include "runtime/ZR_MaskRegion.h"

#include "media/ZR_Movie.h"
#include "platform/toolbox/QuickDraw.h"

namespace tb = zr::tb;

namespace {

// Owns one offscreen world.
class CZR_GWorldHolder {
public:
    CZR_GWorldHolder() = default;
    ~CZR_GWorldHolder() {
        if (tb::IsValidPort(world))
            tb::DisposeGWorld(world);
    }
    CZR_GWorldHolder(const CZR_GWorldHolder&) = delete;
    CZR_GWorldHolder& operator=(const CZR_GWorldHolder&) = delete;

    tb::GWorldPtr world{};
};

} // namespace

std::unique_ptr<ZR_MaskRecord> ZR_MaskRegionFromFile(const CZR_Path& path) {
    CZR_Movie movie;
    if (path.text.empty() || !movie.OpenFile(path.text.c_str()))
        return nullptr;
    int width = 0;
    int height = 0;
    movie.GetSize(&width, &height);
    if (width <= 0 || height <= 0)
        return nullptr;
    auto mask = std::make_unique<ZR_MaskRecord>();
    mask->frame = tb::MakeRect(0, 0, width, height);
    // An opaque picture is read from its decoded rows, without drawing it first.
    if (movie.GetDarkMask(&mask->pixels))
        return mask;
    CZR_GWorldHolder picture;
    if (tb::NewGWorld(&picture.world, 32, mask->frame) != tb::noErr)
        return nullptr;
    movie.DrawToGWorld(&picture.world, &mask->frame);
    mask->pixels = tb::BitMapToPixelMask(picture.world, mask->frame);
    return mask;
}
