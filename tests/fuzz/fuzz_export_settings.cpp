// The exporter's settings read from any stored atom container: what is read lies in the ranges
// the exporter takes, and written back it reads the same again.

#include "media/ZR_AtomContainer.h"
#include "media/ZR_ExportDialogs.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CZR_AtomContainer container;
    if (!container.Parse(data, size)) {
        return 0;
    }
    zr::media::MovieExportOptions options;
    if (!ZR_ReadExportSettings(container, &options) || !(options.video || options.sound)) {
        return 0;
    }
    if (!zr::media::ExportOptionsValid(options)) {
        std::abort();
    }
    CZR_AtomContainer written;
    zr::media::MovieExportOptions again;
    if (!ZR_WriteExportSettings(options, &written) || !ZR_ReadExportSettings(written, &again) ||
        again.width != options.width || again.height != options.height ||
        again.frameRate != options.frameRate || again.codec != options.codec ||
        again.quality != options.quality || again.keyFrameInterval != options.keyFrameInterval ||
        again.soundRate != options.soundRate || again.soundBits != options.soundBits ||
        again.soundChannels != options.soundChannels) {
        std::abort();
    }
    return 0;
}
