/*
 * Builds a window mask from a picture file, trying the cheapest route first. An opaque PNG or JPEG
 * is read row by row straight into the mask. Otherwise the file is opened through the movie
 * toolkit, which either gives its dark mask directly or draws the picture into a 32-bit offscreen
 * world that is then converted. A separate check sniffs the file head to tell when a file that
 * gave no mask is a movie file that cannot be opened.
 */
#include "runtime/ZR_MaskRegion.h"

#include "media/ZR_Movie.h"
#include "platform/media/FileHead.h"
#include "platform/media/MovieEngine.h"
#include "platform/media/StillImage.h"
#include "platform/toolbox/QuickDraw.h"

#include <optional>
#include <span>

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

// An opaque PNG or a JPEG goes a row at a time into its mask, without a whole decoded picture.
std::unique_ptr<ZR_MaskRecord> MaskOfOpaquePicture(const std::string& path) {
    // Engaged by the reader's start callback, which must come before any row is added.
    std::optional<tb::RgbMaskRows> rows;
    zr::media::OpaqueRows reader;
    reader.start = [&](int width, int height) {
        rows.emplace(width, height);
        return true;
    };
    reader.row = [&](const uint8_t* rgb) { rows->Add(rgb); };
    if (!zr::media::ReadOpaqueFileRows(path, reader)) {
        return nullptr;
    }
    auto mask = std::make_unique<ZR_MaskRecord>();
    mask->pixels = rows->Take();
    mask->frame = mask->pixels.Frame();
    // An empty mask gives null, so the caller goes on to the movie toolkit.
    return mask->pixels.IsEmpty() ? nullptr : std::move(mask);
}

} // namespace

std::unique_ptr<ZR_MaskRecord> ZR_MaskRegionFromFile(const CZR_Path& path) {
    if (path.text.empty()) {
        return nullptr;
    }
    if (auto mask = MaskOfOpaquePicture(path.text)) {
        return mask;
    }
    CZR_Movie movie;
    if (!movie.OpenFile(path.text.c_str()))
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
    // The holder disposes the offscreen world on every return below.
    CZR_GWorldHolder picture;
    if (tb::NewGWorld(&picture.world, 32, mask->frame) != tb::noErr)
        return nullptr;
    movie.DrawToGWorld(&picture.world, &mask->frame);
    mask->pixels = tb::BitMapToPixelMask(picture.world, mask->frame);
    return mask;
}

bool ZR_MaskNeedsMovies(const CZR_Path& path) {
    // Only the bytes actually read form the head, at most 16; a read error gives false.
    uint8_t bytes[16] = {};
    const int64_t got = zr::media::ReadFileHead(path.text, bytes);
    if (got < 0)
        return false;
    const std::span<const uint8_t> head(bytes, size_t(got));
    return zr::media::SniffImageFormat(head) == zr::media::ImageFormat::Unknown &&
           zr::media::MayBeMovieHead(head) && !zr::media::MovieFilesOpen();
}
