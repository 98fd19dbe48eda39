/*
 * Decodes raw X11 property data into plain values. Cardinals turns format-32 data into 32-bit
 * items. NameText turns a window title into UTF-8 of at most kMaxNameBytes, checking each UTF-8
 * sequence or widening Latin-1 bytes. FrameExtentsFrom and LevelFromStates map item lists onto the
 * frame sides and a window level.
 */
#include "platform/qt/X11Properties.h"

#include "platform/toolbox/Desktop.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace zr::qt::x11 {

namespace {

struct Lead {
    uint8_t mask;
    uint8_t value;
    size_t length;
    uint32_t min; // the smallest code of this length: shorter forms are invalid
};
constexpr Lead kLeads[] = {{0xE0, 0xC0, 2, 0x80}, {0xF0, 0xE0, 3, 0x800}, {0xF8, 0xF0, 4, 0x10000}};

// The length of the valid UTF-8 sequence at `p` (at most `left` bytes), 0 when none starts there.
size_t SequenceLength(const uint8_t* p, size_t left) {
    if (p[0] < 0x80)
        return 1;
    const Lead* lead = std::find_if(std::begin(kLeads), std::end(kLeads),
                                    [&](const Lead& l) { return (p[0] & l.mask) == l.value; });
    // A stray continuation byte, an unknown lead byte, or a sequence cut off by the end of the
    // data all yield 0.
    if (lead == std::end(kLeads) || lead->length > left)
        return 0;
    uint32_t code = p[0] & uint8_t(~lead->mask);
    for (size_t i = 1; i < lead->length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (p[i] & 0x3F);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    // Overlong forms, values past the Unicode range and surrogate halves are rejected even when
    // the bytes are well formed.
    return code < lead->min || code > 0x10FFFF || surrogate ? 0 : lead->length;
}

void AppendLatin1(std::string& out, uint8_t c) {
    if (c < 0x80) {
        out += char(c);
        return;
    }
    // A Latin-1 byte is the code point of the same value. For example, 0xE9 becomes 0xC3 (0xC0 |
    // 3) followed by 0xA9 (0x80 | 0x29).
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
}

} // namespace

std::vector<uint32_t> Cardinals(const uint8_t* bytes, size_t size, uint8_t format) {
    std::vector<uint32_t> items;
    if (format != 32 || !bytes || size < 4)
        return items;
    // A trailing partial item is dropped. memcpy is used because the reply's bytes need not be
    // aligned for uint32_t.
    items.resize(size / 4);
    std::memcpy(items.data(), bytes, items.size() * 4);
    return items;
}

std::string NameText(const uint8_t* bytes, size_t size, bool utf8) {
    std::string out;
    if (!bytes)
        return out;
    static const char kReplacement[] = "\xEF\xBF\xBD";
    size_t at = 0;
    // The text ends at the first NUL byte even when more data follows it.
    while (at < size && bytes[at] != 0) {
        std::string piece;
        size_t used = 1;
        if (!utf8) {
            AppendLatin1(piece, bytes[at]);
        } else if (const size_t length = SequenceLength(bytes + at, size - at); length > 0) {
            piece.assign(reinterpret_cast<const char*>(bytes + at), length);
            used = length;
        } else {
            // An invalid byte becomes kReplacement and uses up only that one byte, so decoding
            // resumes at the next byte.
            piece = kReplacement;
        }
        // The loop stops before a piece that would pass the limit, so the output never ends in a
        // partial character.
        if (out.size() + piece.size() > kMaxNameBytes)
            break;
        out += piece;
        at += used;
    }
    return out;
}

FrameExtents FrameExtentsFrom(const std::vector<uint32_t>& items) {
    // Fewer than four items, which includes an absent property, give a zero frame.
    if (items.size() < 4)
        return {};
    return {items[0], items[1], items[2], items[3]};
}

int32_t LevelFromStates(const std::vector<uint32_t>& states, uint32_t above, uint32_t below) {
    const auto has = [&](uint32_t atom) {
        // An atom of 0 (NONE) never matches, so an uninterned state atom cannot select a level.
        return atom != 0 && std::find(states.begin(), states.end(), atom) != states.end();
    };
    // Above is checked first, so a window marked both above and below is treated as floating.
    if (has(above))
        return tb::kCGFloatingWindowLevel;
    return has(below) ? tb::kBelowNormalWindowLevel : tb::kCGNormalWindowLevel;
}

} // namespace zr::qt::x11
