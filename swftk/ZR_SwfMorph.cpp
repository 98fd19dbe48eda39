/*
 * Reads and writes the morph shape tag, code 46, and its parts: gradient records, gradients, fill
 * and line styles and their arrays, each part carrying a start and an end value. Parts are owned
 * through unique_ptr, and every copy constructor and assignment deep-copies them. Reads first
 * check a declared count against the bytes left and skip the entries when they cannot fit; writes
 * substitute an empty or default part for any that is missing. The tag reads its start edges, then
 * seeks to where its stored offset places the end edges; Write reserves that offset, writes the
 * styles and start edges, then splices the measured offset back in.
 */
#include "swftk/ZR_SwfMorph.h"

#include "swftk/ZR_SwfShapeSupport.h"

namespace swftk {

using namespace shape;

namespace {

// Replaces `into` with a fresh copy of each entry; every entry is dereferenced, so `from` must
// hold no null pointers.
template <typename T>
void CopyEntries(std::vector<std::unique_ptr<T>>& into,
                 const std::vector<std::unique_ptr<T>>& from) {
    into.clear();
    into.reserve(from.size());
    for (const auto& entry : from) {
        into.push_back(std::make_unique<T>(*entry));
    }
}

std::unique_ptr<CZR_SwfColorAlpha> ReadColor(CZR_SwfReader& reader) {
    auto color = std::make_unique<CZR_SwfColorAlpha>(0, 0, 0, 255);
    color->Read(reader);
    return color;
}

// The matrix is bit-packed, so the reader is aligned afterwards; the next field starts on a byte.
std::unique_ptr<CZR_SwfMatrix> ReadMatrix(CZR_SwfReader& reader) {
    auto matrix = std::make_unique<CZR_SwfMatrix>();
    matrix->Read(reader);
    reader.AlignByte();
    return matrix;
}

// A missing matrix is written as a default-constructed one. The alignment mirrors ReadMatrix so
// that what follows starts on a byte.
void WriteMatrix(CZR_SwfBitBuffer& buffer, const std::unique_ptr<CZR_SwfMatrix>& matrix) {
    CZR_SwfMatrix none;
    (matrix ? *matrix : none).Write(buffer);
    buffer.Align();
}

bool IsGradientFill(std::uint8_t type) {
    return type == kSwfFillLinearGradient || type == kSwfFillRadialGradient;
}

// The fixed size of each entry as Read consumes it: a gradient record is ratio 1 + colour 4 +
// ratio 1 + colour 4 = 10 bytes, and a line style is two 2-byte widths plus two 4-byte colours =
// 12. Each is passed to CountFits as the per-entry size.
constexpr std::uint64_t kGradientRecordBytes = 10;
constexpr std::uint64_t kLineStyleBytes = 12;

} // namespace

// ---- gradient record

CZR_SwfMorphGradientRecord::CZR_SwfMorphGradientRecord(const CZR_SwfMorphGradientRecord& other)
    : CZR_SwfObj(other), startColor(CopyOf(other.startColor)), endColor(CopyOf(other.endColor)),
      startRatio(other.startRatio), endRatio(other.endRatio) {}

CZR_SwfMorphGradientRecord&
CZR_SwfMorphGradientRecord::operator=(const CZR_SwfMorphGradientRecord& other) {
    if (this != &other) {
        startColor = CopyOf(other.startColor);
        endColor = CopyOf(other.endColor);
        startRatio = other.startRatio;
        endRatio = other.endRatio;
    }
    return *this;
}

// The order is start ratio, start colour, end ratio, end colour, and Write emits the same order.
std::int64_t CZR_SwfMorphGradientRecord::Read(CZR_SwfReader& reader) {
    const std::uint64_t before = reader.position;
    startRatio = reader.ReadUI8();
    startColor = ReadColor(reader);
    endRatio = reader.ReadUI8();
    endColor = ReadColor(reader);
    return BytesSince(reader, before);
}

std::int64_t CZR_SwfMorphGradientRecord::Write(CZR_SwfBitBuffer& buffer) {
    const std::size_t before = buffer.GetByteCount();
    buffer.WriteUI8(startRatio);
    WriteColor(buffer, startColor.get(), true);
    buffer.WriteUI8(endRatio);
    WriteColor(buffer, endColor.get(), true);
    return BytesSince(buffer, before);
}

// ---- gradient

CZR_SwfMorphGradient::CZR_SwfMorphGradient(const CZR_SwfMorphGradient& other) : CZR_SwfObj(other) {
    CopyEntries(records, other.records);
}

CZR_SwfMorphGradient& CZR_SwfMorphGradient::operator=(const CZR_SwfMorphGradient& other) {
    if (this != &other) {
        CopyEntries(records, other.records);
    }
    return *this;
}

std::int64_t CZR_SwfMorphGradient::Read(CZR_SwfReader& reader) {
    const std::uint64_t before = reader.position;
    records.clear();
    const std::uint8_t count = reader.ReadUI8();
    // When the count cannot fit, only the count byte is consumed and records stays empty; e.g. a
    // count of 200 needs 2000 more bytes.
    if (!CountFits(reader, count, kGradientRecordBytes)) {
        return BytesSince(reader, before);
    }
    for (int i = 0; i < count; ++i) {
        auto record = std::make_unique<CZR_SwfMorphGradientRecord>();
        record->Read(reader);
        records.push_back(std::move(record));
    }
    return BytesSince(reader, before);
}

std::int64_t CZR_SwfMorphGradient::Write(CZR_SwfBitBuffer& buffer) {
    const std::size_t before = buffer.GetByteCount();
    // The count is one byte, so 260 records write a count of 4 and only the first 4 records.
    const auto count = static_cast<std::uint8_t>(records.size());
    buffer.WriteUI8(count);
    for (std::size_t i = 0; i < count; ++i) {
        records[i]->Write(buffer);
    }
    return BytesSince(buffer, before);
}

// ---- fill style

CZR_SwfMorphFillStyle::CZR_SwfMorphFillStyle(const CZR_SwfMorphFillStyle& other)
    : CZR_SwfObj(other), type(other.type), startColor(CopyOf(other.startColor)),
      endColor(CopyOf(other.endColor)), gradient(CopyOf(other.gradient)),
      startMatrix(CopyOf(other.startMatrix)), endMatrix(CopyOf(other.endMatrix)),
      bitmapId(other.bitmapId) {}

CZR_SwfMorphFillStyle& CZR_SwfMorphFillStyle::operator=(const CZR_SwfMorphFillStyle& other) {
    if (this != &other) {
        type = other.type;
        startColor = CopyOf(other.startColor);
        endColor = CopyOf(other.endColor);
        gradient = CopyOf(other.gradient);
        startMatrix = CopyOf(other.startMatrix);
        endMatrix = CopyOf(other.endMatrix);
        bitmapId = other.bitmapId;
    }
    return *this;
}

// Clears every part so that a re-read style keeps nothing from the fields of its previous type.
void CZR_SwfMorphFillStyle::Reset() {
    type = 0;
    startColor.reset();
    endColor.reset();
    gradient.reset();
    startMatrix.reset();
    endMatrix.reset();
    bitmapId = 0;
}

// Reset comes first, so only the members of the type just read are set. Gradients read both
// matrices before the gradient, while bitmaps read the id before the matrices; Write follows the
// same orders.
std::int64_t CZR_SwfMorphFillStyle::Read(CZR_SwfReader& reader) {
    const std::uint64_t before = reader.position;
    Reset();
    type = reader.ReadUI8();
    if (type == kSwfFillSolid) {
        startColor = ReadColor(reader);
        endColor = ReadColor(reader);
    } else if (IsGradientFill(type)) {
        startMatrix = ReadMatrix(reader);
        endMatrix = ReadMatrix(reader);
        gradient = std::make_unique<CZR_SwfMorphGradient>();
        gradient->Read(reader);
    } else if (IsBitmapFill(type)) {
        bitmapId = reader.ReadUI16();
        startMatrix = ReadMatrix(reader);
        endMatrix = ReadMatrix(reader);
    } else {
        // Nothing follows an unknown type's byte, so the rest of the style data is not consumed.
        NoteUnknownFill(reader);
    }
    return BytesSince(reader, before);
}

// An unknown type writes only its type byte.
std::int64_t CZR_SwfMorphFillStyle::Write(CZR_SwfBitBuffer& buffer) {
    const std::size_t before = buffer.GetByteCount();
    buffer.WriteUI8(type);
    if (type == kSwfFillSolid) {
        WriteColor(buffer, startColor.get(), true);
        WriteColor(buffer, endColor.get(), true);
    } else if (IsGradientFill(type)) {
        WriteMatrix(buffer, startMatrix);
        WriteMatrix(buffer, endMatrix);
        CZR_SwfMorphGradient none;
        (gradient ? *gradient : none).Write(buffer);
    } else if (IsBitmapFill(type)) {
        buffer.WriteUI16(bitmapId);
        WriteMatrix(buffer, startMatrix);
        WriteMatrix(buffer, endMatrix);
    }
    return BytesSince(buffer, before);
}

// ---- fill style array

CZR_SwfMorphFillStyleArray::CZR_SwfMorphFillStyleArray(const CZR_SwfMorphFillStyleArray& other)
    : CZR_SwfObj(other), count(other.count) {
    CopyEntries(styles, other.styles);
}

CZR_SwfMorphFillStyleArray&
CZR_SwfMorphFillStyleArray::operator=(const CZR_SwfMorphFillStyleArray& other) {
    if (this != &other) {
        count = other.count;
        CopyEntries(styles, other.styles);
    }
    return *this;
}

std::int64_t CZR_SwfMorphFillStyleArray::Read(CZR_SwfReader& reader) {
    const std::uint64_t before = reader.position;
    // Both are cleared before reading; Add then keeps count equal to the number of styles.
    styles.clear();
    count = 0;
    const std::uint16_t wanted = ReadStyleCount(reader, true);
    // One byte per style is the least any style takes (its type), so the check uses 1.
    if (!CountFits(reader, wanted, 1)) {
        return BytesSince(reader, before);
    }
    for (int i = 0; i < wanted; ++i) {
        auto style = std::make_unique<CZR_SwfMorphFillStyle>();
        style->Read(reader);
        Add(std::move(style));
    }
    return BytesSince(reader, before);
}

std::int64_t CZR_SwfMorphFillStyleArray::Write(CZR_SwfBitBuffer& buffer) {
    const std::size_t before = buffer.GetByteCount();
    // The size comes from styles itself, not from count.
    WriteStyleCount(buffer, styles.size(), true);
    for (const auto& style : styles) {
        style->Write(buffer);
    }
    return BytesSince(buffer, before);
}

void CZR_SwfMorphFillStyleArray::Add(std::unique_ptr<CZR_SwfMorphFillStyle> style) {
    styles.push_back(std::move(style));
    // Keeps count in step with styles after each append.
    count = static_cast<std::uint16_t>(styles.size());
}

// Only bitmap fills refer to another character, so only their ids move; the depth and frame
// offsets have nothing to change here.
void CZR_SwfMorphFillStyleArray::ShiftCharacterIds(int idOffset, int, int) {
    for (const auto& style : styles) {
        if (IsBitmapFill(style->type)) {
            style->bitmapId = ShiftBitmapId(style->bitmapId, idOffset);
        }
    }
}

// ---- line styles

CZR_SwfMorphLineStyle::CZR_SwfMorphLineStyle(const CZR_SwfMorphLineStyle& other)
    : CZR_SwfObj(other), startWidth(other.startWidth), endWidth(other.endWidth),
      startColor(CopyOf(other.startColor)), endColor(CopyOf(other.endColor)) {}

CZR_SwfMorphLineStyle& CZR_SwfMorphLineStyle::operator=(const CZR_SwfMorphLineStyle& other) {
    if (this != &other) {
        startWidth = other.startWidth;
        endWidth = other.endWidth;
        startColor = CopyOf(other.startColor);
        endColor = CopyOf(other.endColor);
    }
    return *this;
}

std::int64_t CZR_SwfMorphLineStyle::Read(CZR_SwfReader& reader) {
    const std::uint64_t before = reader.position;
    startWidth = reader.ReadUI16();
    endWidth = reader.ReadUI16();
    startColor = ReadColor(reader);
    endColor = ReadColor(reader);
    return BytesSince(reader, before);
}

std::int64_t CZR_SwfMorphLineStyle::Write(CZR_SwfBitBuffer& buffer) {
    const std::size_t before = buffer.GetByteCount();
    buffer.WriteUI16(startWidth);
    buffer.WriteUI16(endWidth);
    WriteColor(buffer, startColor.get(), true);
    WriteColor(buffer, endColor.get(), true);
    return BytesSince(buffer, before);
}

CZR_SwfMorphLineStyleArray::CZR_SwfMorphLineStyleArray(const CZR_SwfMorphLineStyleArray& other)
    : CZR_SwfObj(other) {
    CopyEntries(styles, other.styles);
}

CZR_SwfMorphLineStyleArray&
CZR_SwfMorphLineStyleArray::operator=(const CZR_SwfMorphLineStyleArray& other) {
    if (this != &other) {
        CopyEntries(styles, other.styles);
    }
    return *this;
}

std::int64_t CZR_SwfMorphLineStyleArray::Read(CZR_SwfReader& reader) {
    const std::uint64_t before = reader.position;
    styles.clear();
    const std::uint16_t wanted = ReadStyleCount(reader, true);
    if (!CountFits(reader, wanted, kLineStyleBytes)) {
        return BytesSince(reader, before);
    }
    for (int i = 0; i < wanted; ++i) {
        auto style = std::make_unique<CZR_SwfMorphLineStyle>();
        style->Read(reader);
        styles.push_back(std::move(style));
    }
    return BytesSince(reader, before);
}

std::int64_t CZR_SwfMorphLineStyleArray::Write(CZR_SwfBitBuffer& buffer) {
    const std::size_t before = buffer.GetByteCount();
    WriteStyleCount(buffer, styles.size(), true);
    for (const auto& style : styles) {
        style->Write(buffer);
    }
    return BytesSince(buffer, before);
}

// ---- the tag

bool CZR_SwfDefineMorphShape::MayWriteBackAsRead() const {
    // The tag can be written back from its read bytes only when both edge lists can.
    return RecordsWriteBackAsRead(startEdges.get()) && RecordsWriteBackAsRead(endEdges.get());
}

// Clear runs first so a re-read holds nothing from before. The offset to the end edges is counted
// from the byte just after the offset field, which is `base`.
std::int64_t CZR_SwfDefineMorphShape::Read(CZR_SwfReader& reader) {
    const std::uint64_t before = reader.position;
    Clear();
    SetCharacterId(reader.ReadUI16());
    startBounds = std::make_unique<CZR_SwfRect>();
    startBounds->Read(reader);
    reader.AlignByte();
    endBounds = std::make_unique<CZR_SwfRect>();
    endBounds->Read(reader);
    reader.AlignByte();
    offset = reader.ReadUI32();
    const std::uint64_t base = reader.position;
    fillStyles = std::make_unique<CZR_SwfMorphFillStyleArray>();
    fillStyles->Read(reader);
    lineStyles = std::make_unique<CZR_SwfMorphLineStyleArray>();
    lineStyles->Read(reader);
    startEdges = std::make_unique<CZR_SwfShape>();
    startEdges->hasAlpha = true;
    startEdges->Read(reader);
    reader.AlignByte();
    // With base 30 and offset 50, the end edges start at byte 80; if the start edges ended at 78,
    // the seek skips the 2 bytes between them.
    const std::uint64_t endAt = base + offset;
    if (endAt > reader.Bytes().size()) {
        reader.damageNoted = true;
    }
    // The seek happens even when damage was just noted.
    if (reader.position != endAt) {
        reader.Seek(endAt);
    }
    endEdges = std::make_unique<CZR_SwfShape>();
    endEdges->hasAlpha = true;
    endEdges->Read(reader);
    return BytesSince(reader, before);
}

std::int64_t CZR_SwfDefineMorphShape::Write(CZR_SwfBitBuffer& buffer) {
    const std::size_t before = buffer.GetByteCount();
    // Written in place; the offset to the end edges is set once the styles and start edges are.
    const std::size_t at = OpenRecord(buffer);
    buffer.WriteUI16(GetCharacterId());
    CZR_SwfRect emptyRect;
    (startBounds ? *startBounds : emptyRect).Write(buffer);
    buffer.Align();
    (endBounds ? *endBounds : emptyRect).Write(buffer);
    // `offsetAt` is the byte just after the reserved field, the same point Read measures from.
    const std::size_t offsetAt = buffer.AppendUnset(4) + 4;

    CZR_SwfMorphFillStyleArray noFills;
    CZR_SwfMorphLineStyleArray noLines;
    CZR_SwfShape noEdges;
    (fillStyles ? *fillStyles : noFills).Write(buffer);
    buffer.Align();
    (lineStyles ? *lineStyles : noLines).Write(buffer);
    buffer.Align();
    (startEdges ? *startEdges : noEdges).Write(buffer);
    buffer.Align();
    // The distance from the byte after the field to where the end edges begin, matching Read's
    // base + offset.
    const auto offset = static_cast<std::uint32_t>(buffer.GetByteCount() - offsetAt);
    // Little-endian, as the field is read: an offset of 0x0102 becomes 02 01 00 00.
    const std::uint8_t field[4] = {std::uint8_t(offset), std::uint8_t(offset >> 8),
                                   std::uint8_t(offset >> 16), std::uint8_t(offset >> 24)};
    // Overwrites the four reserved bytes in place.
    buffer.Splice(offsetAt - 4, 4, field);
    (endEdges ? *endEdges : noEdges).Write(buffer);
    // The tag is closed only after the end edges, so its length covers them.
    CloseRecord(buffer, at, false);
    return BytesSince(buffer, before);
}

void CZR_SwfDefineMorphShape::ShiftCharacterIds(int idOffset, int depthOffset, int frameOffset) {
    // The id is cast back to 16 bits, so it wraps: 65535 shifted by 2 becomes 1.
    SetCharacterId(static_cast<std::uint16_t>(GetCharacterId() + idOffset));
    if (fillStyles) {
        fillStyles->ShiftCharacterIds(idOffset, depthOffset, frameOffset);
    }
    // Line styles are not visited; they carry no character ids.
    for (auto* edges : {startEdges.get(), endEdges.get()}) {
        if (edges != nullptr) {
            edges->ShiftCharacterIds(idOffset, depthOffset, frameOffset);
        }
    }
}

// Only the owned parts are dropped; offset keeps its value until the next Read.
void CZR_SwfDefineMorphShape::Clear() {
    startEdges.reset();
    endEdges.reset();
    startBounds.reset();
    endBounds.reset();
    fillStyles.reset();
    lineStyles.reset();
}

void CZR_SwfDefineMorphShape::SetRectangle(std::int32_t x, std::int32_t y, std::int32_t width,
                                           std::int32_t height,
                                           std::unique_ptr<CZR_SwfMorphFillStyle> fill,
                                           std::unique_ptr<CZR_SwfMorphLineStyle> line,
                                           bool start) {
    // Bounds run from (x, y) to (x + width, y + height).
    auto rect = std::make_unique<CZR_SwfRect>(x, y, x + width, y + height);
    auto edges = std::make_unique<CZR_SwfShape>();
    // One bit per style index is enough for the values 0 (none) and 1 (the first style).
    edges->SetStyleBits(1, 1);
    const std::uint8_t flags =
        kSwfStyleMoveTo | (fill ? kSwfStyleFill1 : 0) | (line ? kSwfStyleLine : 0);
    auto change = std::make_unique<CZR_SwfStyleChangeShapeRecord>(flags, edges.get());
    change->moveDeltaX = x;
    change->moveDeltaY = y;
    // Index 1 names the first style in an array; 0 means none.
    change->fillStyle1 = fill ? 1 : 0;
    change->lineStyle = line ? 1 : 0;
    edges->records.push_back(std::move(change));
    // With x 0, y 0, width 100 and height 50, the pen moves to (0, 0) and draws to (100, 0), (100,
    // 50), (0, 50) and back to (0, 0), closing the rectangle.
    edges->AddHorizontalLine(width);
    edges->AddVerticalLine(height);
    edges->AddHorizontalLine(-width);
    edges->AddVerticalLine(-height);
    edges->records.push_back(std::make_unique<CZR_SwfEndOfShapeRecord>());
    // For the end form, fill and line are not stored and are destroyed on return.
    if (!start) {
        endEdges = std::move(edges);
        endBounds = std::move(rect);
        return;
    }
    startEdges = std::move(edges);
    startBounds = std::move(rect);
    if (!fillStyles) {
        fillStyles = std::make_unique<CZR_SwfMorphFillStyleArray>();
    }
    if (!lineStyles) {
        lineStyles = std::make_unique<CZR_SwfMorphLineStyleArray>();
    }
    if (fill) {
        // Add is used here so that the array's count stays in step with its styles.
        fillStyles->Add(std::move(fill));
    }
    if (line) {
        lineStyles->styles.push_back(std::move(line));
    }
}

} // namespace swftk
