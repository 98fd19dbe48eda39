// Any bytes as the movie file of an export: it fails or writes a movie, never more.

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
    options.width = 32;
    options.height = 24;
    options.frameRate = 5;
    options.soundRate = 8000;
    // At most ten seconds of output, whatever the file claims.
    int reports = 0;
    (void)zr::media::ExportMovie(source.path(), output.path(), options, true,
                                 [&](double) { return ++reports < 60; });
    return 0;
}
