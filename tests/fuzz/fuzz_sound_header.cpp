// The sound resource reader on any bytes: the description is always 36 bytes, a header it
// accepts lies inside the resource, and so do the samples a sound track takes from it.

#include "media/ZR_SoundResource.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<unsigned char> description;
    long dataOffset = 0;
    long frames = 0;
    long bytes = 0;
    const long result =
        ZR_BuildSoundDescription(data, size, description, &dataOffset, &frames, &bytes);
    if (description.size() != 36 || result != dataOffset || result < 0 || size_t(result) > size) {
        std::abort();
    }
    if (result == 0 && (frames != 0 || bytes != 0)) {
        std::abort();
    }
    ZR_SoundSamples samples;
    if (ZR_ReadSoundSamples(data, size, &samples)) {
        volatile unsigned char last =
            samples.bytes ? data[samples.dataOffset + samples.bytes - 1] : 0;
        (void)last;
        if (samples.bytes != size_t(samples.frames) * samples.frameBytes || samples.frames == 0) {
            std::abort();
        }
    }
    return 0;
}
