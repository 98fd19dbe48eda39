// A preferences file from disk: whatever parses must write back to a text that parses to the
// same values.
#include "platform/files/Preferences.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    zr::prefs::Dictionary values;
    if (!zr::prefs::ParsePropertyList(text, values)) {
        if (!values.empty())
            std::abort();
        return 0;
    }
    zr::prefs::Dictionary again;
    if (!zr::prefs::ParsePropertyList(zr::prefs::WritePropertyList(values), again))
        std::abort();
    // NaN never equals itself; compare the written texts instead.
    if (zr::prefs::WritePropertyList(again) != zr::prefs::WritePropertyList(values))
        std::abort();
    return 0;
}
