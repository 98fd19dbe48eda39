// zr_export_movie mov|avi mjpeg|png|raw|h264 SOURCE DESTINATION: one export with high quality
// and the source's size, rate and sound as 16-bit PCM; the destination is replaced.

#include "platform/media/MovieExport.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

int main(int argc, char** argv) {
    using zr::media::ExportVideoCodec;
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s mov|avi mjpeg|png|raw|h264 SOURCE DESTINATION\n", argv[0]);
        return 2;
    }
    zr::media::MovieExportOptions options;
    // Any first argument other than "avi", including a misspelled one, selects a QuickTime movie.
    options.container = std::strcmp(argv[1], "avi") == 0
                            ? zr::media::ExportContainer::Avi
                            : zr::media::ExportContainer::QuickTimeMovie;
    const struct {
        const char* name;
        ExportVideoCodec codec;
    } codecs[] = {{"mjpeg", ExportVideoCodec::Mjpeg},
                  {"png", ExportVideoCodec::Png},
                  {"raw", ExportVideoCodec::Raw},
                  {"h264", ExportVideoCodec::H264}};
    // A codec name that matches no entry leaves options.codec at the default MovieExportOptions
    // gives it.
    for (const auto& c : codecs) {
        if (std::strcmp(argv[2], c.name) == 0) {
            options.codec = c.codec;
        }
    }
    // The destination is made absolute against the current directory before ExportMovie receives
    // it.
    const auto status = zr::media::ExportMovie(argv[3], std::filesystem::absolute(argv[4]).string(),
                                               options, true, nullptr);
    if (status != zr::media::ExportStatus::Done) {
        // The status is printed as its integer value, so a failing run shows which ExportStatus it
        // returned.
        std::fprintf(stderr, "export failed (%d)\n", int(status));
        return 1;
    }
    return 0;
}
