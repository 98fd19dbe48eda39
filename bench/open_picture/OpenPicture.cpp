// Opens a picture file the way the programs do, once, for whole-process comparisons against the
// image libraries' own command-line decoders:
//   zr_open_picture jpeg-image FILE   CZR_JpegImage::Load
//   zr_open_picture picture-world FILE  the picture read into a 32-bit world of its size, as
//                                     pictures are: PNG and JPEG decoded straight into its rows
//   zr_open_picture movie-image FILE  CZR_Movie::OpenFile, then the frame as a 24-bit image
//   zr_open_picture movie-world FILE  CZR_Movie::OpenFile, then drawn into a 32-bit world
//   zr_open_picture movie-mask FILE   the window mask as the projector reads it
//                                     (ZR_MaskRegionFromFile)
//   zr_open_picture movie-play FILE   the whole movie played through the engine, each frame drawn
//                                     into a 32-bit world as soon as it is decoded, counted
//                                     against the frames ffprobe decodes (a run of its own)
// Prints the size; exits 1 when the picture does not open (or the movie does not play through
// with every frame drawn).

#include "bench/movie/PlayThrough.h"
#include "media/ZR_BmpImage.h"
#include "media/ZR_Movie.h"
#include "platform/media/StillImage.h"
#include "runtime/ZR_MaskRegion.h"

#include <cstdio>
#include <cstring>

namespace tb = zr::tb;

namespace {

bool MovieImage(const char* path, int* width, int* height) {
    CZR_Movie movie;
    CZR_Image image;
    if (!movie.OpenFile(path) || !movie.GetFrameImage(0, &image, nullptr, 24)) {
        return false;
    }
    *width = image.width;
    *height = image.height;
    return true;
}

bool MovieWorld(const char* path, int* width, int* height) {
    CZR_Movie movie;
    if (!movie.OpenFile(path)) {
        return false;
    }
    movie.GetSize(width, height);
    const Rect box = tb::MakeRect(0, 0, *width, *height);
    tb::GWorldPtr world{};
    if (tb::NewGWorld(&world, 32, box) != tb::noErr) {
        return false;
    }
    movie.DrawToGWorld(&world, &box);
    tb::DisposeGWorld(world);
    return true;
}

bool MoviePlay(const char* path, int* width, int* height) {
    auto movie = zr::media::NewMovieFromFile(path);
    if (!movie) {
        return false;
    }
    *width = movie->box.Width();
    *height = movie->box.Height();
    tb::GWorldPtr world{};
    if (tb::NewGWorld(&world, 32, movie->box) != tb::noErr) {
        return false;
    }
    const zr::bench::PlayedFrames played =
        zr::bench::PlayThrough(*movie, world, zr::bench::FramesInFile(path));
    tb::DisposeGWorld(world);
    if (!played.Complete()) {
        std::fprintf(stderr, "%d of %lld frames drawn\n", played.drawn,
                     static_cast<long long>(played.frames));
    }
    return played.Complete() && movie->playStop == zr::media::MovieStop::None;
}

bool MovieMask(const char* path, int* width, int* height) {
    const auto mask = ZR_MaskRegionFromFile(CZR_Path(path));
    if (!mask) {
        return false;
    }
    *width = mask->frame.Width();
    *height = mask->frame.Height();
    return true;
}

bool JpegImage(const char* path, int* width, int* height) {
    CZR_JpegImage image;
    if (!image.Load(path)) {
        return false;
    }
    *width = image.width;
    *height = image.height;
    return true;
}

bool PictureWorld(const char* path, int* width, int* height) {
    tb::GWorldPtr world{};
    if (!zr::media::LoadStillImageWorld(path, &world)) {
        return false;
    }
    const Rect bounds = tb::GetPortBounds(world);
    *width = bounds.Width();
    *height = bounds.Height();
    tb::DisposeGWorld(world);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr,
                     "usage: %s jpeg-image|picture-world|movie-image|movie-world|movie-mask|"
                     "movie-play FILE\n",
                     argv[0]);
        return 2;
    }
    const char* mode = argv[1];
    int width = 0;
    int height = 0;
    bool opened = false;
    if (std::strcmp(mode, "jpeg-image") == 0) {
        opened = JpegImage(argv[2], &width, &height);
    } else if (std::strcmp(mode, "picture-world") == 0) {
        opened = PictureWorld(argv[2], &width, &height);
    } else if (std::strcmp(mode, "movie-image") == 0) {
        opened = MovieImage(argv[2], &width, &height);
    } else if (std::strcmp(mode, "movie-world") == 0) {
        opened = MovieWorld(argv[2], &width, &height);
    } else if (std::strcmp(mode, "movie-mask") == 0) {
        opened = MovieMask(argv[2], &width, &height);
    } else if (std::strcmp(mode, "movie-play") == 0) {
        opened = MoviePlay(argv[2], &width, &height);
    } else {
        std::fprintf(stderr, "unknown mode %s\n", mode);
        return 2;
    }
    if (!opened) {
        return 1;
    }
    std::printf("%d x %d\n", width, height);
    return 0;
}
