// The stand-in plug-in's movie reader and script parser on arbitrary bytes.

#include "plugin_standin/StandinScript.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const standin::MovieInfo info = standin::ReadMovie(bytes);
    standin::ParseScript(info.metadata);
    standin::ParseScript(bytes);
    return 0;
}
