// Mount tables of any bytes: the root comes first and once, every volume has an absolute mount
// point and a name without "/".
#include "platform/system/Volumes.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view table(reinterpret_cast<const char*>(data), size);
    const auto volumes = zr::platform::ParseMountTable(table);
    Check(!volumes.empty() && volumes[0].mountPoint == "/");
    for (size_t i = 1; i < volumes.size(); ++i) {
        Check(!volumes[i].mountPoint.empty() && volumes[i].mountPoint[0] == '/');
        Check(volumes[i].mountPoint != "/");
        Check(volumes[i].name.find('/') == std::string::npos);
    }
    return 0;
}
