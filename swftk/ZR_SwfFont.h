#pragma once

#include "swftk/ZR_SwfGlyphList.h"
#include "swftk/ZR_SwfObj.h"
#include "swftk/ZR_SwfRecords.h"
#include "swftk/ZR_SwfShape.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace swftk {

// DefineFont (10): an offset table and the glyph shapes.
class CZR_SwfDefineFont : public CZR_SwfCharacterTag {
public:
    CZR_SwfDefineFont() = default;
    ~CZR_SwfDefineFont() override { Clear(); }

    std::int64_t Read(CZR_SwfReader& reader) override;
    // The offset table is rebuilt from the glyphs as written.
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    int GetTagCode() const override { return 10; }
    bool OutgrowsItsRecord() const override { return true; }
    bool FillsItsRecord() const override { return true; }
    bool MayWriteBackAsRead() const override;
    void ShiftCharacterIds(int idOffset, int depthOffset, int frameOffset) override;
    virtual void Clear();
    // The font takes the glyphs over; rebase adds the table's own length to every offset.
    virtual void Set(const std::vector<std::uint32_t>& newOffsets,
                     std::vector<std::unique_ptr<CZR_SwfShape>> newGlyphs, std::uint16_t id,
                     bool rebase);
    virtual void SetFontId(std::uint16_t id) { SetCharacterId(id); }
    void SetOffsets(const std::vector<std::uint32_t>& newOffsets, bool rebase);

    std::vector<std::uint32_t> offsets;
    CZR_SwfGlyphList glyphs;
};

// A kerning pair; codes are 16 bits when wideCodes, else 8.
struct CZR_SwfKerningRecord {
    explicit CZR_SwfKerningRecord(bool wideCodes = false) : wideCodes(wideCodes) {}
    std::int64_t Read(CZR_SwfReader& reader);
    std::int64_t Write(CZR_SwfBitBuffer& buffer) const;

    std::uint16_t code1 = 0, code2 = 0;
    std::int16_t adjustment = 0;
    bool wideCodes;
};

// DefineFont2 flag bits.
enum : std::uint8_t {
    kSwfFontHasLayout = 0x80,
    kSwfFontShiftJis = 0x40,
    kSwfFontSmallText = 0x20,
    kSwfFontAnsi = 0x10,
    kSwfFontWideOffsets = 0x08,
    kSwfFontWideCodes = 0x04,
    kSwfFontItalic = 0x02,
    kSwfFontBold = 0x01,
};

// DefineFont2 (48).
class CZR_SwfDefineFont2 : public CZR_SwfCharacterTag {
public:
    CZR_SwfDefineFont2() { Reset(); }
    CZR_SwfDefineFont2(const std::string& name, std::uint16_t id, std::uint8_t flags);
    ~CZR_SwfDefineFont2() override { Clear(); }

    std::int64_t Read(CZR_SwfReader& reader) override;
    // Offsets and the offset width are chosen from the glyphs as written; version 6 and later
    // get wide codes instead of the encoding flags.
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    void Reset() override;
    int GetTagCode() const override { return 48; }
    bool OutgrowsItsRecord() const override { return true; }
    bool FillsItsRecord() const override { return true; }
    bool MayWriteBackAsRead() const override;
    void ShiftCharacterIds(int idOffset, int depthOffset, int frameOffset) override;
    virtual void Clear();
    const CZR_SwfRect* GetGlyphBounds(std::size_t index) const;

    std::uint8_t flags = kSwfFontAnsi;
    std::uint8_t languageCode = 0;
    std::string fontName;
    std::vector<std::uint32_t> offsets;
    std::vector<std::uint16_t> codes;
    CZR_SwfGlyphList glyphs;
    std::vector<CZR_SwfRect> boundsTable;
    std::vector<std::unique_ptr<CZR_SwfKerningRecord>> kerning;
    std::vector<std::int16_t> advances;
    std::vector<std::uint16_t> outputCodes;
    std::int16_t ascent = 0, descent = 0, leading = 0;
    bool uniqueName = false;
    // The name was read with a terminating NUL, which is written back after it.
    bool terminatedName = false;
    // The codes were read as 16-bit characters; they are written as they are, not converted.
    bool codesAreUnicode = false;
    // Whether the code table offset is there; a font without glyphs may leave it out.
    bool hasCodeTableOffset = true;

private:
    std::uint16_t OutputCode(std::uint16_t code, bool wide) const;
};

// DefineFontInfo flag bits.
enum : std::uint8_t { kSwfFontInfoWideCodes = 0x01 };

// DefineFontInfo (13); DefineFontInfo2 (62) adds a language code.
class CZR_SwfDefineFontInfo : public CZR_SwfTag {
public:
    explicit CZR_SwfDefineFontInfo(std::uint16_t fontId = 1,
                                   const std::string& name = "Times New Roman",
                                   const std::string& codesText = "", std::uint8_t flags = 0);

    // The codes fill the rest of the body (the reader's currentTagLength).
    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    int GetTagCode() const override { return 13; }
    void ShiftCharacterIds(int idOffset, int depthOffset, int frameOffset) override;
    virtual void ClearName() { fontName.clear(); }
    virtual void Set(std::uint16_t id, const std::string& name, const std::string& codesText,
                     std::uint8_t newFlags);
    // Each byte becomes one code; an empty text keeps the codes.
    void SetCodes(const std::string& codesText);

    std::uint16_t fontId = 1;
    std::string fontName;
    std::uint8_t flags = 0;
    std::vector<std::uint16_t> codes;
    bool uniqueName = false;
    // The name was read with a terminating NUL, which is written back after it.
    bool terminatedName = false;
    std::uint8_t languageCode = 0; // read and written by DefineFontInfo2 only

protected:
    virtual bool HasLanguageCode() const { return false; }
};

class CZR_SwfDefineFontInfo2 : public CZR_SwfDefineFontInfo {
public:
    using CZR_SwfDefineFontInfo::CZR_SwfDefineFontInfo;
    int GetTagCode() const override { return 62; }

protected:
    bool HasLanguageCode() const override { return true; }
};

// Appends a stored tag with a long record header, its character id replaced; false when the
// bytes are too short to hold the header and an id.
[[nodiscard]] bool WriteTagWithId(const std::uint8_t* tag, std::size_t length, std::uint16_t id,
                                  CZR_SwfBitBuffer& buffer);

} // namespace swftk
