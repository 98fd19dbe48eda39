// Decodes window-manager property bytes: the first byte picks the format and the name's kind,
// the rest is the property's value. Names come out as bounded, valid UTF-8.
#include "platform/qt/X11Properties.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Checks the UTF-8 byte structure: each lead byte's sequence length, the allowed lead range, and
// that its continuation bytes are present.
bool ValidUtf8(const std::string& text) {
    size_t at = 0;
    while (at < text.size()) {
        const auto lead = uint8_t(text[at]);
        // The lead byte sets the length: 0xE2 >> 4 is 14, so three bytes; any lead not matching
        // one, two or three bytes counts as four.
        const size_t length = lead < 0x80 ? 1 : lead >> 5 == 6 ? 2 : lead >> 4 == 14 ? 3 : 4;
        // Stray continuation bytes (0x80 to 0xBF), 0xC0, 0xC1 and leads above 0xF4 are refused.
        if (lead >= 0x80 && (lead < 0xC2 || lead > 0xF4))
            return false;
        if (at + length > text.size())
            return false;
        for (size_t i = 1; i < length; ++i) {
            if ((uint8_t(text[at + i]) & 0xC0) != 0x80)
                return false;
        }
        at += length;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    // Bit 0 of the first byte picks 32- or 8-bit items, and bit 1 picks the UTF-8 name kind.
    const uint8_t format = data[0] & 1 ? 32 : 8;
    const bool utf8 = data[0] & 2;
    const uint8_t* value = data + 1;
    const size_t length = size - 1;

    const std::string name = zr::qt::x11::NameText(value, length, utf8);
    if (name.size() > zr::qt::x11::kMaxNameBytes || !ValidUtf8(name))
        std::abort();
    const auto items = zr::qt::x11::Cardinals(value, length, format);
    // Each decoded item must take at least four value bytes.
    if (items.size() > length / 4)
        std::abort();
    (void)zr::qt::x11::FrameExtentsFrom(items);
    const int32_t level = zr::qt::x11::LevelFromStates(items, data[0], uint32_t(size));
    if (level < -1 || level > 3)
        std::abort();
    return 0;
}
