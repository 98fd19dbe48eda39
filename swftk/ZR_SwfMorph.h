#pragma once

#include "swftk/ZR_SwfObj.h"
#include "swftk/ZR_SwfRecords.h"
#include "swftk/ZR_SwfShape.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace swftk {

// MORPHGRADRECORD; colours are RGBA.
class CZR_SwfMorphGradientRecord : public CZR_SwfObj {
public:
    CZR_SwfMorphGradientRecord() = default;
    CZR_SwfMorphGradientRecord(const CZR_SwfMorphGradientRecord& other);
    CZR_SwfMorphGradientRecord& operator=(const CZR_SwfMorphGradientRecord& other);

    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;

    std::unique_ptr<CZR_SwfColorAlpha> startColor, endColor;
    std::uint8_t startRatio = 0, endRatio = 0;
};

// MORPHGRADIENT.
class CZR_SwfMorphGradient : public CZR_SwfObj {
public:
    CZR_SwfMorphGradient() = default;
    CZR_SwfMorphGradient(const CZR_SwfMorphGradient& other);
    CZR_SwfMorphGradient& operator=(const CZR_SwfMorphGradient& other);

    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;

    std::vector<std::unique_ptr<CZR_SwfMorphGradientRecord>> records;
};

// MORPHFILLSTYLE. Every bitmap fill (0x40 to 0x43) carries its bitmap id and both matrices.
class CZR_SwfMorphFillStyle : public CZR_SwfObj {
public:
    CZR_SwfMorphFillStyle() = default;
    CZR_SwfMorphFillStyle(const CZR_SwfMorphFillStyle& other);
    CZR_SwfMorphFillStyle& operator=(const CZR_SwfMorphFillStyle& other);

    std::int64_t Read(CZR_SwfReader& reader) override;
    // Missing parts are written as black, the default matrix or an empty gradient.
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    void Reset();

    std::uint8_t type = 0;
    std::unique_ptr<CZR_SwfColorAlpha> startColor, endColor;
    std::unique_ptr<CZR_SwfMorphGradient> gradient;
    std::unique_ptr<CZR_SwfMatrix> startMatrix, endMatrix;
    std::uint16_t bitmapId = 0;
};

// MORPHFILLSTYLEARRAY.
class CZR_SwfMorphFillStyleArray : public CZR_SwfObj {
public:
    CZR_SwfMorphFillStyleArray() = default;
    CZR_SwfMorphFillStyleArray(const CZR_SwfMorphFillStyleArray& other);
    CZR_SwfMorphFillStyleArray& operator=(const CZR_SwfMorphFillStyleArray& other);

    std::int64_t Read(CZR_SwfReader& reader) override;
    // Writes the number of entries, which every builder keeps in `count`.
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    void Add(std::unique_ptr<CZR_SwfMorphFillStyle> style);
    void ShiftCharacterIds(int idOffset, int depthOffset, int frameOffset);

    std::uint16_t count = 0;
    std::vector<std::unique_ptr<CZR_SwfMorphFillStyle>> styles;
};

// MORPHLINESTYLE.
class CZR_SwfMorphLineStyle : public CZR_SwfObj {
public:
    CZR_SwfMorphLineStyle() = default;
    CZR_SwfMorphLineStyle(const CZR_SwfMorphLineStyle& other);
    CZR_SwfMorphLineStyle& operator=(const CZR_SwfMorphLineStyle& other);

    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;

    std::uint16_t startWidth = 0, endWidth = 0;
    std::unique_ptr<CZR_SwfColorAlpha> startColor, endColor;
};

// MORPHLINESTYLEARRAY.
class CZR_SwfMorphLineStyleArray : public CZR_SwfObj {
public:
    CZR_SwfMorphLineStyleArray() = default;
    CZR_SwfMorphLineStyleArray(const CZR_SwfMorphLineStyleArray& other);
    CZR_SwfMorphLineStyleArray& operator=(const CZR_SwfMorphLineStyleArray& other);

    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;

    std::vector<std::unique_ptr<CZR_SwfMorphLineStyle>> styles;
};

// DefineMorphShape (46): a start and an end form of one shape.
class CZR_SwfDefineMorphShape : public CZR_SwfCharacterTag {
public:
    CZR_SwfDefineMorphShape() = default;
    ~CZR_SwfDefineMorphShape() override { Clear(); }

    // An end-edges offset beyond the data marks the reader damaged.
    std::int64_t Read(CZR_SwfReader& reader) override;
    // Writes the exact offset of the end edges; missing parts are written empty.
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    int GetTagCode() const override { return 46; }
    bool OutgrowsItsRecord() const override { return true; }
    bool FillsItsRecord() const override { return true; }
    bool MayWriteBackAsRead() const override;
    void ShiftCharacterIds(int idOffset, int depthOffset, int frameOffset) override;
    void Clear();

    void SetStartBounds(std::unique_ptr<CZR_SwfRect> rect) { startBounds = std::move(rect); }
    void SetEndBounds(std::unique_ptr<CZR_SwfRect> rect) { endBounds = std::move(rect); }
    void SetStartEdges(std::unique_ptr<CZR_SwfShape> edges) { startEdges = std::move(edges); }
    void SetEndEdges(std::unique_ptr<CZR_SwfShape> edges) { endEdges = std::move(edges); }
    // One form becomes a rectangle; the styles are kept only for the start form.
    void SetRectangle(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                      std::unique_ptr<CZR_SwfMorphFillStyle> fill,
                      std::unique_ptr<CZR_SwfMorphLineStyle> line, bool start);

    std::unique_ptr<CZR_SwfRect> startBounds, endBounds;
    std::uint32_t offset = 0;
    std::unique_ptr<CZR_SwfMorphFillStyleArray> fillStyles;
    std::unique_ptr<CZR_SwfMorphLineStyleArray> lineStyles;
    std::unique_ptr<CZR_SwfShape> startEdges, endEdges;
};

} // namespace swftk
