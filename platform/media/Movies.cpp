#include "platform/media/Movies.h"

#include <algorithm>
#include <cstring>

namespace zr::media {

namespace {

int entered = 0;

// Straight alpha over white, rounded.
inline uint8_t OverWhite(uint8_t colour, uint8_t alpha) {
    return uint8_t((colour * alpha + 255 * (255 - alpha) + 127) / 255);
}

// The frame column (or row) shown at box position i of n, for a frame of `size`.
std::vector<int> SourceIndex(int first, int count, int boxSize, int frameSize) {
    std::vector<int> index(size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        int64_t at = boxSize == frameSize ? first + i : int64_t(first + i) * frameSize / boxSize;
        index[size_t(i)] = int(std::clamp<int64_t>(at, 0, frameSize - 1));
    }
    return index;
}

// Writes `count` pixels of one frame row as 3 or 4 bytes each, in the byte order given by the
// channel offsets (alpha < 0: none).
void RenderRow(const Movie& movie, int frameRow, const std::vector<int>& columns, uint8_t* out,
               int pixelBytes, int r, int g, int b, int a) {
    const int step = movie.frame.channels;
    const uint8_t* row = movie.frame.pixels.get() + size_t(frameRow) * movie.frame.width * step;
    const bool opaque = movie.frame.opaque;
    // The common case, a whole RGB row at its own size into RGB: one straight copy.
    if (step == 3 && pixelBytes == 3 && r == 0 && a < 0 && !columns.empty() &&
        columns.front() == 0 && columns.back() == int(columns.size()) - 1 &&
        int(columns.size()) == movie.frame.width) {
        std::memcpy(out, row, columns.size() * 3);
        return;
    }
    // A whole opaque row at its own size: no column lookups.
    if (opaque && step == 3 && !columns.empty() && columns.front() == 0 &&
        columns.back() == int(columns.size()) - 1 && int(columns.size()) == movie.frame.width) {
        for (const uint8_t* p = row; p != row + columns.size() * 3; p += 3, out += pixelBytes) {
            out[r] = p[0];
            out[g] = p[1];
            out[b] = p[2];
            if (a >= 0) {
                out[a] = 255;
            }
        }
        return;
    }
    for (int x : columns) {
        const uint8_t* p = row + size_t(x) * step;
        if (opaque) {
            out[r] = p[0];
            out[g] = p[1];
            out[b] = p[2];
        } else {
            out[r] = OverWhite(p[0], p[3]);
            out[g] = OverWhite(p[1], p[3]);
            out[b] = OverWhite(p[2], p[3]);
        }
        if (a >= 0) {
            out[a] = 255;
        }
        out += pixelBytes;
    }
}

} // namespace

void EnterMovies() {
    ++entered;
}
void ExitMovies() {
    entered = std::max(0, entered - 1);
}
int MoviesEntered() {
    return entered;
}

std::unique_ptr<Movie> NewMovieFromFile(const std::string& path) {
    auto movie = std::make_unique<Movie>();
    if (!ReadImageFileBytes(path, &movie->source) ||
        !DecodeStillImage(movie->source, &movie->frame, StillChannels::RgbWhenOpaque)) {
        return nullptr;
    }
    movie->box = tb::MakeRect(0, 0, movie->frame.width, movie->frame.height);
    return movie;
}

bool EnsureMovieFrame(Movie& movie) {
    return movie.frame.pixels ||
           DecodeStillImage(movie.source, &movie.frame, StillChannels::RgbWhenOpaque);
}

std::unique_ptr<uint8_t[]> TakeWholeFrameRgb(Movie& movie) {
    const int width = movie.box.Width();
    const int height = movie.box.Height();
    if (!EnsureMovieFrame(movie) || width <= 0 || height <= 0) {
        return nullptr;
    }
    if (movie.frame.channels == 3 && width == movie.frame.width && height == movie.frame.height) {
        return std::move(movie.frame.pixels);
    }
    std::unique_ptr<uint8_t[]> out(new uint8_t[size_t(width) * size_t(height) * 3]);
    RenderMovieFrame(movie, tb::MakeRect(0, 0, width, height), false, out.get());
    return out;
}

void RenderMovieFrame(Movie& movie, const tb::Rect& part, bool withAlpha, uint8_t* out) {
    const int boxWidth = movie.box.Width();
    const int boxHeight = movie.box.Height();
    if (boxWidth <= 0 || boxHeight <= 0 || part.IsEmpty() || !EnsureMovieFrame(movie)) {
        return;
    }
    const int pixelBytes = withAlpha ? 4 : 3;
    const auto columns = SourceIndex(part.left, part.Width(), boxWidth, movie.frame.width);
    const auto rows = SourceIndex(part.top, part.Height(), boxHeight, movie.frame.height);
    const size_t rowBytes = size_t(part.Width()) * pixelBytes;
    for (size_t y = 0; y < rows.size(); ++y) {
        RenderRow(movie, rows[y], columns, out + y * rowBytes, pixelBytes, 0, 1, 2,
                  withAlpha ? 3 : -1);
    }
}

void DrawMovieFrame(Movie& movie, tb::GrafPtr port) {
    uint8_t* base = tb::GetPixBaseAddr(port);
    if (!base || !EnsureMovieFrame(movie)) {
        return;
    }
    const long rowBytes = tb::GetPixRowBytes(port);
    const tb::Rect bounds = tb::GetPortBounds(port);
    tb::Rect visible;
    if (!tb::SectRect(movie.box, bounds, &visible)) {
        return;
    }
    tb::Rect part = visible;
    tb::OffsetRect(&part, -movie.box.left, -movie.box.top);
    const auto columns = SourceIndex(part.left, part.Width(), movie.box.Width(), movie.frame.width);
    const auto rows = SourceIndex(part.top, part.Height(), movie.box.Height(), movie.frame.height);
    for (size_t y = 0; y < rows.size(); ++y) {
        uint8_t* out = base + (visible.top - bounds.top + long(y)) * rowBytes +
                       (visible.left - bounds.left) * 4;
        RenderRow(movie, rows[y], columns, out, 4, 1, 2, 3, 0);
    }
}

} // namespace zr::media
