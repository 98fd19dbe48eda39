// Any bytes as the movie file of an export at any size: it fails or writes a movie, never more.

#include "FuzzScratch.h"
#include "platform/media/MovieExport.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const zr::fuzz::ScratchFile source("zr-fuzz-export-");
    static const zr::fuzz::ScratchFile output("zr-fuzz-export-out-");
    source.Write(data, size);
    zr::media::MovieExportOptions options;
    options.codec = zr::media::ExportVideoCodec::Raw;
    // The last two bytes choose the size too, from a pixel to far more than the source has, so
    // the converter's passes meet every shape.
    options.width = size >= 2 ? 1 + data[size - 1] % 64 * 4 : 32;
    options.height = size >= 2 ? 1 + data[size - 2] % 64 * 4 : 24;
    options.frameRate = 5;
    options.soundRate = 8000;
    // At most ten seconds of output, whatever the file claims.
    int reports = 0;
    (void)zr::media::ExportMovie(source.path(), output.path(), options, true,
                                 [&](double) { return ++reports < 60; });
    return 0;
}
