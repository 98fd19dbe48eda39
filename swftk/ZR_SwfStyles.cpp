/*
 * Reads and writes the style records of shape tags: gradient records, gradients, fill styles, line
 * styles and the counted arrays of fill and line styles. Each Read notes the reader position first
 * and returns the bytes it consumed; each Write returns the bytes it appended. Containers push
 * their hasAlpha down into every entry before reading or writing it, so one flag decides whether
 * all colours beneath it are RGB or RGBA. Counts taken from the data go through CountFits with a
 * minimum entry size before anything is reserved. Copies rebuild each colour slot through
 * ColorSlotOf, and copy gradients and matrices through CopyOf.
 */
#include "swftk/ZR_SwfStyles.h"

#include "swftk/ZR_SwfShapeSupport.h"

#include <algorithm>

namespace swftk {

using namespace shape;

namespace {

// Smallest bytes of one entry, so a count can be checked against the data.
constexpr std::uint64_t kMinFillBytes = 1;
// A UI16 width followed by an RGB or RGBA colour: 2+3=5 bytes, or 2+4=6 bytes with alpha.
std::uint64_t MinLineBytes(bool hasAlpha) {
    return hasAlpha ? 6 : 5;
}
// A ratio byte followed by the colour: 1+3=4 bytes, or 1+4=5 bytes with alpha.
std::uint64_t MinGradientRecordBytes(bool hasAlpha) {
    return hasAlpha ? 5 : 4;
}

} // namespace

// With extended set, the bytes FF 2C 01 give 300. With it clear, the same FF gives 255, and the
// following bytes are left for the entries.
std::uint16_t ReadStyleCount(CZR_SwfReader& reader, bool extended) {
    const std::uint8_t first = reader.ReadUI8();
    if (first == 0xFF && extended) {
        return reader.ReadUI16();
    }
    return first;
}

// 254 fits in one byte. 255 needs the escape when extended, because a lone FF would be read back
// as the escape: FF then FF 00.
void WriteStyleCount(CZR_SwfBitBuffer& buffer, std::size_t count, bool extended) {
    if (count < 255 || !extended) {
        buffer.WriteUI8(static_cast<std::uint8_t>(count));
        return;
    }
    buffer.WriteUI8(0xFF);
    buffer.WriteUI16(static_cast<std::uint16_t>(count));
}

// ---- gradient record

CZR_SwfGradientRecord::CZR_SwfGradientRecord(std::uint8_t ratio,
                                             std::unique_ptr<CZR_SwfColor> color, bool hasAlpha)
    : ratio(ratio), hasAlpha(hasAlpha) {
    // A null colour leaves the default slot in place.
    if (color) {
        this->color = *color;
    }
}

CZR_SwfGradientRecord::CZR_SwfGradientRecord(std::uint8_t ratio, std::uint32_t packed,
                                             bool hasAlpha)
    : ratio(ratio), hasAlpha(hasAlpha) {
    // The low byte is red: 0x0000FF gives red 255 and green and blue 0. The alpha flag stays as it
    // was passed.
    color =
        CZR_SwfColor(std::uint8_t(packed), std::uint8_t(packed >> 8), std::uint8_t(packed >> 16));
}

// The colour slot is rebuilt for the source's alpha flag, not copied as raw storage.
CZR_SwfGradientRecord::CZR_SwfGradientRecord(const CZR_SwfGradientRecord& other)
    : CZR_SwfObj(other), color(ColorSlotOf(other.color.get(), other.hasAlpha)), ratio(other.ratio),
      hasAlpha(other.hasAlpha) {}

CZR_SwfGradientRecord& CZR_SwfGradientRecord::operator=(const CZR_SwfGradientRecord& other) {
    if (this != &other) {
        color = ColorSlotOf(other.color.get(), other.hasAlpha);
        ratio = other.ratio;
        hasAlpha = other.hasAlpha;
    }
    return *this;
}

std::int64_t CZR_SwfGradientRecord::Read(CZR_SwfReader& reader) {
    const std::uint64_t before = reader.position;
    ratio = reader.ReadUI8();
    // Emplace replaces any earlier colour with one sized by hasAlpha, so hasAlpha must be set
    // before Read.
    color.Emplace(hasAlpha).Read(reader);
    return BytesSince(reader, before);
}

std::int64_t CZR_SwfGradientRecord::Write(CZR_SwfBitBuffer& buffer) {
    const std::size_t before = buffer.GetByteCount();
    if (!color) {
        color.Emplace(hasAlpha);
    }
    buffer.WriteUI8(ratio);
    WriteColor(buffer, color.get(), hasAlpha);
    return BytesSince(buffer, before);
}

// ---- gradient

CZR_SwfGradient::CZR_SwfGradient(const CZR_SwfGradient& other)
    : CZR_SwfObj(other), hasAlpha(other.hasAlpha), modes(other.modes), records(other.records) {}

CZR_SwfGradient& CZR_SwfGradient::operator=(const CZR_SwfGradient& other) {
    if (this != &other) {
        hasAlpha = other.hasAlpha;
        modes = other.modes;
        records = other.records;
    }
    return *this;
}

// A count byte of 0x52 gives modes 0x50 and two records. The four count bits allow at most 15.
std::int64_t CZR_SwfGradient::Read(CZR_SwfReader& reader) {
    const std::uint64_t before = reader.position;
    records.clear();
    const std::uint8_t packed = reader.ReadUI8();
    modes = packed & 0xF0;
    const std::uint8_t count = packed & 0x0F;
    // On rejection only the count byte is consumed, and records stays empty.
    if (!CountFits(reader, count, MinGradientRecordBytes(hasAlpha))) {
        return BytesSince(reader, before);
    }
    records.reserve(count);
    for (int i = 0; i < count; ++i) {
        CZR_SwfGradientRecord& record = *records.emplace_back();
        // Must come before Read, which sizes the colour by this flag.
        record.hasAlpha = hasAlpha;
        record.Read(reader);
    }
    return BytesSince(reader, before);
}

std::int64_t CZR_SwfGradient::Write(CZR_SwfBitBuffer& buffer) {
    const std::size_t before = buffer.GetByteCount();
    // With 20 records, the count nibble is 0xF and only the first 15 are written.
    const auto count = static_cast<std::uint8_t>(std::min(records.size(), kMaxRecords));
    buffer.WriteUI8(static_cast<std::uint8_t>((modes & 0xF0) | count));
    for (std::size_t i = 0; i < count; ++i) {
        // Overwrites each record's flag with the gradient's, so a record's own hasAlpha does not
        // survive a Write.
        records[i]->hasAlpha = hasAlpha;
        records[i]->Write(buffer);
    }
    return BytesSince(buffer, before);
}

// Leaves modes and hasAlpha as they are. The false flags given here are replaced by the gradient's
// flag on Write.
void CZR_SwfGradient::SetDefault() {
    records.clear();
    records.emplace_back(std::in_place, std::uint8_t(0), 0x000000u, false);
    records.emplace_back(std::in_place, std::uint8_t(255), 0xFFFFFFu, false);
}

// ---- fill style

// Held in place in their arrays, a solid fill and a line style are one block entry each.
static_assert(sizeof(CZR_SwfFillStyle) <= 48);
static_assert(sizeof(CZR_SwfLineStyle) <= 32);
static_assert(sizeof(CZR_SwfGradientRecord) <= 32);

// Gradient and matrix are deep-copied, so the copy owns separate objects.
CZR_SwfFillStyle::CZR_SwfFillStyle(const CZR_SwfFillStyle& other)
    : CZR_SwfObj(other), color(ColorSlotOf(other.color.get(), other.hasAlpha)),
      hasAlpha(other.hasAlpha), type(other.type), bitmapId(other.bitmapId),
      gradient(CopyOf(other.gradient)), matrix(CopyOf(other.matrix)) {}

CZR_SwfFillStyle& CZR_SwfFillStyle::operator=(const CZR_SwfFillStyle& other) {
    if (this != &other) {
        hasAlpha = other.hasAlpha;
        type = other.type;
        color = ColorSlotOf(other.color.get(), other.hasAlpha);
        gradient = CopyOf(other.gradient);
        matrix = CopyOf(other.matrix);
        bitmapId = other.bitmapId;
    }
    return *this;
}

// The type byte selects the body. Solid takes a colour; 0x10 and 0x12 take a matrix and then a
// gradient; the bitmap types take a UI16 id and then a matrix; any other type reads no body.
std::int64_t CZR_SwfFillStyle::Read(CZR_SwfReader& reader) {
    const std::uint64_t before = reader.position;
    type = reader.ReadUI8();
    if (type == kSwfFillSolid) {
        color.Emplace(hasAlpha).Read(reader);
    } else if (type == kSwfFillLinearGradient || type == kSwfFillRadialGradient) {
        // A fresh matrix and gradient replace any left from an earlier Read.
        matrix = std::make_unique<CZR_SwfMatrix>();
        matrix->Read(reader);
        gradient = std::make_unique<CZR_SwfGradient>();
        // Set before Read so that the gradient's records take this style's colour size.
        gradient->hasAlpha = hasAlpha;
        gradient->Read(reader);
    } else if (IsBitmapFill(type)) {
        bitmapId = reader.ReadUI16();
        matrix = std::make_unique<CZR_SwfMatrix>();
        matrix->Read(reader);
    } else {
        NoteUnknownFill(reader);
    }
    // The matrix is bit-packed, so the reader is realigned to a byte before the next record.
    reader.AlignByte();
    return BytesSince(reader, before);
}

// Mirrors Read. An unknown type writes only its type byte, followed by the alignment.
std::int64_t CZR_SwfFillStyle::Write(CZR_SwfBitBuffer& buffer) {
    const std::size_t before = buffer.GetByteCount();
    buffer.WriteUI8(type);
    CZR_SwfMatrix none;
    // A missing matrix is written as a default-constructed one, so the layout still matches the
    // type.
    CZR_SwfMatrix& useMatrix = matrix ? *matrix : none;
    if (type == kSwfFillSolid) {
        WriteColor(buffer, color.get(), hasAlpha);
    } else if (type == kSwfFillLinearGradient || type == kSwfFillRadialGradient) {
        useMatrix.Write(buffer);
        if (gradient) {
            gradient->hasAlpha = hasAlpha;
            gradient->Write(buffer);
        } else {
            // A zero count byte: an empty gradient with modes 0.
            buffer.WriteUI8(0);
        }
    } else if (IsBitmapFill(type)) {
        buffer.WriteUI16(bitmapId);
        useMatrix.Write(buffer);
    }
    // Pads the bit-packed matrix out to a byte, as Read's AlignByte expects.
    buffer.Align();
    return BytesSince(buffer, before);
}

// ---- fill style array

CZR_SwfFillStyleArray::CZR_SwfFillStyleArray(const CZR_SwfFillStyleArray& other)
    : CZR_SwfObj(other), count(other.count), hasAlpha(other.hasAlpha),
      extendedCount(other.extendedCount) {
    // Copying the vector copies each in-place style with its deep-copying copy constructor.
    styles = other.styles;
}

CZR_SwfFillStyleArray& CZR_SwfFillStyleArray::operator=(const CZR_SwfFillStyleArray& other) {
    if (this != &other) {
        count = other.count;
        hasAlpha = other.hasAlpha;
        extendedCount = other.extendedCount;
        styles = other.styles;
    }
    return *this;
}

// count is reset first, so a rejected or short read leaves it at 0 and equal to styles.size().
std::int64_t CZR_SwfFillStyleArray::Read(CZR_SwfReader& reader) {
    const std::uint64_t before = reader.position;
    styles.clear();
    count = 0;
    const std::uint16_t wanted = ReadStyleCount(reader, extendedCount);
    // Every fill is at least its type byte. A count larger than that minimum allows is rejected
    // before reserve.
    if (!CountFits(reader, wanted, kMinFillBytes)) {
        return BytesSince(reader, before);
    }
    styles.reserve(wanted);
    for (int i = 0; i < wanted; ++i) {
        // Each style is built with the array's alpha flag and read where it sits in the vector.
        styles.emplace_back(std::in_place, hasAlpha)->Read(reader);
    }
    count = static_cast<std::uint16_t>(styles.size());
    return BytesSince(reader, before);
}

std::int64_t CZR_SwfFillStyleArray::Write(CZR_SwfBitBuffer& buffer) {
    const std::size_t before = buffer.GetByteCount();
    // Uses the number of entries, not count, so the two cannot disagree on output.
    WriteStyleCount(buffer, styles.size(), extendedCount);
    for (auto& style : styles) {
        // Entries take the array's flag, overriding whatever they held.
        style->hasAlpha = hasAlpha;
        style->Write(buffer);
    }
    return BytesSince(buffer, before);
}

// A null style becomes a default solid fill through CZR_SwfInPlace. count follows the size either
// way.
void CZR_SwfFillStyleArray::Add(std::unique_ptr<CZR_SwfFillStyle> style) {
    styles.emplace_back(std::move(style));
    count = static_cast<std::uint16_t>(styles.size());
}

// Only bitmap fills carry a character id, so only they are shifted. The depth and frame offsets
// are unused here.
void CZR_SwfFillStyleArray::ShiftCharacterIds(int idOffset, int, int) {
    for (auto& style : styles) {
        if (IsBitmapFill(style->type)) {
            style->bitmapId = ShiftBitmapId(style->bitmapId, idOffset);
        }
    }
}

// ---- line style

CZR_SwfLineStyle::CZR_SwfLineStyle(std::uint16_t width, std::unique_ptr<CZR_SwfColor> color,
                                   bool hasAlpha)
    : width(width), hasAlpha(hasAlpha) {
    // Without a colour, the default slot stays in place.
    if (color) {
        this->color = *color;
    }
}

CZR_SwfLineStyle::CZR_SwfLineStyle(const CZR_SwfLineStyle& other)
    : CZR_SwfObj(other), color(ColorSlotOf(other.color.get(), other.hasAlpha)), width(other.width),
      hasAlpha(other.hasAlpha) {}

CZR_SwfLineStyle& CZR_SwfLineStyle::operator=(const CZR_SwfLineStyle& other) {
    if (this != &other) {
        width = other.width;
        color = ColorSlotOf(other.color.get(), other.hasAlpha);
        hasAlpha = other.hasAlpha;
    }
    return *this;
}

// Width first, then a colour sized by hasAlpha, which must be set beforehand.
std::int64_t CZR_SwfLineStyle::Read(CZR_SwfReader& reader) {
    const std::uint64_t before = reader.position;
    width = reader.ReadUI16();
    color.Emplace(hasAlpha).Read(reader);
    return BytesSince(reader, before);
}

std::int64_t CZR_SwfLineStyle::Write(CZR_SwfBitBuffer& buffer) {
    const std::size_t before = buffer.GetByteCount();
    buffer.WriteUI16(width);
    WriteColor(buffer, color.get(), hasAlpha);
    return BytesSince(buffer, before);
}

// ---- line style array

CZR_SwfLineStyleArray::CZR_SwfLineStyleArray(const CZR_SwfLineStyleArray& other)
    : CZR_SwfObj(other), count(other.count), hasAlpha(other.hasAlpha),
      extendedCount(other.extendedCount) {
    styles = other.styles;
}

CZR_SwfLineStyleArray& CZR_SwfLineStyleArray::operator=(const CZR_SwfLineStyleArray& other) {
    if (this != &other) {
        count = other.count;
        hasAlpha = other.hasAlpha;
        extendedCount = other.extendedCount;
        styles = other.styles;
    }
    return *this;
}

// Same flow as the fill array, with a stricter minimum of 5 or 6 bytes per entry.
std::int64_t CZR_SwfLineStyleArray::Read(CZR_SwfReader& reader) {
    const std::uint64_t before = reader.position;
    styles.clear();
    count = 0;
    const std::uint16_t wanted = ReadStyleCount(reader, extendedCount);
    if (!CountFits(reader, wanted, MinLineBytes(hasAlpha))) {
        return BytesSince(reader, before);
    }
    styles.reserve(wanted);
    for (int i = 0; i < wanted; ++i) {
        // Each entry starts with width 0, no colour and the array's flag, and Read then fills it.
        styles.emplace_back(std::in_place, std::uint16_t(0), nullptr, hasAlpha)->Read(reader);
    }
    count = static_cast<std::uint16_t>(styles.size());
    return BytesSince(reader, before);
}

std::int64_t CZR_SwfLineStyleArray::Write(CZR_SwfBitBuffer& buffer) {
    const std::size_t before = buffer.GetByteCount();
    // Like the fill array, this writes the entry count and then each entry with the array's alpha
    // flag.
    WriteStyleCount(buffer, styles.size(), extendedCount);
    for (auto& style : styles) {
        style->hasAlpha = hasAlpha;
        style->Write(buffer);
    }
    return BytesSince(buffer, before);
}

// count follows the vector size after every addition.
void CZR_SwfLineStyleArray::Add(std::unique_ptr<CZR_SwfLineStyle> style) {
    styles.emplace_back(std::move(style));
    count = static_cast<std::uint16_t>(styles.size());
}

} // namespace swftk
