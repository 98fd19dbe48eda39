// Any bytes as the movie file of an export at any size and at its own rate or one asked for (an
// even width), to a QuickTime movie or an AVI file (an even height), the file cut short or failing
// to read once the export has it open, and written over in place after (FuzzMovieInput.h): it
// fails and leaves nothing, or writes a movie.

#include "FuzzMovieInput.h"
#include "platform/media/MovieExport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // From a pixel to far more than the source has, so the converter's passes meet every shape.
    const auto input = zr::fuzz::ReadMovieInput(data, size, 1L << 16);
    if (!input) {
        return 0;
    }
    zr::media::MovieExportOptions options;
    options.codec = zr::media::ExportVideoCodec::Raw;
    options.width = input->width;
    options.height = input->height;
    // At the source's rate each picture keeps its own time; at a rate asked for it takes a slot.
    options.frameRate = input->width % 2 ? 0 : 5;
    // An AVI file at any rate puts them in slots, the empty ones written one by one.
    options.container = input->height % 2 ? zr::media::ExportContainer::QuickTimeMovie
                                          : zr::media::ExportContainer::Avi;
    options.soundRate = 8000;
    // At most ten seconds of output, whatever the file claims.
    (void)zr::fuzz::ExportChecked(*input, options, 60);
    return 0;
}
