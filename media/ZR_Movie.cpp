/*
 * Wraps one movie from the media layer: opening it from a file, playback, seeking, and reading
 * frames as raw pixels, scaled pixels, alpha bytes, masks or a CZR_Image. Most calls return early
 * with false, 0 or true when no movie is open. Close drops the movie and export state, and it runs
 * from the destructor and before each OpenFile. GetTime, IsDone and the draws run MoviesTask first
 * so the movie's time and frame are current. Frame reads seek to the given time and render only
 * when a buffer is given; with a null buffer they just return the byte count.
 */
#include "media/ZR_Movie.h"

#include "platform/system/Gestalt.h"
#include "platform/toolbox/QuickDraw.h"
#include "platform/toolbox/Windows.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace media = zr::media;
namespace tb = zr::tb;

bool ZR_IsQuickTimePresent() {
    int32_t response = 0;
    // Any noErr answer to the version selector counts as present.
    return zr::platform::Gestalt(zr::platform::gestaltQuickTimeVersion, &response) == noErr;
}

uint16_t ZR_GetQuickTimeVersion() {
    int32_t response = 0;
    if (zr::platform::Gestalt(zr::platform::gestaltQuickTimeVersion, &response) != noErr) {
        return 0;
    }
    // The version is the high 16 bits of the answer, or 0 when the selector fails.
    return uint16_t(uint32_t(response) >> 16);
}

bool ZR_HasQuickTimeFeatures() {
    int32_t response = 0;
    return zr::platform::Gestalt(zr::platform::fourCC("qtrs"), &response) == noErr;
}

CZR_Movie::CZR_Movie() = default;

CZR_Movie::~CZR_Movie() {
    Close();
}

bool CZR_Movie::Close() {
    movie.reset();
    soundExport.reset();
    exportPosition = 0;
    progress = nullptr;
    return true;
}

bool CZR_Movie::OpenFile(const char* path) {
    Close();
    if (!path) {
        return false;
    }
    movie = media::NewMovieFromFile(path);
    return movie != nullptr;
}

bool CZR_Movie::OpenFromResource(const char*) {
    // Always false.
    return false;
}

bool CZR_Movie::Start(bool rewind) {
    if (!movie) {
        return false;
    }
    if (rewind) {
        // Rewinding sets the time to 0 before the movie starts.
        movie->time = 0;
    }
    movie->active = true;
    media::StartMovie(*movie);
    return true;
}

bool CZR_Movie::IsDone() const {
    if (!movie) {
        return false;
    }
    media::MoviesTask(*movie);
    // Done once the time reaches the duration; with no movie it reports false.
    return movie->time >= movie->duration;
}

void CZR_Movie::Stop() {
    if (movie) {
        media::StopMovie(*movie);
    }
}

bool CZR_Movie::IsPlaying() const {
    return movie && movie->playing;
}

TimeScale CZR_Movie::GetTimeScale() const {
    return movie ? movie->timeScale : 0;
}

void CZR_Movie::SetTimeScale(TimeScale scale) {
    if (movie) {
        movie->timeScale = scale;
    }
}

TimeValue CZR_Movie::GetDuration() const {
    return movie ? movie->duration : 0;
}
TimeValue CZR_Movie::GetTime() const {
    if (!movie) {
        return 0;
    }
    media::MoviesTask(*movie);
    return movie->time;
}

void CZR_Movie::SetTime(TimeValue time) {
    if (movie) {
        media::SetMovieTime(*movie, time);
    }
}

void CZR_Movie::GetSize(int* width, int* height) const {
    Rect box = movie ? movie->box : Rect{};
    if (width) {
        *width = box.Width();
    }
    if (height) {
        *height = box.Height();
    }
}

void CZR_Movie::SetSize(int width, int height) {
    if (movie) {
        // Clamped to the 16-bit range of the Rect fields, so a large width saturates at 32767
        // instead of wrapping.
        movie->box.right = int16_t(std::clamp(movie->box.left + width, -32768, 32767));
        movie->box.bottom = int16_t(std::clamp(movie->box.top + height, -32768, 32767));
    }
}

void CZR_Movie::SetProgressRange(int first, int second) {
    progressFirst = first;
    progressSecond = second;
}

bool CZR_Movie::DrawToGWorld(GWorldPtr* target, const Rect* box) {
    if (!movie || !target) {
        return true;
    }
    // The box is swapped for `box` only during this draw and then restored, so the caller's box
    // does not stay.
    const Rect kept = movie->box;
    if (box) {
        movie->box = *box;
    }
    movie->active = true;
    media::MoviesTask(*movie);
    media::DrawMovieFrame(*movie, *target);
    movie->box = kept;
    return true;
}

bool CZR_Movie::GetDarkMask(tb::PixelMask* out) {
    if (!movie || !out || !media::EnsureMovieFrame(*movie)) {
        return false;
    }
    // Only a three-channel frame of exactly the box's size is turned into a mask.
    const media::StillImage& frame = movie->frame;
    if (frame.channels != 3 || movie->box.Width() != frame.width ||
        movie->box.Height() != frame.height) {
        return false;
    }
    *out = tb::RgbToPixelMask(frame.pixels.get(), frame.width, frame.height);
    return true;
}

bool CZR_Movie::DrawToGWorldWithMask(GWorldPtr* target, const Rect* box, GWorldPtr* mask) {
    DrawToGWorld(target, box);
    if (!target || !mask) {
        return true;
    }
    const uint8_t* in = tb::GetPixBaseAddr(*target);
    uint8_t* out = tb::GetPixBaseAddr(*mask);
    if (!in || !out) {
        return true;
    }
    const Rect bounds = tb::GetPortBounds(*target);
    const Rect maskBounds = tb::GetPortBounds(*mask);
    const long inRow = tb::GetPixRowBytes(*target);
    const long outRow = tb::GetPixRowBytes(*mask);
    // The mask world must hold the target's size; a smaller one is written only as far as it goes.
    const int width =
        std::min(bounds.Width(), int(std::min<long>(outRow, maskBounds.Width() * 4L)));
    const int height = std::min(bounds.Height(), maskBounds.Height());
    for (int y = 0; y < height; ++y) {
        const uint8_t* p = in + y * inRow;
        uint8_t* m = out + y * outRow;
        for (int x = 0; x < width; ++x, p += 4) {
            // A mask byte is 0 where the drawn pixel's four bytes are all 0xFF, and 255 elsewhere.
            const bool opaqueWhite = p[0] == 0xFF && p[1] == 0xFF && p[2] == 0xFF && p[3] == 0xFF;
            m[x] = opaqueWhite ? 0 : 255;
        }
    }
    return true;
}

bool CZR_Movie::DrawToWindow(WindowRef window, const Rect* box) {
    if (!movie || !window) {
        return true;
    }
    GWorldPtr port = tb::GetWindowPort(window);
    return DrawToGWorld(&port, box);
}

bool CZR_Movie::PartInsideBox(const Rect* part, Rect* out) const {
    // Needs an open movie. With no part the whole box at the origin is used; otherwise the part
    // must lie wholly inside it. With a 640 by 480 box, part (10,10)-(100,100) passes, while
    // (600,0)-(700,100) intersects to a smaller rectangle and fails.
    const Rect whole = tb::MakeRect(0, 0, movie->box.Width(), movie->box.Height());
    if (!part) {
        *out = whole;
        return !whole.IsEmpty();
    }
    Rect inside;
    if (part->IsEmpty() || !tb::SectRect(*part, whole, &inside) || !(inside == *part)) {
        return false;
    }
    *out = *part;
    return true;
}

int CZR_Movie::GetFramePixels(TimeValue time, unsigned char* buffer, const Rect* part) {
    Rect area;
    if (!movie || !PartInsideBox(part, &area)) {
        return 0;
    }
    // At four bytes per pixel, a 100 by 50 area needs 20000 bytes; a null buffer makes the call a
    // size query that renders nothing.
    const int count = area.Width() * area.Height() * 4;
    if (buffer) {
        SetTime(time);
        media::RenderMovieFrame(*movie, area, true, buffer);
    }
    return count;
}

bool CZR_Movie::GetFrameImage(TimeValue time, CZR_Image* image, const Rect* part,
                              int bitsPerPixel) {
    if (!movie || !image || (bitsPerPixel != 24 && bitsPerPixel != 32)) {
        return false;
    }
    SetTime(time);
    // The box is moved to the origin first, so PartInsideBox and the render work in frame
    // coordinates.
    tb::OffsetRect(&movie->box, -movie->box.left, -movie->box.top);
    Rect area;
    if (!PartInsideBox(part, &area) || !media::EnsureMovieFrame(*movie)) {
        return false;
    }
    if (bitsPerPixel == 24 && !part) {
        // The decoded frame itself when it fits, so a large picture is not copied again.
        auto whole = media::TakeWholeFrameRgb(*movie);
        // Create without copy takes over the released frame buffer.
        return whole && image->Create(area.Width(), area.Height(), 24, whole.release(), false);
    }
    const size_t bytes = size_t(area.Width()) * area.Height() * (bitsPerPixel / 8);
    auto* buffer = new unsigned char[bytes];
    media::RenderMovieFrame(*movie, area, bitsPerPixel == 32, buffer);
    // Create without copy takes over `buffer`; 32 bits renders with alpha, 24 bits without.
    return image->Create(area.Width(), area.Height(), unsigned(bitsPerPixel), buffer, false);
}

std::vector<uint8_t> CZR_Movie::RenderWholeFrame() {
    const Rect whole = tb::MakeRect(0, 0, movie->box.Width(), movie->box.Height());
    // The max with 0 keeps a negative box size from wrapping the size_t product.
    std::vector<uint8_t> frame(size_t(std::max(whole.Width(), 0)) * std::max(whole.Height(), 0) *
                               4);
    media::RenderMovieFrame(*movie, whole, true, frame.data());
    return frame;
}

namespace {

// Copies `source` of a w-wide RGBA frame onto an output of the destination's size, nearest pixel.
void ScaleOut(const std::vector<uint8_t>& frame, int frameWidth, const Rect& source,
              const Rect& destination, int pixelBytes, bool alphaOnly, unsigned char* out) {
    const int dw = destination.Width();
    const int dh = destination.Height();
    for (int y = 0; y < dh; ++y) {
        // Picks the nearest pixel by integer division done in 64 bits so the product cannot
        // overflow; a source width of 200 onto 100 maps x = 1 to source.left + 2.
        const int sy = source.top + int(int64_t(y) * source.Height() / dh);
        for (int x = 0; x < dw; ++x) {
            const int sx = source.left + int(int64_t(x) * source.Width() / dw);
            const uint8_t* p = frame.data() + (size_t(sy) * frameWidth + sx) * 4;
            if (alphaOnly) {
                *out++ = p[3];
                continue;
            }
            // With 3 pixel bytes, only the first three bytes of each RGBA pixel are copied.
            std::memcpy(out, p, size_t(pixelBytes));
            out += pixelBytes;
        }
    }
}

} // namespace

int CZR_Movie::GetFramePixelsScaled(TimeValue time, unsigned char* buffer, const Rect* destination,
                                    const Rect* source, int bitsPerPixel) {
    Rect from;
    if (!movie || !PartInsideBox(source, &from)) {
        return 0;
    }
    if (buffer) {
        SetTime(time);
    }
    const Rect to =
        destination ? *destination : tb::MakeRect(0, 0, movie->box.Width(), movie->box.Height());
    if (to.IsEmpty()) {
        return 0;
    }
    // Any depth other than 24 gives 4 bytes per pixel; a 100 by 50 destination at 24 bits needs
    // 15000 bytes.
    const int pixelBytes = bitsPerPixel == 24 ? 3 : 4;
    const int count = to.Width() * to.Height() * pixelBytes;
    if (buffer) {
        ScaleOut(RenderWholeFrame(), movie->box.Width(), from, to, pixelBytes, false, buffer);
    }
    return count;
}

int CZR_Movie::GetFrameAlpha(TimeValue time, unsigned char* buffer, const Rect* destination,
                             const Rect* source) {
    Rect from;
    if (!movie || !PartInsideBox(source, &from)) {
        return 0;
    }
    if (buffer) {
        SetTime(time);
    }
    const Rect to =
        destination ? *destination : tb::MakeRect(0, 0, movie->box.Width(), movie->box.Height());
    if (to.IsEmpty()) {
        return 0;
    }
    if (buffer) {
        // One byte per pixel, taken from byte 3 of the frame's pixel.
        ScaleOut(RenderWholeFrame(), movie->box.Width(), from, to, 1, true, buffer);
    }
    return to.Width() * to.Height();
}

void ZR_FormatDuration(TimeValue duration, TimeScale scale, char* text) {
    // A zero scale, or a non-finite or negative result, gives 0 ms, and values at or above 2^32 -
    // 1 ms are capped.
    double exact = scale == 0 ? 0.0 : double(duration) / scale * 1000.0;
    if (!std::isfinite(exact) || exact < 0) {
        exact = 0;
    }
    const uint32_t ms = exact >= 4294967295.0 ? 4294967295u : uint32_t(exact);
    // Hundredths are rounded, so 995 ms and more carry into the next second.
    uint64_t hundredths = uint64_t(ms / 1000) * 100 + uint64_t((ms % 1000) / 10.0 + 0.5);
    // 3723456 ms gives 3723 seconds and 46 hundredths and prints 01:02:03.46; 1995 ms rounds up to
    // 00:00:02.00.
    const uint64_t seconds = hundredths / 100;
    std::snprintf(text, 32, "%02llu:%02llu:%02llu.%02llu",
                  static_cast<unsigned long long>(seconds / 3600),
                  static_cast<unsigned long long>(seconds / 60 % 60),
                  static_cast<unsigned long long>(seconds % 60),
                  static_cast<unsigned long long>(hundredths % 100));
}

bool CZR_Movie::GetDurationText(char* text) const {
    if (!text) {
        return false;
    }
    // Without a movie the scale is 0, so the text reads 00:00:00.00.
    ZR_FormatDuration(GetDuration(), movie ? movie->timeScale : 0, text);
    return true;
}
