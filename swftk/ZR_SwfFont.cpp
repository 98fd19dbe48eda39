/*
 * Reads and writes the font definition tags (DefineFont, DefineFont2, DefineFontInfo and
 * DefineFontInfo2) along with their kerning records. Each Read takes fields from a CZR_SwfReader
 * and uses CountFits to check element counts against the bytes left before looping. When a glyph
 * or code table does not start where its offset says, it sets reader.damageNoted and reading goes
 * on. Glyph shapes go through CZR_SwfGlyphList, whose Read calls back before each glyph so the
 * font can check that glyph's offset. The font tags are written by opening a record, leaving room
 * for an offset table, writing the glyphs, then splicing in the table built from the glyph starts
 * and closing the record. DefineFontInfo builds its body in a separate buffer so AppendTag can put
 * its length in the record header.
 */
#include "swftk/ZR_SwfFont.h"

#include "swftk/ZR_SwfShapeSupport.h"

#include "foundation/ZR_CFString.h"

#include <algorithm>
#include <string>

namespace swftk {

using namespace shape;

namespace {

// A name as its length byte and bytes, with the terminating NUL it was read with; longer
// names are cut to what the byte can count.
void WriteName(CZR_SwfBitBuffer& buffer, std::string name, bool terminated) {
    // With the NUL counted in the length byte, a terminated name keeps at most 254 characters; for
    // example, a 300-character terminated name is written as 254 characters plus NUL, with length
    // 255.
    const std::size_t room = terminated ? 254 : 255;
    if (name.size() > room) {
        name.resize(room);
    }
    if (terminated) {
        name.push_back('\0');
    }
    buffer.WriteUI8(static_cast<std::uint8_t>(name.size()));
    buffer.WriteString(name);
}

// The name without its terminating NUL; whether it had one.
bool ReadName(CZR_SwfReader& reader, std::string& name) {
    // Only a NUL as the last byte counts as a terminator. A length byte of 6 over "Arial" and NUL
    // gives "Arial" and true, and a length of 0 gives an empty name and false.
    const std::uint8_t length = reader.ReadUI8();
    std::vector<std::uint8_t> bytes;
    reader.ReadBytes(bytes, length);
    const bool terminated = !bytes.empty() && bytes.back() == 0;
    name.assign(bytes.begin(), bytes.end() - (terminated ? 1 : 0));
    return terminated;
}

// The body is aligned first so that pending bits are flushed before its byte count goes into the
// record header. The return value is the number of bytes added to buffer, header included.
std::int64_t AppendTag(const CZR_SwfTag& tag, CZR_SwfBitBuffer& buffer, CZR_SwfBitBuffer& body) {
    const std::size_t before = buffer.GetByteCount();
    body.Align();
    tag.WriteRecordHeader(buffer, static_cast<std::uint32_t>(body.GetByteCount()), false);
    buffer.AppendBuffer(body);
    return BytesSince(buffer, before);
}

// A unique name gets the decimal id appended, so "Arial" with id 12 becomes "Arial12".
std::string WithId(const std::string& name, bool unique, std::uint16_t id) {
    return unique ? name + std::to_string(id) : name;
}

// A glyph or code table that does not start where the offset table says it does is damage: a
// player finds them by their offsets, not by reading the glyphs one after the other.
void CheckOffset(CZR_SwfReader& reader, std::uint64_t tableStart, std::uint32_t offset) {
    // The position is only compared and never moved, so a bad offset leaves reading sequential.
    if (reader.position != tableStart + offset) {
        reader.damageNoted = true;
    }
}

} // namespace

// ---- DefineFont

bool CZR_SwfDefineFont::MayWriteBackAsRead() const {
    return glyphs.WriteBackAsRead();
}

// The first offset is also the table's length, so half of it gives the glyph count; a first offset
// of 6 means 3 glyphs. With no glyphs, only that first offset is kept.
std::int64_t CZR_SwfDefineFont::Read(CZR_SwfReader& reader) {
    const std::uint64_t before = reader.position;
    Clear();
    SetCharacterId(reader.ReadUI16());
    const std::uint64_t tableStart = reader.position;
    const std::uint16_t first = reader.ReadUI16();
    offsets.push_back(first);
    const std::uint32_t count = first / 2;
    // The rest of the table and at least one byte per glyph.
    if (count == 0 || !CountFits(reader, 3ull * count - 2, 1)) {
        return BytesSince(reader, before);
    }
    for (std::uint32_t i = 1; i < count; ++i) {
        offsets.push_back(reader.ReadUI16());
    }
    glyphs.Read(reader, count, [&](std::size_t i) { CheckOffset(reader, tableStart, offsets[i]); });
    return BytesSince(reader, before);
}

std::int64_t CZR_SwfDefineFont::Write(CZR_SwfBitBuffer& buffer) {
    const std::size_t before = buffer.GetByteCount();
    // The glyphs are written in place after their table, which is set once they are.
    const std::size_t at = OpenRecord(buffer);
    buffer.WriteUI16(GetCharacterId());
    // The table keeps at least its 2-byte first entry even when there are no glyphs.
    std::vector<std::uint8_t> table(std::max<std::size_t>(2 * glyphs.size(), 2), 0);
    const std::size_t tableAt = buffer.AppendUnset(table.size());
    std::vector<std::uint32_t> starts;
    starts.reserve(glyphs.size());
    glyphs.Write(buffer, starts);
    for (std::size_t i = 0; i < starts.size(); ++i) {
        // Offsets count from the table's start, so the table length is added to each glyph start.
        // With 3 glyphs the table is 6 bytes, and a glyph starting at 0 gets offset 6, stored low
        // byte first.
        const auto offset = static_cast<std::uint16_t>(table.size() + starts[i]);
        table[2 * i] = static_cast<std::uint8_t>(offset);
        table[2 * i + 1] = static_cast<std::uint8_t>(offset >> 8);
    }
    buffer.Splice(tableAt, table.size(), table);
    CloseRecord(buffer, at, false);
    return BytesSince(buffer, before);
}

// The cast wraps the id modulo 65536. The depth and frame offsets do not apply to this tag.
void CZR_SwfDefineFont::ShiftCharacterIds(int idOffset, int, int) {
    SetCharacterId(static_cast<std::uint16_t>(GetCharacterId() + idOffset));
}

void CZR_SwfDefineFont::Clear() {
    offsets.clear();
    glyphs.clear();
}

void CZR_SwfDefineFont::Set(const std::vector<std::uint32_t>& newOffsets,
                            std::vector<std::unique_ptr<CZR_SwfShape>> newGlyphs, std::uint16_t id,
                            bool rebase) {
    SetOffsets(newOffsets, rebase);
    glyphs = std::move(newGlyphs);
    SetCharacterId(id);
}

// Rebasing adds the table's own length. The offsets {0, 10, 25} become {6, 16, 31}.
void CZR_SwfDefineFont::SetOffsets(const std::vector<std::uint32_t>& newOffsets, bool rebase) {
    offsets = newOffsets;
    if (rebase) {
        for (auto& offset : offsets) {
            offset += static_cast<std::uint32_t>(2 * newOffsets.size());
        }
    }
}

// ---- kerning

std::int64_t CZR_SwfKerningRecord::Read(CZR_SwfReader& reader) {
    const std::uint64_t before = reader.position;
    // The constructor's wideCodes flag chooses between 8-bit and 16-bit codes. The adjustment is
    // read unsigned and then reinterpreted as signed.
    code1 = wideCodes ? reader.ReadUI16() : reader.ReadUI8();
    code2 = wideCodes ? reader.ReadUI16() : reader.ReadUI8();
    adjustment = static_cast<std::int16_t>(reader.ReadUI16());
    return BytesSince(reader, before);
}

std::int64_t CZR_SwfKerningRecord::Write(CZR_SwfBitBuffer& buffer) const {
    const std::size_t before = buffer.GetByteCount();
    if (wideCodes) {
        buffer.WriteUI16(code1);
        buffer.WriteUI16(code2);
    } else {
        // Narrow records keep only the low byte of each code.
        buffer.WriteUI8(static_cast<std::uint8_t>(code1));
        buffer.WriteUI8(static_cast<std::uint8_t>(code2));
    }
    buffer.WriteSI16(adjustment);
    return BytesSince(buffer, before);
}

// ---- DefineFont2

CZR_SwfDefineFont2::CZR_SwfDefineFont2(const std::string& name, std::uint16_t id,
                                       std::uint8_t fontFlags)
    : CZR_SwfCharacterTag(id), flags(fontFlags), fontName(name) {}

// Reset restores only the id, flags and metrics; the tables are emptied by Clear.
void CZR_SwfDefineFont2::Reset() {
    SetCharacterId(1);
    flags = kSwfFontAnsi;
    ascent = descent = leading = 0;
    languageCode = 0;
}

void CZR_SwfDefineFont2::Clear() {
    glyphs.clear();
    boundsTable.clear();
    kerning.clear();
    fontName.clear();
    offsets.clear();
    codes.clear();
    advances.clear();
    outputCodes.clear();
}

const CZR_SwfRect* CZR_SwfDefineFont2::GetGlyphBounds(std::size_t index) const {
    return index < boundsTable.size() ? &boundsTable[index] : nullptr;
}

bool CZR_SwfDefineFont2::MayWriteBackAsRead() const {
    return glyphs.WriteBackAsRead();
}

std::int64_t CZR_SwfDefineFont2::Read(CZR_SwfReader& reader) {
    const std::uint64_t before = reader.position;
    Clear();
    SetCharacterId(reader.ReadUI16());
    flags = reader.ReadUI8();
    languageCode = reader.ReadUI8();
    terminatedName = ReadName(reader, fontName);
    const std::uint16_t count = reader.ReadUI16();
    const bool wideOffsets = (flags & kSwfFontWideOffsets) != 0;
    const bool wideCodes = (flags & kSwfFontWideCodes) != 0;
    const bool layout = (flags & kSwfFontHasLayout) != 0;
    codesAreUnicode = wideCodes;
    const std::uint64_t offsetBytes = wideOffsets ? 4 : 2;
    // A font without glyphs may end without the code table offset.
    hasCodeTableOffset = true;
    // A known tag length decides whether the bytes after the glyph count hold the code table
    // offset, plus the 8 layout bytes (three metrics and the kerning count) when layout is set.
    // With wide offsets, layout and 12 bytes left, 12 >= 4+8 means the offset is present; with 8
    // bytes left it is absent. A tag length of 0 keeps the default of present.
    if (count == 0 && reader.currentTagLength != 0) {
        const std::uint64_t end = before + reader.currentTagLength;
        const std::uint64_t left = end > reader.position ? end - reader.position : 0;
        hasCodeTableOffset = left >= offsetBytes + (layout ? 8 : 0);
    }
    // An offset, a glyph of at least one byte and a code per glyph.
    if (!CountFits(reader, count, offsetBytes + 1 + (wideCodes ? 2 : 1))) {
        return BytesSince(reader, before);
    }
    auto readOffset = [&] { return wideOffsets ? reader.ReadUI32() : reader.ReadUI16(); };
    const std::uint64_t tableStart = reader.position;
    offsets.reserve(count);
    for (int i = 0; i < count; ++i) {
        offsets.push_back(readOffset());
    }
    // A missing table offset reads as 0, and it is checked only when glyphs exist.
    const std::uint32_t codeTableOffset = hasCodeTableOffset ? readOffset() : 0;
    glyphs.Read(reader, count, [&](std::size_t i) { CheckOffset(reader, tableStart, offsets[i]); });
    // Without glyphs, the table offset some writers leave 0 points at nothing.
    if (count != 0) {
        CheckOffset(reader, tableStart, codeTableOffset);
    }
    codes.reserve(count);
    for (int i = 0; i < count; ++i) {
        codes.push_back(wideCodes ? reader.ReadUI16() : reader.ReadUI8());
    }
    // outputCodes starts as a copy of codes and is what Write emits.
    outputCodes = codes;
    if (!layout) {
        return BytesSince(reader, before);
    }
    ascent = static_cast<std::int16_t>(reader.ReadUI16());
    descent = static_cast<std::int16_t>(reader.ReadUI16());
    leading = static_cast<std::int16_t>(reader.ReadUI16());
    // Each glyph needs a 2-byte advance and at least 1 byte of bounds.
    if (!CountFits(reader, count, 3)) {
        return BytesSince(reader, before);
    }
    advances.reserve(count);
    for (int i = 0; i < count; ++i) {
        advances.push_back(static_cast<std::int16_t>(reader.ReadUI16()));
    }
    boundsTable.resize(count);
    for (CZR_SwfRect& rect : boundsTable) {
        rect.Read(reader);
        // Each rectangle is bit-packed, so the reader is realigned to a byte before the next one.
        reader.AlignByte();
    }
    const std::uint16_t pairs = reader.ReadUI16();
    // A pair holds two codes and a 2-byte adjustment, which is 6 bytes with wide codes and 4 with
    // narrow ones.
    if (!CountFits(reader, pairs, wideCodes ? 6 : 4)) {
        return BytesSince(reader, before);
    }
    kerning.reserve(pairs);
    for (int i = 0; i < pairs; ++i) {
        auto pair = std::make_unique<CZR_SwfKerningRecord>(wideCodes);
        pair->Read(reader);
        kerning.push_back(std::move(pair));
    }
    return BytesSince(reader, before);
}

// Narrow output keeps the low byte. Codes read as wide are returned unchanged. An 8-bit code goes
// through CZR_CFString, and its first UTF-16 unit is used; code 0 gives an empty string and
// therefore 0.
std::uint16_t CZR_SwfDefineFont2::OutputCode(std::uint16_t code, bool wide) const {
    if (!wide) {
        return code & 0xFF;
    }
    if (codesAreUnicode) {
        return code;
    }
    // An 8-bit code is a character of the framework's encoding of NUL-terminated strings.
    const char text[2] = {static_cast<char>(code & 0xFF), 0};
    const std::wstring units = CZR_CFString(text).ToWString();
    return units.empty() ? 0 : static_cast<std::uint16_t>(units[0]);
}

std::int64_t CZR_SwfDefineFont2::Write(CZR_SwfBitBuffer& buffer) {
    const std::uint8_t version = buffer.version;
    const std::size_t before = buffer.GetByteCount();
    const std::size_t count = glyphs.size();
    // The code table offset is written whenever there are glyphs, or when the font was read with
    // one.
    const bool withTableOffset = count > 0 || hasCodeTableOffset;
    const std::uint64_t entries = count + (withTableOffset ? 1 : 0);

    std::uint8_t written = flags;
    // From version 6 on, the ShiftJIS and ANSI bits are dropped and wide codes are forced.
    if (version > 5) {
        written &=
            static_cast<std::uint8_t>(~(kSwfFontShiftJis | kSwfFontAnsi | kSwfFontWideCodes));
        written |= kSwfFontWideCodes;
    }
    const bool wideCodes = (written & kSwfFontWideCodes) != 0;
    const bool layout = (written & kSwfFontHasLayout) != 0;
    // Everything but the glyphs is counted (a rectangle takes at most 17 bytes; the name may gain
    // the id's digits), and the glyphs are written once, in place, after a table of 16-bit
    // offsets that widens once their size is known.
    buffer.Reserve(static_cast<std::size_t>(
        buffer.GetSize() + 22 + fontName.size() + entries * 4 + 2 * outputCodes.size() +
        (layout ? 8 + 2 * advances.size() + 17 * boundsTable.size() + 6 * kerning.size() : 0)));
    const std::size_t at = OpenRecord(buffer);
    buffer.WriteUI16(GetCharacterId());
    // The flags byte is patched after the glyphs are written, once the offset width is known.
    const std::size_t flagsAt = buffer.GetByteCount();
    buffer.WriteUI8(written);
    buffer.WriteUI8(languageCode);
    WriteName(buffer, WithId(fontName, uniqueName, GetCharacterId()), terminatedName);
    buffer.WriteUI16(static_cast<std::uint16_t>(count));
    // Until the glyphs' size is known the table takes the width it was read with: a font written
    // back as read then never moves what follows it.
    const std::uint64_t readWidth = (flags & kSwfFontWideOffsets) != 0 ? 4 : 2;
    const auto placeholder = static_cast<std::size_t>(entries * readWidth);
    const std::size_t tableAt = buffer.AppendUnset(placeholder);
    const std::size_t glyphsAt = buffer.GetByteCount();
    offsets.clear();
    offsets.reserve(count + 1);
    // glyphs.Write fills offsets with each glyph's start relative to glyphsAt. The total size is
    // then appended, so offsets ends with the glyphs' end.
    glyphs.Write(buffer, offsets);
    const std::uint64_t total = buffer.GetByteCount() - glyphsAt;
    offsets.push_back(static_cast<std::uint32_t>(total));

    // The choice counts the table too, so no offset written in 16 bits can exceed them.
    const bool wideOffsets = entries * 2 + total > 0xFFFF;
    const std::uint64_t size = wideOffsets ? 4 : 2;
    written = wideOffsets ? (written | kSwfFontWideOffsets)
                          : (written & static_cast<std::uint8_t>(~kSwfFontWideOffsets));
    buffer.Splice(flagsAt, 1, std::span(&written, 1));
    std::vector<std::uint8_t> table;
    table.reserve(static_cast<std::size_t>(entries * size));
    auto putOffset = [&](std::uint64_t value) {
        for (std::uint64_t i = 0; i < size; ++i) {
            table.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        }
    };
    // Each start is moved past the table. With 2 glyphs, 3 entries and 2-byte offsets, the first
    // glyph's offset is 0 + 6 = 6.
    for (std::size_t i = 0; i < count; ++i) {
        offsets[i] = static_cast<std::uint32_t>(offsets[i] + entries * size);
        putOffset(offsets[i]);
    }
    if (withTableOffset) {
        // The code table begins right after the table and all the glyphs.
        putOffset(entries * size + total);
    }
    // When the chosen width differs from the width read, the splice changes the table's size and
    // moves everything written after it.
    buffer.Splice(tableAt, placeholder, table);

    for (std::uint16_t code : outputCodes) {
        if (wideCodes) {
            buffer.WriteUI16(OutputCode(code, true));
        } else {
            buffer.WriteUI8(static_cast<std::uint8_t>(code));
        }
    }
    if (layout) {
        buffer.WriteSI16(ascent);
        buffer.WriteSI16(descent);
        buffer.WriteSI16(leading);
        for (std::int16_t advance : advances) {
            buffer.WriteSI16(advance);
        }
        for (CZR_SwfRect& rect : boundsTable) {
            rect.Write(buffer);
            buffer.Align();
        }
        buffer.WriteUI16(static_cast<std::uint16_t>(kerning.size()));
        for (const auto& pair : kerning) {
            // Kerning codes are converted the same way as the code table, so pairs keep matching
            // the codes they refer to.
            CZR_SwfKerningRecord out(wideCodes);
            out.code1 = OutputCode(pair->code1, wideCodes);
            out.code2 = OutputCode(pair->code2, wideCodes);
            out.adjustment = pair->adjustment;
            out.Write(buffer);
        }
    }
    CloseRecord(buffer, at, false);
    return BytesSince(buffer, before);
}

void CZR_SwfDefineFont2::ShiftCharacterIds(int idOffset, int, int) {
    SetCharacterId(static_cast<std::uint16_t>(GetCharacterId() + idOffset));
}

// ---- DefineFontInfo

CZR_SwfDefineFontInfo::CZR_SwfDefineFontInfo(std::uint16_t id, const std::string& name,
                                             const std::string& codesText, std::uint8_t newFlags) {
    Set(id, name, codesText, newFlags);
}

// Set resets uniqueName. An empty codesText leaves the old codes in place.
void CZR_SwfDefineFontInfo::Set(std::uint16_t id, const std::string& name,
                                const std::string& codesText, std::uint8_t newFlags) {
    fontId = id;
    fontName = name;
    SetCodes(codesText);
    flags = newFlags;
    uniqueName = false;
}

void CZR_SwfDefineFontInfo::SetCodes(const std::string& codesText) {
    if (codesText.empty()) {
        return;
    }
    codes.assign(codesText.begin(), codesText.end());
    for (auto& code : codes) {
        // A char with its high bit set sign-extends when widened, so 0xE9 first becomes 0xFFE9;
        // the mask brings it back to 0xE9.
        code &= 0xFF;
    }
}

std::int64_t CZR_SwfDefineFontInfo::Read(CZR_SwfReader& reader) {
    const std::uint64_t before = reader.position;
    fontId = reader.ReadUI16();
    terminatedName = ReadName(reader, fontName);
    flags = reader.ReadUI8();
    if (HasLanguageCode()) {
        languageCode = reader.ReadUI8();
    }
    codes.clear();
    const std::uint64_t used = reader.position - before;
    // The codes take whatever the tag length leaves after the fields read so far. A tag length of
    // 0 leaves none.
    std::uint64_t rest = reader.currentTagLength > used ? reader.currentTagLength - used : 0;
    // A tag length that runs past the data is noted as damage and cut to the bytes that are left.
    if (rest > DataLeft(reader)) {
        reader.damageNoted = true;
        rest = DataLeft(reader);
    }
    const bool wide = (flags & kSwfFontInfoWideCodes) != 0;
    // With wide codes, an odd byte at the end stays unread; 11 bytes left give 5 codes.
    const std::uint64_t count = wide ? rest / 2 : rest;
    codes.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        codes.push_back(wide ? reader.ReadUI16() : reader.ReadUI8());
    }
    return BytesSince(reader, before);
}

std::int64_t CZR_SwfDefineFontInfo::Write(CZR_SwfBitBuffer& buffer) {
    CZR_SwfBitBuffer body(buffer.version);
    body.WriteUI16(fontId);
    WriteName(body, WithId(fontName, uniqueName, fontId), terminatedName);
    body.WriteUI8(flags);
    if (HasLanguageCode()) {
        body.WriteUI8(languageCode);
    }
    const bool wide = (flags & kSwfFontInfoWideCodes) != 0;
    for (std::uint16_t code : codes) {
        if (wide) {
            body.WriteUI16(code);
        } else {
            body.WriteUI8(static_cast<std::uint8_t>(code));
        }
    }
    // AppendTag writes the record header with the body's length, then the body.
    return AppendTag(*this, buffer, body);
}

void CZR_SwfDefineFontInfo::ShiftCharacterIds(int idOffset, int, int) {
    fontId = static_cast<std::uint16_t>(fontId + idOffset);
}

bool WriteTagWithId(const std::uint8_t* tag, std::size_t length, std::uint16_t id,
                    CZR_SwfBitBuffer& buffer) {
    if (tag == nullptr || length < 8) {
        return false;
    }
    // The first 6 bytes are the stored long record header. Bytes 6 and 7, which held the old id,
    // are replaced by the new id before the rest is copied.
    buffer.AppendBytes(std::vector<std::uint8_t>(tag, tag + 6));
    buffer.WriteUI16(id);
    buffer.AppendBytes(std::vector<std::uint8_t>(tag + 8, tag + length));
    return true;
}

} // namespace swftk
