#include "swftk/ZR_SwfFont.h"

#include "swftk/ZR_SwfShapeSupport.h"

#include "foundation/ZR_CFString.h"

#include <string>

namespace swftk {

using namespace shape;

namespace {

// A name as its length byte and bytes, with the terminating NUL it was read with; longer
// names are cut to what the byte can count.
void WriteName(CZR_SwfBitBuffer& buffer, std::string name, bool terminated) {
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
    const std::uint8_t length = reader.ReadUI8();
    std::vector<std::uint8_t> bytes;
    reader.ReadBytes(bytes, length);
    const bool terminated = !bytes.empty() && bytes.back() == 0;
    name.assign(bytes.begin(), bytes.end() - (terminated ? 1 : 0));
    return terminated;
}

std::int64_t AppendTag(const CZR_SwfTag& tag, CZR_SwfBitBuffer& buffer, CZR_SwfBitBuffer& body) {
    const std::size_t before = buffer.GetByteCount();
    body.Align();
    tag.WriteRecordHeader(buffer, static_cast<std::uint32_t>(body.GetByteCount()), false);
    buffer.AppendBuffer(body);
    return BytesSince(buffer, before);
}

std::string WithId(const std::string& name, bool unique, std::uint16_t id) {
    return unique ? name + std::to_string(id) : name;
}

} // namespace

// ---- DefineFont

std::int64_t CZR_SwfDefineFont::Read(CZR_SwfReader& reader) {
    const std::uint64_t before = reader.position;
    Clear();
    SetCharacterId(reader.ReadUI16());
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
    glyphs.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        auto glyph = std::make_unique<CZR_SwfShape>();
        glyph->Read(reader);
        glyphs.push_back(std::move(glyph));
    }
    return BytesSince(reader, before);
}

std::int64_t CZR_SwfDefineFont::Write(CZR_SwfBitBuffer& buffer) {
    CZR_SwfBitBuffer body(buffer.version);
    body.WriteUI16(GetCharacterId());
    const auto table = static_cast<std::uint16_t>(2 * glyphs.size());
    body.WriteUI16(table);
    CZR_SwfBitBuffer shapes(buffer.version);
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        glyphs[i]->Write(shapes);
        shapes.Align();
        if (i + 1 < glyphs.size()) {
            body.WriteUI16(static_cast<std::uint16_t>(table + shapes.GetByteCount()));
        }
    }
    body.AppendBuffer(shapes);
    return AppendTag(*this, buffer, body);
}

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
    return index < boundsTable.size() ? boundsTable[index].get() : nullptr;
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
    offsets.reserve(count);
    for (int i = 0; i < count; ++i) {
        offsets.push_back(readOffset());
    }
    if (hasCodeTableOffset) {
        (void)readOffset();
    }
    glyphs.reserve(count);
    for (int i = 0; i < count; ++i) {
        auto glyph = std::make_unique<CZR_SwfShape>();
        glyph->Read(reader);
        glyphs.push_back(std::move(glyph));
    }
    codes.reserve(count);
    for (int i = 0; i < count; ++i) {
        codes.push_back(wideCodes ? reader.ReadUI16() : reader.ReadUI8());
    }
    outputCodes = codes;
    if (!layout) {
        return BytesSince(reader, before);
    }
    ascent = static_cast<std::int16_t>(reader.ReadUI16());
    descent = static_cast<std::int16_t>(reader.ReadUI16());
    leading = static_cast<std::int16_t>(reader.ReadUI16());
    if (!CountFits(reader, count, 3)) {
        return BytesSince(reader, before);
    }
    advances.reserve(count);
    for (int i = 0; i < count; ++i) {
        advances.push_back(static_cast<std::int16_t>(reader.ReadUI16()));
    }
    boundsTable.reserve(count);
    for (int i = 0; i < count; ++i) {
        auto rect = std::make_unique<CZR_SwfRect>();
        rect->Read(reader);
        reader.AlignByte();
        boundsTable.push_back(std::move(rect));
    }
    const std::uint16_t pairs = reader.ReadUI16();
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
    std::vector<CZR_SwfBitBuffer> shapes;
    shapes.reserve(glyphs.size());
    std::uint64_t total = 0;
    for (const auto& glyph : glyphs) {
        shapes.emplace_back(version);
        glyph->Write(shapes.back());
        shapes.back().Align();
        total += shapes.back().GetByteCount();
    }
    const std::size_t count = glyphs.size();
    const bool withTableOffset = count > 0 || hasCodeTableOffset;
    const std::uint64_t entries = count + (withTableOffset ? 1 : 0);
    // The choice counts the table too, so no offset written in 16 bits can exceed them.
    const bool wideOffsets = entries * 2 + total > 0xFFFF;
    const std::uint64_t size = wideOffsets ? 4 : 2;

    std::uint8_t written = flags;
    if (version > 5) {
        written &=
            static_cast<std::uint8_t>(~(kSwfFontShiftJis | kSwfFontAnsi | kSwfFontWideCodes));
        written |= kSwfFontWideCodes;
    }
    written = wideOffsets ? (written | kSwfFontWideOffsets)
                          : (written & static_cast<std::uint8_t>(~kSwfFontWideOffsets));
    const bool wideCodes = (written & kSwfFontWideCodes) != 0;

    CZR_SwfBitBuffer body(version);
    // Reserved once: everything but the bounds is counted exactly, and a rectangle takes at most
    // 17 bytes; the name may gain the id's digits.
    const bool layout = (written & kSwfFontHasLayout) != 0;
    body.Reserve(static_cast<std::size_t>(
        16 + fontName.size() + entries * size + total + 2 * outputCodes.size() +
        (layout ? 8 + 2 * advances.size() + 17 * boundsTable.size() + 6 * kerning.size() : 0)));
    body.WriteUI16(GetCharacterId());
    body.WriteUI8(written);
    body.WriteUI8(languageCode);
    WriteName(body, WithId(fontName, uniqueName, GetCharacterId()), terminatedName);
    body.WriteUI16(static_cast<std::uint16_t>(count));
    auto writeOffset = [&](std::uint64_t value) {
        if (wideOffsets) {
            body.WriteUI32(static_cast<std::uint32_t>(value));
        } else {
            body.WriteUI16(static_cast<std::uint16_t>(value));
        }
    };
    offsets.clear();
    std::uint64_t start = 0;
    for (const auto& shape : shapes) {
        const std::uint64_t value = start + entries * size;
        writeOffset(value);
        offsets.push_back(static_cast<std::uint32_t>(value));
        start += shape.GetByteCount();
    }
    offsets.push_back(static_cast<std::uint32_t>(total));
    if (withTableOffset) {
        writeOffset(entries * size + total);
    }
    for (auto& shape : shapes) {
        body.AppendBuffer(shape);
    }
    for (std::uint16_t code : outputCodes) {
        if (wideCodes) {
            body.WriteUI16(OutputCode(code, true));
        } else {
            body.WriteUI8(static_cast<std::uint8_t>(code));
        }
    }
    if (layout) {
        body.WriteSI16(ascent);
        body.WriteSI16(descent);
        body.WriteSI16(leading);
        for (std::int16_t advance : advances) {
            body.WriteSI16(advance);
        }
        for (const auto& rect : boundsTable) {
            rect->Write(body);
            body.Align();
        }
        body.WriteUI16(static_cast<std::uint16_t>(kerning.size()));
        for (const auto& pair : kerning) {
            CZR_SwfKerningRecord out(wideCodes);
            out.code1 = OutputCode(pair->code1, wideCodes);
            out.code2 = OutputCode(pair->code2, wideCodes);
            out.adjustment = pair->adjustment;
            out.Write(body);
        }
    }
    return AppendTag(*this, buffer, body);
}

void CZR_SwfDefineFont2::ShiftCharacterIds(int idOffset, int, int) {
    SetCharacterId(static_cast<std::uint16_t>(GetCharacterId() + idOffset));
}

// ---- DefineFontInfo

CZR_SwfDefineFontInfo::CZR_SwfDefineFontInfo(std::uint16_t id, const std::string& name,
                                             const std::string& codesText, std::uint8_t newFlags) {
    Set(id, name, codesText, newFlags);
}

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
    std::uint64_t rest = reader.currentTagLength > used ? reader.currentTagLength - used : 0;
    if (rest > DataLeft(reader)) {
        reader.damageNoted = true;
        rest = DataLeft(reader);
    }
    const bool wide = (flags & kSwfFontInfoWideCodes) != 0;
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
    buffer.AppendBytes(std::vector<std::uint8_t>(tag, tag + 6));
    buffer.WriteUI16(id);
    buffer.AppendBytes(std::vector<std::uint8_t>(tag + 8, tag + length));
    return true;
}

} // namespace swftk
