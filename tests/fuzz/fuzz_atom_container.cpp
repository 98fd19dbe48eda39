// The atom container reader on any bytes: what it accepts stores back to the same bytes apart
// from the fields it does not keep, and reads again to an equal container; the settings reads
// run over it.

#include "media/ZR_AtomContainer.h"
#include "media/ZR_VideoExportSettings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CZR_AtomContainer container;
    if (!container.Parse(data, size)) {
        return 0;
    }
    CZR_VideoExportSettings settings;
    (void)settings.Read(&container);
    const auto stored = container.Serialize();
    CZR_AtomContainer again;
    if (!again.Parse(stored.data(), stored.size()) || again.Serialize() != stored) {
        std::abort();
    }
    (void)settings.WriteVideo(&container, 640, 480, 12.5f);
    (void)settings.WriteFrameRate(&container, 30);
    return 0;
}
