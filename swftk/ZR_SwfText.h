#pragma once

#include "swftk/ZR_SwfObj.h"
#include "swftk/ZR_SwfRecords.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace swftk {

// One record of a static text.
class CZR_SwfTextRecord : public CZR_SwfObj {
public:
    virtual void SetRgbColors(bool rgb) { rgbColors = rgb; }
    virtual bool HasRgbColors() const { return rgbColors; }
    virtual void Clear() {}
    // Records are told apart by kind, not by the top bit of their first byte, which a glyph
    // record of 128 or more glyphs also sets.
    virtual bool IsStyleRecord() const = 0;

    bool rgbColors = false;
    std::uint8_t flags = 0;
};

struct CZR_SwfGlyphEntry {
    std::uint32_t glyphIndex = 0;
    std::int32_t advance = 0;
};

// Glyph entries; `flags` holds the number of glyphs to read.
class CZR_SwfTextGlyphRecord : public CZR_SwfTextRecord {
public:
    explicit CZR_SwfTextGlyphRecord(std::uint8_t count = 0, bool rgb = false);

    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    void Clear() override { entries.clear(); }
    bool IsStyleRecord() const override { return false; }
    void SetBits(std::uint8_t glyph, std::uint8_t advance);

    std::vector<CZR_SwfGlyphEntry> entries;
    std::uint8_t glyphBits = 0, advanceBits = 0;
};

// Style-change flag bits.
enum : std::uint8_t {
    kSwfTextStyleRecord = 0x80,
    kSwfTextHasFont = 0x08,
    kSwfTextHasColor = 0x04,
    kSwfTextHasYOffset = 0x02,
    kSwfTextHasXOffset = 0x01,
};

class CZR_SwfTextStyleChangeRecord : public CZR_SwfTextRecord {
public:
    explicit CZR_SwfTextStyleChangeRecord(std::uint8_t flags = kSwfTextStyleRecord);

    // The first byte is already consumed.
    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    void Clear() override { color.reset(); }
    bool IsStyleRecord() const override { return true; }

    void SetXOffset(std::int16_t value);
    void SetYOffset(std::int16_t value);
    void SetFontId(std::uint16_t id);
    void SetTextHeight(std::uint16_t height);
    void SetColor(std::unique_ptr<CZR_SwfColor> value);
    void SetHasFont(bool on) { SetFlag(kSwfTextHasFont, on); }
    void SetHasColor(bool on) { SetFlag(kSwfTextHasColor, on); }
    void SetHasYOffset(bool on) { SetFlag(kSwfTextHasYOffset, on); }
    void SetHasXOffset(bool on) { SetFlag(kSwfTextHasXOffset, on); }
    bool HasFont() const { return (flags & kSwfTextHasFont) != 0; }
    bool HasColor() const { return (flags & kSwfTextHasColor) != 0; }
    bool HasYOffset() const { return (flags & kSwfTextHasYOffset) != 0; }
    bool HasXOffset() const { return (flags & kSwfTextHasXOffset) != 0; }

    std::uint16_t fontId = 0;
    std::unique_ptr<CZR_SwfColor> color;
    std::int16_t xOffset = 0, yOffset = 0;
    std::uint16_t textHeight = 0;
    // Read with a glyph count of 0 after it, which is written back.
    bool emptyGlyphCount = false;

private:
    void SetFlag(std::uint8_t bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); }
};

// DefineText (11, RGB colours); DefineText2 (33, RGBA) differs in the code only.
class CZR_SwfDefineText : public CZR_SwfCharacterTag {
public:
    CZR_SwfDefineText() = default;
    CZR_SwfDefineText(std::uint16_t id, std::unique_ptr<CZR_SwfRect> bounds,
                      std::unique_ptr<CZR_SwfMatrix> matrix, std::uint8_t glyphBits,
                      std::uint8_t advanceBits);
    ~CZR_SwfDefineText() override { Clear(); }

    // The records end at a 0 byte or at the end of the body (the reader's currentTagLength).
    std::int64_t Read(CZR_SwfReader& reader) override;
    // Index and advance widths fit the entries, never below the widths read.
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    int GetTagCode() const override { return 11; }
    void ShiftCharacterIds(int idOffset, int depthOffset, int frameOffset) override;
    virtual void Clear();
    virtual void Set(std::uint16_t id, std::unique_ptr<CZR_SwfRect> newBounds,
                     std::unique_ptr<CZR_SwfMatrix> newMatrix, std::uint8_t newGlyphBits,
                     std::uint8_t newAdvanceBits);
    void SetGlyphBits(std::uint8_t bits) { glyphBits = bits; }
    void SetAdvanceBits(std::uint8_t bits) { advanceBits = bits; }

    std::unique_ptr<CZR_SwfRect> bounds;
    std::unique_ptr<CZR_SwfMatrix> matrix;
    std::uint8_t glyphBits = 0, advanceBits = 0;
    std::vector<std::unique_ptr<CZR_SwfTextRecord>> records;
    std::uint8_t minGlyphBits = 0, minAdvanceBits = 0;
    // The last record is a style record whose glyph count of 0 also ended the body.
    bool countEndsRecords = false;

private:
    void ComputeWidths();
};

class CZR_SwfDefineText2 : public CZR_SwfDefineText {
public:
    using CZR_SwfDefineText::CZR_SwfDefineText;
    int GetTagCode() const override { return 33; }
};

// DefineEditText flag bits (first byte high).
enum : std::uint16_t {
    kSwfEditHasText = 0x8000,
    kSwfEditWordWrap = 0x4000,
    kSwfEditMultiline = 0x2000,
    kSwfEditPassword = 0x1000,
    kSwfEditReadOnly = 0x0800,
    kSwfEditHasTextColor = 0x0400,
    kSwfEditHasMaxLength = 0x0200,
    kSwfEditHasFont = 0x0100,
    kSwfEditHasFontClass = 0x0080,
    kSwfEditAutoSize = 0x0040,
    kSwfEditHasLayout = 0x0020,
    kSwfEditNoSelect = 0x0010,
    kSwfEditBorder = 0x0008,
    kSwfEditHtml = 0x0002,
    kSwfEditUseOutlines = 0x0001,
};

// DefineEditText (37).
class CZR_SwfDefineEditText : public CZR_SwfCharacterTag {
public:
    CZR_SwfDefineEditText() { Reset(); }
    ~CZR_SwfDefineEditText() override { Clear(); }

    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    void Reset() override;
    int GetTagCode() const override { return 37; }
    void ShiftCharacterIds(int idOffset, int depthOffset, int frameOffset) override;
    virtual void Clear();
    virtual void Set(std::uint16_t id, std::unique_ptr<CZR_SwfColorAlpha> color,
                     const std::string& variable);

    void SetBorder(bool on) { SetFlag(kSwfEditBorder, on); }
    void SetUseOutlines(bool on) { SetFlag(kSwfEditUseOutlines, on); }
    void SetNoSelect(bool on) { SetFlag(kSwfEditNoSelect, on); }
    void SetReadOnly(bool on) { SetFlag(kSwfEditReadOnly, on); }

    std::unique_ptr<CZR_SwfRect> bounds;
    std::uint16_t flags = 0;
    std::uint16_t fontId = 0, fontHeight = 100;
    // The font's class name, present with kSwfEditHasFontClass.
    std::string fontClass;
    std::unique_ptr<CZR_SwfColorAlpha> textColor;
    std::uint16_t maxLength = 0;
    std::uint8_t align = 0;
    std::uint16_t leftMargin = 0, rightMargin = 0, indent = 0, leading = 0;
    std::string variableName, initialText;

private:
    void SetFlag(std::uint16_t bit, bool on) {
        flags = static_cast<std::uint16_t>(on ? (flags | bit) : (flags & ~bit));
    }
};

} // namespace swftk
