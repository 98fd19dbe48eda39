#pragma once

#include "swftk/ZR_SwfObj.h"
#include "swftk/ZR_SwfRecordList.h"
#include "swftk/ZR_SwfRecords.h"
#include "swftk/ZR_SwfStyles.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace swftk {

class CZR_SwfShape;

enum : int {
    kSwfShapeRecordStyleChange = 1,
    kSwfShapeRecordStraightEdge = 2,
    kSwfShapeRecordCurvedEdge = 3,
    kSwfShapeRecordEnd = 4,
};

// One record of a SHAPE.
class CZR_SwfShapeRecord : public CZR_SwfObj {
public:
    virtual int GetRecordType() const { return 0; }
    virtual void Assign(const CZR_SwfShapeRecord& other) { hasAlpha = other.hasAlpha; }
    // A deep copy held by `shape`.
    virtual std::unique_ptr<CZR_SwfShapeRecord> Clone(CZR_SwfShape* shape) const = 0;

    std::uint8_t hasAlpha = 0;
};

// Style-change flag bits.
enum : std::uint8_t {
    kSwfStyleMoveTo = 0x01,
    kSwfStyleFill0 = 0x02,
    kSwfStyleFill1 = 0x04,
    kSwfStyleLine = 0x08,
    kSwfStyleNewStyles = 0x10,
};

class CZR_SwfStyleChangeShapeRecord : public CZR_SwfShapeRecord {
public:
    explicit CZR_SwfStyleChangeShapeRecord(std::uint8_t flags = 0, CZR_SwfShape* shape = nullptr);

    // The six type and flag bits are already consumed.
    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    int GetRecordType() const override { return kSwfShapeRecordStyleChange; }
    std::unique_ptr<CZR_SwfShapeRecord> Clone(CZR_SwfShape* holder) const override;

    void SetFlags(std::uint8_t value) { flags = value; }
    void SetLineStyle(std::uint16_t index) { lineStyle = index; }
    void SetFillStyle(std::uint16_t index, bool second);
    // Stores the moves and the holding shape, forgets indexes and new styles; flags stay.
    void SetMoveTo(std::int32_t dx, std::int32_t dy, CZR_SwfShape* holder);
    // Sets exactly the flag bits whose data is present.
    void UpdateFlags();

    void SetHasMoveTo(bool on) { SetFlag(kSwfStyleMoveTo, on); }
    void SetHasFillStyle0(bool on) { SetFlag(kSwfStyleFill0, on); }
    void SetHasFillStyle1(bool on) { SetFlag(kSwfStyleFill1, on); }
    void SetHasLineStyle(bool on) { SetFlag(kSwfStyleLine, on); }
    void SetHasNewStyles(bool on) { SetFlag(kSwfStyleNewStyles, on); }
    bool HasMoveTo() const { return (flags & kSwfStyleMoveTo) != 0; }
    bool HasFillStyle0() const { return (flags & kSwfStyleFill0) != 0; }
    bool HasFillStyle1() const { return (flags & kSwfStyleFill1) != 0; }
    bool HasLineStyle() const { return (flags & kSwfStyleLine) != 0; }
    bool HasNewStyles() const { return (flags & kSwfStyleNewStyles) != 0; }

    std::int32_t moveDeltaX = 0, moveDeltaY = 0;
    std::uint16_t fillStyle0 = 0, fillStyle1 = 0, lineStyle = 0;
    std::uint8_t fillBits = 0, lineBits = 0;
    CZR_SwfShape* shape; // not owned
    std::unique_ptr<CZR_SwfFillStyleArray> newFillStyles;
    std::unique_ptr<CZR_SwfLineStyleArray> newLineStyles;
    std::uint8_t flags;

private:
    void SetFlag(std::uint8_t bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); }
    void TakeWidths();
};

enum : std::uint8_t { kSwfLineGeneral = 0, kSwfLineHorizontal = 1, kSwfLineVertical = 2 };

class CZR_SwfStraightEdgeShapeRecord : public CZR_SwfShapeRecord {
public:
    CZR_SwfStraightEdgeShapeRecord(std::int32_t deltaX = 0, std::int32_t deltaY = 0,
                                   std::uint8_t lineKind = kSwfLineGeneral)
        : lineKind(lineKind), deltaX(deltaX), deltaY(deltaY) {}

    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    int GetRecordType() const override { return kSwfShapeRecordStraightEdge; }
    std::unique_ptr<CZR_SwfShapeRecord> Clone(CZR_SwfShape* holder) const override;
    void Reset(std::uint8_t bits);

    std::uint8_t lineKind;
    std::int32_t deltaX, deltaY;
    std::uint8_t numBits = 0;
};

class CZR_SwfCurvedEdgeShapeRecord : public CZR_SwfShapeRecord {
public:
    CZR_SwfCurvedEdgeShapeRecord(std::int32_t controlDeltaX = 0, std::int32_t controlDeltaY = 0,
                                 std::int32_t anchorDeltaX = 0, std::int32_t anchorDeltaY = 0)
        : controlDeltaX(controlDeltaX), controlDeltaY(controlDeltaY), anchorDeltaX(anchorDeltaX),
          anchorDeltaY(anchorDeltaY) {}

    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    int GetRecordType() const override { return kSwfShapeRecordCurvedEdge; }
    std::unique_ptr<CZR_SwfShapeRecord> Clone(CZR_SwfShape* holder) const override;
    void SetControl(std::int32_t dx, std::int32_t dy);
    void SetAnchor(std::int32_t dx, std::int32_t dy);
    void Reset(std::uint8_t bits);

    std::int32_t controlDeltaX, controlDeltaY, anchorDeltaX, anchorDeltaY;
    std::uint8_t numBits = 0;
};

class CZR_SwfEndOfShapeRecord : public CZR_SwfShapeRecord {
public:
    std::int64_t Read(CZR_SwfReader&) override { return 0; }
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    int GetRecordType() const override { return kSwfShapeRecordEnd; }
    std::unique_ptr<CZR_SwfShapeRecord> Clone(CZR_SwfShape* holder) const override;
};

// SHAPE: style index widths and records; the records always end with an end record.
//
// Records read from a movie that write back as they were read are kept as their bytes until
// they are asked for (see CZR_SwfRecordList); the shape writes those bytes while its widths and
// forms are the ones they were read with.
class CZR_SwfShape : public CZR_SwfObj {
public:
    CZR_SwfShape() = default;
    CZR_SwfShape(const CZR_SwfShape& other) : CZR_SwfObj(other) { CopyFrom(other); }
    CZR_SwfShape& operator=(const CZR_SwfShape& other);

    std::int64_t Read(CZR_SwfReader& reader) override;
    // Ends with an end record even when the records lack one.
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    virtual void SetStyleBits(std::uint8_t fill, std::uint8_t line);
    virtual void Clear();
    virtual void CopyFrom(const CZR_SwfShape& other);

    void AddCurve(std::int32_t controlDeltaX, std::int32_t controlDeltaY, std::int32_t anchorDeltaX,
                  std::int32_t anchorDeltaY);
    void AddLine(std::int32_t deltaX, std::int32_t deltaY);
    void AddVerticalLine(std::int32_t deltaY);
    void AddHorizontalLine(std::int32_t deltaX);
    void ShiftCharacterIds(int idOffset, int depthOffset, int frameOffset);

    CZR_SwfRecordList<CZR_SwfShapeRecord> records{
        [this](std::vector<std::uint8_t>& bytes, CZR_SwfRecordList<CZR_SwfShapeRecord>::List&) {
            MakeRecords(bytes);
        }};
    std::uint8_t numLineBits = 0, numFillBits = 0;
    bool hasAlpha = false;
    std::uint8_t lineBits = 0, fillBits = 0;
    // Style counts of new styles may use the 0xFF escape (clear inside the first shape tag).
    bool extendedCounts = true;

    // True while the records are kept as bytes and the shape would write them as they are.
    bool WritesKeptBytes() const;
    // True while the records are kept as bytes and the shape's widths and forms are those they
    // were read with: the shape writes them from the bytes, as they are or record by record.
    bool KeptInItsForm() const;

protected:
    std::int64_t ReadRecords(CZR_SwfReader& reader);
    void WriteRecords(CZR_SwfBitBuffer& buffer);
    // Called as the records start to be read, and with each style change read: a shape holding
    // its styles notes damage when an index names a style it does not have (those of the change
    // when it brings new ones). A shape that does not hold its styles (a glyph, a morph shape's
    // edges) cannot tell.
    virtual void StartStyles() {}
    virtual void CheckStyleIndexes(const CZR_SwfStyleChangeShapeRecord& /*change*/,
                                   CZR_SwfReader& /*reader*/) {}

    friend class CZR_SwfStyleChangeShapeRecord;

private:
    // The widths and forms the records were read with, and their exact length in bits.
    struct Form {
        std::uint8_t fillBits = 0;
        std::uint8_t lineBits = 0;
        bool hasAlpha = false;
        bool extendedCounts = true;
        // The records write otherwise than they were read (wider fields than needed, say).
        bool rewritten = false;
        std::uint64_t bits = 0;
    };
    enum class Streamed { kAsRead, kOtherwise, kDamaged };

    // The next record, or null at the end record.
    std::unique_ptr<CZR_SwfShapeRecord> ReadRecord(CZR_SwfReader& reader);
    void ParseRecords(CZR_SwfReader& reader);
    // Reads the records without keeping them: whether they write back the bits they were read
    // from (which then number `bits` from `first`), write otherwise, or note damage. Unless
    // damaged, the reader is then after them.
    Streamed StreamRecords(CZR_SwfReader& reader, std::uint64_t first, std::uint64_t& bits);
    void WriteInWidths(CZR_SwfShapeRecord& record, CZR_SwfBitBuffer& buffer,
                       std::uint8_t& writeFill, std::uint8_t& writeLine);
    void RewriteKept(CZR_SwfBitBuffer& buffer);
    void MakeRecords(std::vector<std::uint8_t>& bytes);
    // Keeps the records' bytes, from `first` to the reader's position, instead of records.
    void Keep(const CZR_SwfReader& reader, std::uint64_t first);
    Form CurrentForm() const;

    Form kept;
};

// SHAPEWITHSTYLE.
class CZR_SwfShapeWithStyle : public CZR_SwfShape {
public:
    explicit CZR_SwfShapeWithStyle(bool hasAlpha = false) { this->hasAlpha = hasAlpha; }
    CZR_SwfShapeWithStyle(const CZR_SwfShapeWithStyle& other);
    CZR_SwfShapeWithStyle& operator=(const CZR_SwfShapeWithStyle& other);

    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    void Clear() override;
    void ShiftCharacterIds(int idOffset, int depthOffset, int frameOffset);

    std::unique_ptr<CZR_SwfFillStyleArray> fillStyles;
    std::unique_ptr<CZR_SwfLineStyleArray> lineStyles;

protected:
    void StartStyles() override;
    void CheckStyleIndexes(const CZR_SwfStyleChangeShapeRecord& change,
                           CZR_SwfReader& reader) override;

private:
    // While the records are read: how many fill and line styles their indexes may name, those of
    // the arrays read last (a style change's new styles replace the shape's).
    std::uint16_t fillsInEffect = 0, linesInEffect = 0;
};

// DefineShape (2); DefineShape2 (22) and DefineShape3 (32, RGBA colours) differ in the code only.
class CZR_SwfDefineShape : public CZR_SwfCharacterTag {
public:
    CZR_SwfDefineShape() = default;
    ~CZR_SwfDefineShape() override { Clear(); }

    std::int64_t Read(CZR_SwfReader& reader) override;
    // A missing rectangle or shape is written empty.
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    int GetTagCode() const override { return 2; }
    bool OutgrowsItsRecord() const override { return true; }
    bool FillsItsRecord() const override { return true; }
    bool MayWriteBackAsRead() const override;
    void ShiftCharacterIds(int idOffset, int depthOffset, int frameOffset) override;
    virtual void Clear();
    virtual void CopyFrom(const CZR_SwfDefineShape& other);

    // Builders: replace bounds and shape, keep the id, take the styles over (either may be null).
    void CreateCircle(std::int32_t x, std::int32_t y, std::int32_t radius,
                      std::unique_ptr<CZR_SwfFillStyle> fill,
                      std::unique_ptr<CZR_SwfLineStyle> line);
    void CreateRectangle(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                         std::unique_ptr<CZR_SwfFillStyle> fill,
                         std::unique_ptr<CZR_SwfLineStyle> line);
    void CreateLine(std::int32_t x, std::int32_t y, std::int32_t deltaX, std::int32_t deltaY,
                    std::unique_ptr<CZR_SwfFillStyle> fill, std::unique_ptr<CZR_SwfLineStyle> line);

    std::unique_ptr<CZR_SwfShapeWithStyle> shape;
    std::unique_ptr<CZR_SwfRect> bounds;

private:
    // The body's size as read (0 for a built shape): what its write reserves.
    std::size_t readBodySize = 0;
    // A new shape with the given styles and a style change with `flags` at (x, y).
    CZR_SwfStyleChangeShapeRecord& StartShape(std::int32_t x, std::int32_t y, std::uint8_t flags,
                                              std::unique_ptr<CZR_SwfFillStyle> fill,
                                              std::unique_ptr<CZR_SwfLineStyle> line);
};

// Whether a shape read from a movie, if any, writes its records back as they were read.
bool RecordsWriteBackAsRead(const CZR_SwfShape* shape);

class CZR_SwfDefineShape2 : public CZR_SwfDefineShape {
public:
    int GetTagCode() const override { return 22; }
};

class CZR_SwfDefineShape3 : public CZR_SwfDefineShape2 {
public:
    int GetTagCode() const override { return 32; }
};

} // namespace swftk
