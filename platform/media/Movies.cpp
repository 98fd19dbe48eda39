#include "platform/media/Movies.h"

#include "platform/media/FileHead.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace zr::media {

namespace {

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

// Opaque R,G,B pixels as A,R,G,B: four pixels from three words at a time, as a port's rows take
// most of the time of drawing a large still picture.
void RgbToArgbIn(const uint8_t* rgb, size_t count, uint8_t* argb) {
    static_assert(std::endian::native == std::endian::little);
    size_t x = 0;
    for (; x + 4 <= count; x += 4, rgb += 12, argb += 16) {
        uint64_t low = 0;
        uint32_t high = 0;
        std::memcpy(&low, rgb, 8);
        std::memcpy(&high, rgb + 8, 4);
        const uint64_t first = ((low & 0xFFFFFF) << 8) | (((low >> 24) & 0xFFFFFF) << 40);
        const uint64_t second = (((low >> 48) | (uint64_t(high & 0xFF) << 16)) << 8) |
                                (uint64_t(high & 0xFFFFFF00) << 32);
        const uint64_t opaque = 0x000000FF000000FFull;
        const uint64_t pixels[2] = {first | opaque, second | opaque};
        std::memcpy(argb, pixels, 16);
    }
    for (; x < count; ++x, rgb += 3, argb += 4) {
        const uint8_t pixel[4] = {255, rgb[0], rgb[1], rgb[2]};
        std::memcpy(argb, pixel, 4);
    }
}

#if defined(__x86_64__)
// Sixteen pixels at a time, each four placed by one byte shuffle.
__attribute__((target("ssse3"))) void RgbToArgbSsse3(const uint8_t* rgb, size_t count,
                                                     uint8_t* argb) {
    const __m128i place = _mm_setr_epi8(-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11);
    const __m128i alpha = _mm_set1_epi32(0xFF);
    size_t x = 0;
    for (; x + 16 <= count; x += 16, rgb += 48, argb += 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgb));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgb + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgb + 32));
        const __m128i quads[4] = {a, _mm_alignr_epi8(b, a, 12), _mm_alignr_epi8(c, b, 8),
                                  _mm_srli_si128(c, 4)};
        for (int i = 0; i < 4; ++i) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(argb + 16 * i),
                             _mm_or_si128(_mm_shuffle_epi8(quads[i], place), alpha));
        }
    }
    RgbToArgbIn(rgb, count - x, argb);
}
#endif

// The byte shuffle where the processor has it, chosen on first use rather than by the loader: a
// loader-resolved choice runs before a sanitizer's runtime is ready.
void RgbToArgb(const uint8_t* rgb, size_t count, uint8_t* argb) {
#if defined(__x86_64__)
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (ssse3)
        return RgbToArgbSsse3(rgb, count, argb);
#endif
    RgbToArgbIn(rgb, count, argb);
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
    // An opaque RGB row at its own size, the usual case of a movie frame: no index per pixel.
    if (step == 3 && opaque && !columns.empty() && columns.front() == 0 &&
        int(columns.size()) == movie.frame.width && columns.back() == movie.frame.width - 1) {
        if (pixelBytes == 4 && a == 0 && r == 1 && g == 2 && b == 3) {
            RgbToArgb(row, columns.size(), out);
            return;
        }
        for (size_t x = 0; x < columns.size(); ++x, row += 3, out += pixelBytes) {
            out[r] = row[0];
            out[g] = row[1];
            out[b] = row[2];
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

MovieClockSource clockSource = nullptr;

} // namespace

void SetMovieClockSourceForTesting(MovieClockSource source) {
    clockSource = source;
}

int64_t MovieClockMicros() {
    if (clockSource) {
        return clockSource();
    }
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void MovieClock::Start(int64_t micros) {
    startClock_ = MovieClockMicros();
    startMicros_ = micros;
}

int64_t MovieClock::Now(const MoviePlayback* playback) {
    const int64_t now = MovieClockMicros();
    int64_t sound = 0;
    if (playback && playback->SoundClock(&sound)) {
        // Should the sound end first, the silent clock goes on from here.
        startClock_ = now;
        startMicros_ = sound;
        return sound;
    }
    return startMicros_ + std::max<int64_t>(now - startClock_, 0);
}

namespace {

// Rounded up, so that the time read back from a clock started there is not one less.
int64_t TimeMicros(const Movie& movie, int64_t time) {
    return movie.timeScale > 0 ? (time * 1000000 + movie.timeScale - 1) / movie.timeScale : 0;
}

// The movie has a picture of which its playing has shown none yet, and one may still come.
bool FirstPictureToCome(const Movie& movie) {
    return movie.playback && movie.av->VideoTrack() && !movie.playback->CurrentFrame() &&
           !movie.playback->Drained() && movie.playback->Failure() == MovieStop::None;
}

// Whether the movie's streams have given all they will: what they read of the file decides how
// playing ends, not whether decoding kept up with the clock.
bool StreamsOver(const Movie& movie) {
    return !movie.playback || movie.playback->FailureMet() != MovieStop::None ||
           movie.playback->Drained();
}

void EndPlaying(Movie& movie) {
    movie.playing = false;
    movie.playback.reset();
}

} // namespace

void StartMovie(Movie& movie) {
    movie.playing = true;
    movie.playStop = MovieStop::None;
    const int64_t micros = TimeMicros(movie, movie.time);
    movie.clock.Start(micros);
    if (!movie.av || movie.time >= movie.duration) {
        movie.playback.reset();
        return;
    }
    if (movie.playback) {
        movie.playback->Seek(micros);
        return;
    }
    movie.playback = MoviePlayback::Start(*movie.av, micros, movie.volume);
}

void StopMovie(Movie& movie) {
    MoviesTask(movie);
    EndPlaying(movie);
}

void SetMovieTime(Movie& movie, int32_t time) {
    movie.time = std::clamp(time, 0, movie.duration);
    if (movie.playing) {
        StartMovie(movie);
    }
}

void SetMovieVolume(Movie& movie, int16_t volume) {
    movie.volume = volume;
    if (movie.playback) {
        movie.playback->SetVolume(volume);
    }
}

int16_t GetMovieVolume(const Movie& movie) {
    return movie.volume;
}

void MoviesTask(Movie& movie) {
    if (!movie.playing || movie.timeScale <= 0) {
        return;
    }
    const int64_t micros = std::max<int64_t>(movie.clock.Now(movie.playback.get()), 0);
    const int64_t time = micros * movie.timeScale / 1000000;
    movie.time = int32_t(std::min<int64_t>(time, movie.duration));
    // A sound that starts before the first time stamp runs past the duration: it plays out. The
    // first picture is taken before the end, late if it decodes slower than the movie lasts.
    int64_t sound = 0;
    if (movie.time >= movie.duration && !(movie.playback && movie.playback->SoundClock(&sound))) {
        if (FirstPictureToCome(movie) && movie.playback->TakeFrameDue(micros)) {
            ++movie.framesTaken;
        }
        if (!FirstPictureToCome(movie) && StreamsOver(movie)) {
            // A stream that failed still says why, though the clock passed the end before the
            // movie played up to where it failed.
            movie.playStop = movie.playback ? movie.playback->FailureMet() : MovieStop::None;
            EndPlaying(movie);
            return;
        }
    }
    if (!movie.playback) {
        return;
    }
    // The frame due by the clock itself: the time cut down to the time scale would fall short
    // of a frame that starts between two of its units.
    if (movie.playback->TakeFrameDue(micros)) {
        ++movie.framesTaken;
    }
    const MovieStop stop = movie.playback->Failure();
    if (stop != MovieStop::None) {
        movie.playStop = stop;
        EndPlaying(movie);
    }
}

namespace {

std::unique_ptr<Movie> StillMovie(FileBytes bytes) {
    auto movie = std::make_unique<Movie>();
    movie->source = std::move(bytes);
    if (!DecodeStillImage(movie->source, &movie->frame, StillChannels::RgbWhenOpaque)) {
        return nullptr;
    }
    movie->box = tb::MakeRect(0, 0, movie->frame.width, movie->frame.height);
    return movie;
}

std::unique_ptr<Movie> StillJpegMovie(const std::string& path) {
    auto movie = std::make_unique<Movie>();
    if (!movie->jpegFile.Load(path, &movie->frame, true)) {
        return nullptr;
    }
    movie->box = tb::MakeRect(0, 0, movie->frame.width, movie->frame.height);
    return movie;
}

std::unique_ptr<Movie> FileMovie(std::unique_ptr<AvMovie> av) {
    if (!av) {
        return nullptr;
    }
    auto movie = std::make_unique<Movie>();
    const int64_t longest = int64_t(INT32_MAX) / kStillTimeScale * 1000000;
    const int64_t micros = std::clamp<int64_t>(av->DurationMicros(), 0, longest);
    // A sound of a few samples still lasts: at least one unit.
    movie->duration = int32_t(std::max<int64_t>(micros * kStillTimeScale / 1000000, micros > 0));
    movie->box = tb::MakeRect(0, 0, av->Width(), av->Height());
    movie->av = std::move(av);
    return movie;
}

} // namespace

std::unique_ptr<Movie> NewMovieFromFile(const std::string& path) {
    uint8_t head[16] = {};
    const int64_t got = ReadFileHead(path, head);
    if (got < 0) {
        return nullptr;
    }
    const ImageFormat format = SniffImageFormat({head, size_t(got)});
    if (format == ImageFormat::Unknown) {
        return FileMovie(AvMovie::OpenFile(path));
    }
    if (format == ImageFormat::Jpeg) {
        return StillJpegMovie(path);
    }
    FileBytes bytes;
    if (!ReadImageFileBytes(path, &bytes)) {
        return nullptr;
    }
    // An animation plays with its frames and delays; should the engine not take it, its first
    // frame still shows.
    if (GifIsAnimated(bytes)) {
        if (auto movie = FileMovie(AvMovie::OpenFile(path))) {
            return movie;
        }
    }
    return StillMovie(std::move(bytes));
}

std::unique_ptr<Movie> NewMovieFromBytes(std::span<const uint8_t> bytes) {
    if (SniffImageFormat(bytes) == ImageFormat::Unknown) {
        return FileMovie(AvMovie::OpenBytes(bytes));
    }
    if (GifIsAnimated(bytes)) {
        if (auto movie = FileMovie(AvMovie::OpenBytes(bytes))) {
            return movie;
        }
    }
    return StillMovie(FileBytes(bytes));
}

bool EnsureMovieFrame(Movie& movie) {
    if (!movie.av) {
        if (movie.frame.pixels) {
            return true;
        }
        return movie.jpegFile.IsHeld()
                   ? movie.jpegFile.Decode(&movie.frame, true)
                   : DecodeStillImage(movie.source, &movie.frame, StillChannels::RgbWhenOpaque);
    }
    if (movie.frame.pixels && movie.frameTime == movie.time) {
        return true;
    }
    const int64_t micros =
        movie.timeScale > 0 ? int64_t(movie.time) * 1000000 / movie.timeScale : 0;
    movie.frameTime = -1;
    if (!movie.av->FrameAt(micros, &movie.frame)) {
        movie.frame.pixels.reset();
        return false;
    }
    movie.frameTime = movie.time;
    return true;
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
    const long rowBytes = tb::GetPixRowBytes(port);
    const tb::Rect bounds = tb::GetPortBounds(port);
    tb::Rect inside;
    // A movie file's frame inside the port converts straight into it, scaled to the box: while
    // playing the frame taken last, else the one at the movie's time.
    if (base && movie.av && !movie.box.IsEmpty() && tb::SectRect(movie.box, bounds, &inside) &&
        inside == movie.box) {
        uint8_t* at =
            base + (movie.box.top - bounds.top) * rowBytes + (movie.box.left - bounds.left) * 4;
        const int width = movie.box.Width();
        const int height = movie.box.Height();
        if (movie.playback && movie.playback->DrawCurrentFrame(at, rowBytes, width, height)) {
            return;
        }
        (void)movie.av->DrawArgbAt(TimeMicros(movie, movie.time), at, rowBytes, width, height);
        return;
    }
    if (!base || !EnsureMovieFrame(movie)) {
        return;
    }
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
