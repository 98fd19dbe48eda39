#pragma once

// Helpers shared by the style, shape, morph, font and text records.

#include "swftk/ZR_SwfBitBuffer.h"
#include "swftk/ZR_SwfReader.h"
#include "swftk/ZR_SwfRecords.h"

#include <bit>
#include <cstdint>
#include <memory>

namespace swftk::shape {

inline std::int64_t BytesSince(const CZR_SwfReader& reader, std::uint64_t before) {
    return static_cast<std::int64_t>(reader.position - before);
}

inline std::int64_t BytesSince(const CZR_SwfBitBuffer& buffer, std::size_t before) {
    return static_cast<std::int64_t>(buffer.GetByteCount() - before);
}

// |value| without overflow for INT32_MIN.
inline std::uint32_t Magnitude(std::int32_t value) {
    return value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
}

// Width of a style index field for a table of `count` styles.
inline std::uint8_t StyleBits(std::uint32_t count) {
    return static_cast<std::uint8_t>(std::bit_width(count));
}

// Whole bytes from the next byte-wise read to the end of the data.
inline std::uint64_t DataLeft(const CZR_SwfReader& reader) {
    const std::uint64_t next = reader.bitPosition != 0 ? reader.position + 1 : reader.position;
    return next < reader.Bytes().size() ? reader.Bytes().size() - next : 0;
}

// True when `count` items of at least `minBytes` each fit the bytes left; otherwise the reader
// is marked damaged, so a lying count never drives a loop or an allocation.
inline bool CountFits(CZR_SwfReader& reader, std::uint64_t count, std::uint64_t minBytes) {
    if (count * minBytes <= DataLeft(reader)) {
        return true;
    }
    reader.damageNoted = true;
    return false;
}

// Black, opaque when it carries alpha.
inline std::unique_ptr<CZR_SwfColor> NewColor(bool hasAlpha) {
    if (hasAlpha) {
        return std::make_unique<CZR_SwfColorAlpha>(0, 0, 0, 255);
    }
    return std::make_unique<CZR_SwfColor>(0, 0, 0);
}

// The colour in the kind hasAlpha names, held in place; none when color is null.
inline CZR_SwfColorSlot ColorSlotOf(const CZR_SwfColor* color, bool hasAlpha) {
    CZR_SwfColorSlot slot;
    if (color == nullptr) {
        return slot;
    }
    if (!hasAlpha) {
        slot = CZR_SwfColor(color->red, color->green, color->blue);
        return slot;
    }
    const auto* withAlpha = dynamic_cast<const CZR_SwfColorAlpha*>(color);
    slot = CZR_SwfColorAlpha(color->red, color->green, color->blue,
                             withAlpha != nullptr ? withAlpha->alpha : 255);
    return slot;
}

// Always 3 or 4 bytes as hasAlpha says, whatever object holds the colour (black when none).
inline void WriteColor(CZR_SwfBitBuffer& buffer, const CZR_SwfColor* color, bool hasAlpha) {
    const CZR_SwfColorAlpha black(0, 0, 0, 255);
    const CZR_SwfColor& use = color != nullptr ? *color : black;
    buffer.WriteUI8(use.red);
    buffer.WriteUI8(use.green);
    buffer.WriteUI8(use.blue);
    if (hasAlpha) {
        const auto* withAlpha = dynamic_cast<const CZR_SwfColorAlpha*>(&use);
        buffer.WriteUI8(withAlpha != nullptr ? withAlpha->alpha : 255);
    }
}

template <typename T> std::unique_ptr<T> CopyOf(const std::unique_ptr<T>& from) {
    return from ? std::make_unique<T>(*from) : nullptr;
}

// Adds an id offset to a bitmap id; 0xFFFF (no bitmap) stays.
inline std::uint16_t ShiftBitmapId(std::uint16_t id, int idOffset) {
    return id == 0xFFFF ? id : static_cast<std::uint16_t>(id + idOffset);
}

inline bool IsBitmapFill(std::uint8_t type) {
    return type >= 0x40 && type <= 0x43;
}

// A fill type the format does not have tells nothing of the fill's length: the styles and records
// after it are read from the wrong place, which is damage.
inline void NoteUnknownFill(CZR_SwfReader& reader) {
    reader.damageNoted = true;
}

} // namespace swftk::shape
