/*
 * Reads and writes text records: static text tags built from glyph and style-change records, and
 * edit-text fields. DefineText reads an id, bounds, matrix and two bit widths, then a run of
 * records until a zero byte or the body's end. Writing first recomputes the bit widths from the
 * glyph entries, then fills a separate body buffer that AppendTag puts behind a record header
 * giving the body's length. Edit text reads and writes each optional field only when its bit is
 * set in a 16-bit flag word, in the same order both ways. ShiftCharacterIds moves a tag's own id,
 * and any nonzero font id it refers to, by an offset.
 */
#include "swftk/ZR_SwfText.h"

#include "swftk/ZR_SwfShapeSupport.h"

#include <algorithm>

namespace swftk {

using namespace shape;

namespace {

// Aligns the body first so a final part-filled byte is counted in the length the header declares;
// returns how many bytes the header and body added to buffer.
std::int64_t AppendTag(const CZR_SwfTag& tag, CZR_SwfBitBuffer& buffer, CZR_SwfBitBuffer& body) {
    const std::size_t before = buffer.GetByteCount();
    body.Align();
    tag.WriteRecordHeader(buffer, static_cast<std::uint32_t>(body.GetByteCount()), false);
    buffer.AppendBuffer(body);
    return BytesSince(buffer, before);
}

// Where the body of the tag being read ends: its declared length, else the end of the data.
// A body that the data cannot hold is damaged.
std::uint64_t BodyEnd(CZR_SwfReader& reader, std::uint64_t start) {
    // A declared length of 0 is treated as unknown, so the body runs to the end of the data.
    // Example: start 100 and length 20 on 110 bytes of data gives end 120, which the data cannot
    // hold, so damage is noted and 110 is returned.
    if (reader.currentTagLength == 0) {
        return reader.Bytes().size();
    }
    const std::uint64_t end = start + reader.currentTagLength;
    if (end > reader.Bytes().size()) {
        reader.damageNoted = true;
        return reader.Bytes().size();
    }
    return end;
}

} // namespace

// ---- glyph record

CZR_SwfTextGlyphRecord::CZR_SwfTextGlyphRecord(std::uint8_t count, bool rgb) {
    // In a glyph record, flags holds the glyph count, the byte that DefineText::Read tells apart
    // from a style record by its clear style bit.
    flags = count;
    rgbColors = rgb;
}

void CZR_SwfTextGlyphRecord::SetBits(std::uint8_t glyph, std::uint8_t advance) {
    glyphBits = glyph;
    advanceBits = advance;
}

std::int64_t CZR_SwfTextGlyphRecord::Read(CZR_SwfReader& reader) {
    const std::uint64_t before = reader.position;
    Clear();
    // Counted in 64 bits so a full count cannot overflow. Example: 3 entries of 8 glyph bits and
    // 10 advance bits need 54 bits, so 6 whole bytes must fit.
    const std::uint64_t bits = std::uint64_t(flags) * (glyphBits + advanceBits);
    // Entries without bits carry nothing; a count that needs more bits than are left is a lie.
    if (flags != 0 && (bits == 0 || !CountFits(reader, bits / 8, 1))) {
        reader.damageNoted = true;
        return BytesSince(reader, before);
    }
    entries.reserve(flags);
    for (int i = 0; i < flags; ++i) {
        CZR_SwfGlyphEntry entry;
        entry.glyphIndex = static_cast<std::uint32_t>(reader.ReadBits(glyphBits, false));
        entry.advance = reader.ReadBits(advanceBits, true);
        entries.push_back(entry);
    }
    // Entries are packed bitwise; the next record starts on a byte boundary.
    reader.AlignByte();
    return BytesSince(reader, before);
}

std::int64_t CZR_SwfTextGlyphRecord::Write(CZR_SwfBitBuffer& buffer) {
    const std::size_t before = buffer.GetByteCount();
    buffer.WriteUI8(static_cast<std::uint8_t>(entries.size()));
    for (const auto& entry : entries) {
        buffer.WriteBits(entry.glyphIndex, glyphBits);
        // The signed advance is written as the low advanceBits bits of its two's complement, which
        // Read sign-extends back.
        buffer.WriteBits(static_cast<std::uint32_t>(entry.advance), advanceBits);
    }
    buffer.Align();
    return BytesSince(buffer, before);
}

// ---- style record

CZR_SwfTextStyleChangeRecord::CZR_SwfTextStyleChangeRecord(std::uint8_t recordFlags) {
    flags = recordFlags;
}

void CZR_SwfTextStyleChangeRecord::SetXOffset(std::int16_t value) {
    xOffset = value;
    // Each setter also raises its presence flag so that Write emits the field.
    SetHasXOffset(true);
}

void CZR_SwfTextStyleChangeRecord::SetYOffset(std::int16_t value) {
    yOffset = value;
    SetHasYOffset(true);
}

void CZR_SwfTextStyleChangeRecord::SetFontId(std::uint16_t id) {
    fontId = id;
    SetHasFont(true);
}

void CZR_SwfTextStyleChangeRecord::SetTextHeight(std::uint16_t height) {
    textHeight = height;
    // The height shares the font flag: a font id and a height are always read and written
    // together.
    SetHasFont(true);
}

void CZR_SwfTextStyleChangeRecord::SetColor(std::unique_ptr<CZR_SwfColor> value) {
    color = std::move(value);
    SetHasColor(true);
}

std::int64_t CZR_SwfTextStyleChangeRecord::Read(CZR_SwfReader& reader) {
    const std::uint64_t before = reader.position;
    Clear();
    // With no font, fontId is set to 0, the value ShiftCharacterIds leaves alone.
    fontId = HasFont() ? reader.ReadUI16() : 0;
    if (HasColor()) {
        color = NewColor(!rgbColors);
        color->Read(reader);
    }
    if (HasXOffset()) {
        // Offsets come in as unsigned 16-bit words and are reinterpreted as signed.
        xOffset = static_cast<std::int16_t>(reader.ReadUI16());
    }
    if (HasYOffset()) {
        yOffset = static_cast<std::int16_t>(reader.ReadUI16());
    }
    if (HasFont()) {
        textHeight = reader.ReadUI16();
    }
    return BytesSince(reader, before);
}

std::int64_t CZR_SwfTextStyleChangeRecord::Write(CZR_SwfBitBuffer& buffer) {
    const std::size_t before = buffer.GetByteCount();
    // An offset is written when flagged or when nonzero, so a value set directly on the field,
    // without its setter, is not lost.
    const bool writeX = HasXOffset() || xOffset != 0;
    const bool writeY = HasYOffset() || yOffset != 0;
    // The first byte is rebuilt from the style bit, the 0x70 bits as read, the font and colour
    // flags, and offset flags taken from writeX and writeY. Example: a record read without an X
    // offset whose xOffset is later set to 5 gains the X flag.
    std::uint8_t first = kSwfTextStyleRecord | (flags & 0x70) | (flags & kSwfTextHasFont) |
                         (flags & kSwfTextHasColor);
    first |= (writeY ? kSwfTextHasYOffset : 0) | (writeX ? kSwfTextHasXOffset : 0);
    buffer.WriteUI8(first);
    if (HasFont()) {
        buffer.WriteUI16(fontId);
    }
    if (HasColor()) {
        WriteColor(buffer, color.get(), !rgbColors);
    }
    if (writeX) {
        buffer.WriteSI16(xOffset);
    }
    if (writeY) {
        buffer.WriteSI16(yOffset);
    }
    if (HasFont()) {
        buffer.WriteUI16(textHeight);
    }
    return BytesSince(buffer, before);
}

// ---- DefineText

CZR_SwfDefineText::CZR_SwfDefineText(std::uint16_t id, std::unique_ptr<CZR_SwfRect> newBounds,
                                     std::unique_ptr<CZR_SwfMatrix> newMatrix,
                                     std::uint8_t newGlyphBits, std::uint8_t newAdvanceBits) {
    Set(id, std::move(newBounds), std::move(newMatrix), newGlyphBits, newAdvanceBits);
}

void CZR_SwfDefineText::Set(std::uint16_t id, std::unique_ptr<CZR_SwfRect> newBounds,
                            std::unique_ptr<CZR_SwfMatrix> newMatrix, std::uint8_t newGlyphBits,
                            std::uint8_t newAdvanceBits) {
    SetCharacterId(id);
    bounds = std::move(newBounds);
    matrix = std::move(newMatrix);
    glyphBits = newGlyphBits;
    advanceBits = newAdvanceBits;
}

void CZR_SwfDefineText::Clear() {
    bounds.reset();
    matrix.reset();
    records.clear();
    // Clear keeps the bit widths; Read sets them again from the body.
    countEndsRecords = false;
}

std::int64_t CZR_SwfDefineText::Read(CZR_SwfReader& reader) {
    const std::uint64_t before = reader.position;
    // The end is fixed from the position at the start of the body, before any field is read.
    const std::uint64_t end = BodyEnd(reader, before);
    Clear();
    SetCharacterId(reader.ReadUI16());
    bounds = std::make_unique<CZR_SwfRect>();
    bounds->Read(reader);
    reader.AlignByte();
    matrix = std::make_unique<CZR_SwfMatrix>();
    matrix->Read(reader);
    reader.AlignByte();
    // The widths read are remembered as lower bounds, so ComputeWidths never narrows them and a
    // rewrite keeps the fields as wide as they were read.
    glyphBits = minGlyphBits = reader.ReadUI8();
    advanceBits = minAdvanceBits = reader.ReadUI8();
    // Only code 11 marks the records as rgb; Write applies the same rule again.
    const bool rgb = GetTagCode() == 11;
    auto readGlyphs = [&](std::uint8_t count) {
        auto glyphs = std::make_unique<CZR_SwfTextGlyphRecord>(count, rgb);
        glyphs->SetBits(glyphBits, advanceBits);
        glyphs->Read(reader);
        records.push_back(std::move(glyphs));
    };
    // Past the data a record byte reads as the end of the records.
    while (reader.position < end) {
        const std::uint8_t first = reader.ReadUI8();
        // A zero byte ends the records; with the style bit clear, the byte itself is the glyph
        // count.
        if (first == 0) {
            break;
        }
        if ((first & kSwfTextStyleRecord) == 0) {
            readGlyphs(first);
            continue;
        }
        auto style = std::make_unique<CZR_SwfTextStyleChangeRecord>(first);
        style->rgbColors = rgb;
        style->Read(reader);
        auto& added = *style;
        records.push_back(std::move(style));
        // Every style record carries a glyph count; 0 leaves it without glyphs, and the records
        // go on after it.
        const std::uint8_t count = reader.ReadUI8();
        if (count != 0) {
            readGlyphs(count);
            continue;
        }
        added.emptyGlyphCount = true;
        // A zero count that reaches the body's end also served as the end byte, so Write must not
        // add a second zero after it.
        countEndsRecords = reader.position >= end;
    }
    return BytesSince(reader, before);
}

void CZR_SwfDefineText::ComputeWidths() {
    // The widths come from the largest glyph index and the largest advance magnitude across all
    // glyph records.
    std::uint32_t largestIndex = 0;
    std::uint32_t largestAdvance = 0;
    for (const auto& record : records) {
        if (record->IsStyleRecord()) {
            continue;
        }
        for (const auto& entry : static_cast<CZR_SwfTextGlyphRecord&>(*record).entries) {
            largestIndex = std::max(largestIndex, entry.glyphIndex);
            largestAdvance = std::max(largestAdvance, Magnitude(entry.advance));
        }
    }
    glyphBits = std::max<std::uint8_t>(static_cast<std::uint8_t>(BitsNeeded(largestIndex, false)),
                                       minGlyphBits);
    // With every advance 0, advances still take 1 bit.
    const int advance = largestAdvance == 0 ? 1 : BitsNeeded(largestAdvance, true);
    advanceBits = std::max<std::uint8_t>(static_cast<std::uint8_t>(advance), minAdvanceBits);
    // Every glyph record is given the shared widths, since its Write uses its own copies.
    for (const auto& record : records) {
        if (!record->IsStyleRecord()) {
            static_cast<CZR_SwfTextGlyphRecord&>(*record).SetBits(glyphBits, advanceBits);
        }
    }
}

std::int64_t CZR_SwfDefineText::Write(CZR_SwfBitBuffer& buffer) {
    // The widths go first because the header bytes written below carry them.
    ComputeWidths();
    CZR_SwfBitBuffer body(buffer.version);
    body.WriteUI16(GetCharacterId());
    CZR_SwfRect noBounds;
    (bounds ? *bounds : noBounds).Write(body);
    body.Align();
    CZR_SwfMatrix noMatrix;
    (matrix ? *matrix : noMatrix).Write(body);
    body.Align();
    body.WriteUI8(glyphBits);
    body.WriteUI8(advanceBits);
    for (std::size_t i = 0; i < records.size(); ++i) {
        // Colours take the tag's form whatever the record was built with.
        records[i]->SetRgbColors(GetTagCode() == 11);
        records[i]->Write(body);
        // A style record followed by glyphs needs no count byte of its own: the glyph record
        // writes the count. Otherwise a zero count is written.
        const bool glyphsFollow = i + 1 < records.size() && !records[i + 1]->IsStyleRecord();
        if (records[i]->IsStyleRecord() && !glyphsFollow) {
            body.WriteUI8(0);
        }
    }
    // Example: a body read as header, style record, then a zero count at the body's end is written
    // back without a separate end byte, giving the same length.
    const bool lastCountEnds =
        countEndsRecords && !records.empty() && records.back()->IsStyleRecord();
    if (!lastCountEnds) {
        body.WriteUI8(0);
    }
    return AppendTag(*this, buffer, body);
}

void CZR_SwfDefineText::ShiftCharacterIds(int idOffset, int, int) {
    // The id wraps at 16 bits; the other two arguments are unused here.
    SetCharacterId(static_cast<std::uint16_t>(GetCharacterId() + idOffset));
    for (const auto& record : records) {
        if (!record->IsStyleRecord()) {
            continue;
        }
        auto& style = static_cast<CZR_SwfTextStyleChangeRecord&>(*record);
        // Font id 0 means the record names no font, so it is not shifted.
        if (style.fontId != 0) {
            style.SetFontId(static_cast<std::uint16_t>(style.fontId + idOffset));
        }
    }
}

// ---- DefineEditText

void CZR_SwfDefineEditText::Reset() {
    // Defaults for a new field: id 1, height 100, no flags, so Write emits only the required
    // fields.
    SetCharacterId(1);
    bounds.reset();
    fontHeight = 100;
    fontClass.clear();
    textColor.reset();
    maxLength = 0;
    align = 0;
    leftMargin = rightMargin = indent = leading = 0;
    variableName.clear();
    initialText.clear();
    flags = 0;
}

// Drops only the owned objects, unlike Reset, which also restores every default.
void CZR_SwfDefineEditText::Clear() {
    bounds.reset();
    textColor.reset();
}

void CZR_SwfDefineEditText::Set(std::uint16_t id, std::unique_ptr<CZR_SwfColorAlpha> color,
                                const std::string& variable) {
    // Reset comes first so that only the colour flag is set when Set returns.
    Reset();
    SetCharacterId(id);
    textColor = std::move(color);
    SetFlag(kSwfEditHasTextColor, true);
    variableName = variable;
}

std::int64_t CZR_SwfDefineEditText::Read(CZR_SwfReader& reader) {
    const std::uint64_t before = reader.position;
    SetCharacterId(reader.ReadUI16());
    bounds = std::make_unique<CZR_SwfRect>();
    bounds->Read(reader);
    const std::uint8_t high = reader.ReadUI8();
    // The flag word is read high byte first; Write keeps that order.
    flags = static_cast<std::uint16_t>(high << 8 | reader.ReadUI8());
    if ((flags & kSwfEditHasFont) != 0) {
        fontId = reader.ReadUI16();
    }
    // A font class name stands before the height, which either kind of font reference has.
    if ((flags & kSwfEditHasFontClass) != 0) {
        // Strings are zero-terminated in the body; Write adds the 0 after each string it writes.
        reader.ReadString(fontClass, 0, false);
    }
    if ((flags & (kSwfEditHasFont | kSwfEditHasFontClass)) != 0) {
        fontHeight = reader.ReadUI16();
    }
    if ((flags & kSwfEditHasTextColor) != 0) {
        textColor = std::make_unique<CZR_SwfColorAlpha>();
        textColor->Read(reader);
    }
    if ((flags & kSwfEditHasMaxLength) != 0) {
        maxLength = reader.ReadUI16();
    }
    if ((flags & kSwfEditHasLayout) != 0) {
        align = reader.ReadUI8();
        leftMargin = reader.ReadUI16();
        rightMargin = reader.ReadUI16();
        indent = reader.ReadUI16();
        leading = reader.ReadUI16();
    }
    // The variable name is always present, even when empty, so Write always ends it with a 0.
    reader.ReadString(variableName, 0, false);
    if ((flags & kSwfEditHasText) != 0) {
        reader.ReadString(initialText, 0, false);
    }
    return BytesSince(reader, before);
}

std::int64_t CZR_SwfDefineEditText::Write(CZR_SwfBitBuffer& buffer) {
    CZR_SwfBitBuffer body(buffer.version);
    body.WriteUI16(GetCharacterId());
    CZR_SwfRect noBounds;
    (bounds ? *bounds : noBounds).Write(body);
    body.WriteUI8(static_cast<std::uint8_t>(flags >> 8));
    body.WriteUI8(static_cast<std::uint8_t>(flags));
    if ((flags & kSwfEditHasFont) != 0) {
        body.WriteUI16(fontId);
    }
    if ((flags & kSwfEditHasFontClass) != 0) {
        body.WriteString(fontClass);
        body.WriteUI8(0);
    }
    if ((flags & (kSwfEditHasFont | kSwfEditHasFontClass)) != 0) {
        body.WriteUI16(fontHeight);
    }
    if ((flags & kSwfEditHasTextColor) != 0) {
        WriteColor(body, textColor.get(), true);
    }
    if ((flags & kSwfEditHasMaxLength) != 0) {
        body.WriteUI16(maxLength);
    }
    if ((flags & kSwfEditHasLayout) != 0) {
        body.WriteUI8(align);
        body.WriteUI16(leftMargin);
        body.WriteUI16(rightMargin);
        body.WriteUI16(indent);
        body.WriteUI16(leading);
    }
    body.WriteString(variableName);
    body.WriteUI8(0);
    if ((flags & kSwfEditHasText) != 0) {
        body.WriteString(initialText);
        body.WriteUI8(0);
    }
    return AppendTag(*this, buffer, body);
}

void CZR_SwfDefineEditText::ShiftCharacterIds(int idOffset, int, int) {
    SetCharacterId(static_cast<std::uint16_t>(GetCharacterId() + idOffset));
    // A zero fontId means no font reference and is left unshifted, as in DefineText.
    if (fontId != 0) {
        fontId = static_cast<std::uint16_t>(fontId + idOffset);
    }
}

} // namespace swftk
