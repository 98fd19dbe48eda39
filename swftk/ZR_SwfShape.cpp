/*
 * Reads and writes the records that describe a shape's outline: style changes, straight and curved
 * edges and the end record, plus the shape that holds them and the DefineShape tag around it. On
 * reading, a shape first streams its records: it reads each one, writes it straight back and
 * compares the result with the source bits, then keeps the raw bytes and notes whether they wrote
 * back unchanged. If damage is noted, it reads them again as record objects. On writing, it copies
 * the kept bytes when its form is unchanged, reads and rewrites them one by one when they wrote
 * otherwise, and otherwise writes its record objects. The shape's fillBits and lineBits are
 * working style-index widths that a record with new styles changes for the records after it. After
 * each pass they are put back to numFillBits and numLineBits.
 */
#include "swftk/ZR_SwfShape.h"

#include "swftk/ZR_SwfShapeSupport.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

namespace swftk {

using namespace shape;

namespace {

// Upper clamp for DeltaBits, the largest value the 5-bit width field of a move-to can hold.
constexpr int kMaxCountBits = 31;
// An edge's 4-bit NumBits holds widths up to 17.
constexpr int kMaxEdgeBits = 17;

// Signed width of a group of deltas, at least `minimum`: by the magnitude with a sign bit, but
// never more than a two's complement field needs, so a delta read from a movie always fits the
// width it was read with.
int DeltaBits(std::initializer_list<std::int32_t> deltas, int minimum) {
    std::uint32_t largest = 0;
    int exact = 1;
    for (std::int32_t delta : deltas) {
        largest = std::max(largest, Magnitude(delta));
        // For a negative delta its complement gives the bits below the sign: -65536 becomes 65535,
        // bit_width 16, plus one sign bit makes 17.
        const auto bits = static_cast<std::uint32_t>(delta < 0 ? ~delta : delta);
        exact = std::max(exact, static_cast<int>(std::bit_width(bits)) + 1);
    }
    const int byMagnitude = BitsNeeded(largest, true);
    // The tighter two's complement width is used only when the magnitude rule would pass 17. So
    // -65536, which fits a 17-bit edge exactly, still writes as one edge.
    const int width = byMagnitude > kMaxEdgeBits ? std::min(byMagnitude, exact) : byMagnitude;
    // The minimum is 1 for a move-to and 2 for edges, whose field stores the width less two.
    return std::clamp(width, minimum, kMaxCountBits);
}

// Passes the value's two's complement bit pattern. A width from DeltaBits leaves room for its
// sign.
void WriteSigned(CZR_SwfBitBuffer& buffer, std::int32_t value, int bits) {
    buffer.WriteBits(static_cast<std::uint32_t>(value), bits);
}

// Gives the shape, its arrays and the new styles inside it the colour form and count form of
// the tag that writes them.
void SetForm(CZR_SwfShapeWithStyle& shape, bool hasAlpha, bool extendedCounts) {
    // The top-level style arrays follow the tag's form as well, so their colours and counts are
    // written to match it.
    shape.hasAlpha = hasAlpha;
    shape.extendedCounts = extendedCounts;
    if (shape.fillStyles) {
        shape.fillStyles->hasAlpha = hasAlpha;
        shape.fillStyles->extendedCount = extendedCounts;
    }
    if (shape.lineStyles) {
        shape.lineStyles->hasAlpha = hasAlpha;
        shape.lineStyles->extendedCount = extendedCounts;
    }
    // Records kept in the form they were read with are written in it, made or not.
    if (shape.KeptInItsForm()) {
        return;
    }
    // Only style-change records carry an alpha flag and new style arrays.
    for (const auto& record : shape.records) {
        if (record->GetRecordType() != kSwfShapeRecordStyleChange) {
            continue;
        }
        auto& change = static_cast<CZR_SwfStyleChangeShapeRecord&>(*record);
        change.hasAlpha = hasAlpha ? 1 : 0;
        if (change.newFillStyles) {
            change.newFillStyles->hasAlpha = hasAlpha;
            change.newFillStyles->extendedCount = extendedCounts;
        }
        if (change.newLineStyles) {
            change.newLineStyles->hasAlpha = hasAlpha;
            change.newLineStyles->extendedCount = extendedCounts;
        }
    }
}

} // namespace

// ---- style change

CZR_SwfStyleChangeShapeRecord::CZR_SwfStyleChangeShapeRecord(std::uint8_t flags,
                                                             CZR_SwfShape* shape)
    : shape(shape), flags(flags) {
    // A record made for a shape starts from that shape's declared widths, not its working ones.
    TakeWidths();
}

void CZR_SwfStyleChangeShapeRecord::TakeWidths() {
    if (shape != nullptr) {
        fillBits = shape->numFillBits;
        lineBits = shape->numLineBits;
    }
}

// second chooses fillStyle1, otherwise fillStyle0.
void CZR_SwfStyleChangeShapeRecord::SetFillStyle(std::uint16_t index, bool second) {
    (second ? fillStyle1 : fillStyle0) = index;
}

// Clears the style indexes and drops any new arrays, but leaves flags alone; UpdateFlags derives
// them again from these fields.
void CZR_SwfStyleChangeShapeRecord::SetMoveTo(std::int32_t dx, std::int32_t dy,
                                              CZR_SwfShape* holder) {
    moveDeltaX = dx;
    moveDeltaY = dy;
    shape = holder;
    fillStyle0 = fillStyle1 = lineStyle = 0;
    newFillStyles.reset();
    newLineStyles.reset();
    TakeWidths();
}

// Each flag is set only from a non-zero value. For example, a move of (0,0) with lineStyle 2 sets
// only the line-style flag, since index 0 means no style.
void CZR_SwfStyleChangeShapeRecord::UpdateFlags() {
    flags = 0;
    SetHasNewStyles(newFillStyles || newLineStyles);
    SetHasLineStyle(lineStyle != 0);
    SetHasFillStyle1(fillStyle1 != 0);
    SetHasFillStyle0(fillStyle0 != 0);
    SetHasMoveTo(moveDeltaX != 0 || moveDeltaY != 0);
}

// The five flag bits were already read by the shape's ReadRecord and passed to the constructor, so
// this reads only the fields those flags announce.
std::int64_t CZR_SwfStyleChangeShapeRecord::Read(CZR_SwfReader& reader) {
    const std::uint64_t before = reader.position;
    // Without a holder the record assumes alpha colours, extended counts and 15-bit index widths.
    const bool alpha = shape != nullptr ? shape->hasAlpha : true;
    const bool extended = shape != nullptr ? shape->extendedCounts : true;
    // Indexes are read with the shape's working widths, which an earlier record with new styles
    // may have changed.
    fillBits = shape != nullptr ? shape->fillBits : 15;
    lineBits = shape != nullptr ? shape->lineBits : 15;
    if (HasMoveTo()) {
        const int bits = reader.ReadBits(5, false);
        moveDeltaX = reader.ReadBits(bits, true);
        moveDeltaY = reader.ReadBits(bits, true);
    }
    if (HasFillStyle0()) {
        fillStyle0 = static_cast<std::uint16_t>(reader.ReadBits(fillBits, false));
    }
    if (HasFillStyle1()) {
        fillStyle1 = static_cast<std::uint16_t>(reader.ReadBits(fillBits, false));
    }
    if (HasLineStyle()) {
        lineStyle = static_cast<std::uint16_t>(reader.ReadBits(lineBits, false));
    }
    // New styles bring both arrays and then two new 4-bit widths. These widths become the shape's
    // working widths, so every later record reads its indexes with them.
    if (HasNewStyles()) {
        newFillStyles = std::make_unique<CZR_SwfFillStyleArray>(alpha);
        newFillStyles->extendedCount = extended;
        newFillStyles->Read(reader);
        newLineStyles = std::make_unique<CZR_SwfLineStyleArray>(alpha);
        newLineStyles->extendedCount = extended;
        newLineStyles->Read(reader);
        fillBits = static_cast<std::uint8_t>(reader.ReadBits(4, false));
        lineBits = static_cast<std::uint8_t>(reader.ReadBits(4, false));
        if (shape != nullptr) {
            shape->fillBits = fillBits;
            shape->lineBits = lineBits;
        }
    }
    // The holder checks the indexes against the styles in effect, and the with-style shape marks
    // the reader damaged when an index is out of range.
    if (shape != nullptr) {
        shape->CheckStyleIndexes(*this, reader);
    }
    return BytesSince(reader, before);
}

std::int64_t CZR_SwfStyleChangeShapeRecord::Write(CZR_SwfBitBuffer& buffer) {
    const std::size_t before = buffer.GetByteCount();
    // The working widths come from the shape, so indexes are written as wide as the records before
    // this one left them.
    if (shape != nullptr) {
        fillBits = shape->fillBits;
        lineBits = shape->lineBits;
    }
    // A zero type bit marks a non-edge record; the flags are written as stored, not recomputed.
    buffer.WriteBits(0, 1);
    buffer.WriteBits(flags, 5);
    if (HasMoveTo()) {
        const int bits = DeltaBits({moveDeltaX, moveDeltaY}, 1);
        buffer.WriteBits(static_cast<std::uint32_t>(bits), 5);
        WriteSigned(buffer, moveDeltaX, bits);
        WriteSigned(buffer, moveDeltaY, bits);
    }
    if (HasFillStyle0()) {
        buffer.WriteBits(fillStyle0, fillBits);
    }
    if (HasFillStyle1()) {
        buffer.WriteBits(fillStyle1, fillBits);
    }
    if (HasLineStyle()) {
        buffer.WriteBits(lineStyle, lineBits);
    }
    if (HasNewStyles()) {
        // Without arrays, two empty ones keep the record well formed and the widths unchanged.
        if (newFillStyles) {
            newFillStyles->Write(buffer);
            // The new width follows the number of styles actually written, not the width that was
            // read.
            fillBits = StyleBits(static_cast<std::uint32_t>(newFillStyles->styles.size()));
        } else {
            buffer.WriteUI8(0);
        }
        if (newLineStyles) {
            newLineStyles->Write(buffer);
            lineBits = StyleBits(static_cast<std::uint32_t>(newLineStyles->styles.size()));
        } else {
            buffer.WriteUI8(0);
        }
        buffer.WriteBits(fillBits, 4);
        buffer.WriteBits(lineBits, 4);
        // Records written after this one use the new widths for their indexes.
        if (shape != nullptr) {
            shape->fillBits = fillBits;
            shape->lineBits = lineBits;
        }
    }
    return BytesSince(buffer, before);
}

std::unique_ptr<CZR_SwfShapeRecord>
CZR_SwfStyleChangeShapeRecord::Clone(CZR_SwfShape* holder) const {
    // The constructor takes the holder's declared widths, which are then overwritten with this
    // record's own widths.
    auto copy = std::make_unique<CZR_SwfStyleChangeShapeRecord>(flags, holder);
    copy->Assign(*this);
    copy->moveDeltaX = moveDeltaX;
    copy->moveDeltaY = moveDeltaY;
    copy->fillStyle0 = fillStyle0;
    copy->fillStyle1 = fillStyle1;
    copy->lineStyle = lineStyle;
    copy->fillBits = fillBits;
    copy->lineBits = lineBits;
    copy->newFillStyles = CopyOf(newFillStyles);
    copy->newLineStyles = CopyOf(newLineStyles);
    return copy;
}

// ---- edges

std::int64_t CZR_SwfStraightEdgeShapeRecord::Read(CZR_SwfReader& reader) {
    // The two type bits were consumed by ReadRecord; this reads a 4-bit NumBits, and each delta
    // field is NumBits + 2 bits wide, so from 2 to 17 bits.
    const std::uint64_t before = reader.position;
    numBits = static_cast<std::uint8_t>(reader.ReadBits(4, false));
    const int bits = numBits + 2;
    // A set general flag means both deltas follow. Otherwise a vertical flag selects which single
    // delta is present, and the missing one keeps its prior value.
    if (reader.ReadBits(1, false) != 0) {
        deltaX = reader.ReadBits(bits, true);
        deltaY = reader.ReadBits(bits, true);
        lineKind = kSwfLineGeneral;
    } else if (reader.ReadBits(1, false) != 0) {
        deltaY = reader.ReadBits(bits, true);
        lineKind = kSwfLineVertical;
    } else {
        deltaX = reader.ReadBits(bits, true);
        lineKind = kSwfLineHorizontal;
    }
    return BytesSince(reader, before);
}

namespace {

void WriteStraightEdge(CZR_SwfBitBuffer& buffer, std::uint8_t kind, std::int32_t dx,
                       std::int32_t dy, int bits) {
    // Type bits 1,1 mark a straight edge. The stored NumBits is the width less two, so bits must
    // lie between 2 and 17.
    buffer.WriteBits(0b11, 2);
    buffer.WriteBits(static_cast<std::uint32_t>(bits - 2), 4);
    if (kind == kSwfLineGeneral) {
        buffer.WriteBits(1, 1);
        WriteSigned(buffer, dx, bits);
        WriteSigned(buffer, dy, bits);
    } else if (kind == kSwfLineVertical) {
        // General flag 0 followed by vertical flag 1, written together as two bits.
        buffer.WriteBits(0b01, 2);
        WriteSigned(buffer, dy, bits);
    } else {
        buffer.WriteBits(0b00, 2);
        WriteSigned(buffer, dx, bits);
    }
}

} // namespace

std::int64_t CZR_SwfStraightEdgeShapeRecord::Write(CZR_SwfBitBuffer& buffer) {
    const std::size_t before = buffer.GetByteCount();
    // The width is taken over both deltas even when the kind writes only one of them.
    const int bits = DeltaBits({deltaX, deltaY}, 2);
    if (bits <= kMaxEdgeBits) {
        WriteStraightEdge(buffer, lineKind, deltaX, deltaY, bits);
        return BytesSince(buffer, before);
    }
    // Longer than one edge's widest field: equal pieces along the same line.
    constexpr std::int64_t kLongest = 65535;
    const std::int64_t longest = std::max(Magnitude(deltaX), Magnitude(deltaY));
    // Ceiling division. Example: deltaX 200000 with deltaY 0 gives 4 pieces.
    const std::int64_t pieces = (longest + kLongest - 1) / kLongest;
    // Positions are taken along the whole delta in 64 bits, so delta * i cannot overflow. Because
    // each piece is the difference of two such positions, truncation never adds up and the pieces
    // sum exactly to the delta. With 200000 the positions are 0, 50000, 100000, 150000 and 200000,
    // and no piece exceeds 65535 in magnitude.
    auto at = [pieces](std::int32_t delta, std::int64_t i) {
        return static_cast<std::int64_t>(delta) * i / pieces;
    };
    for (std::int64_t i = 0; i < pieces; ++i) {
        const auto dx = static_cast<std::int32_t>(at(deltaX, i + 1) - at(deltaX, i));
        const auto dy = static_cast<std::int32_t>(at(deltaY, i + 1) - at(deltaY, i));
        WriteStraightEdge(buffer, lineKind, dx, dy, DeltaBits({dx, dy}, 2));
    }
    return BytesSince(buffer, before);
}

// Edges do not depend on their holder, so the holder argument is ignored.
std::unique_ptr<CZR_SwfShapeRecord> CZR_SwfStraightEdgeShapeRecord::Clone(CZR_SwfShape*) const {
    auto copy = std::make_unique<CZR_SwfStraightEdgeShapeRecord>(deltaX, deltaY, lineKind);
    copy->Assign(*this);
    copy->numBits = numBits;
    return copy;
}

// Zeroes the deltas and makes the edge general, with the given NumBits.
void CZR_SwfStraightEdgeShapeRecord::Reset(std::uint8_t bits) {
    deltaX = deltaY = 0;
    lineKind = kSwfLineGeneral;
    numBits = bits;
}

// A curve has no kind flags: four signed fields, control then anchor, all of the same width.
std::int64_t CZR_SwfCurvedEdgeShapeRecord::Read(CZR_SwfReader& reader) {
    const std::uint64_t before = reader.position;
    numBits = static_cast<std::uint8_t>(reader.ReadBits(4, false));
    const int bits = numBits + 2;
    controlDeltaX = reader.ReadBits(bits, true);
    controlDeltaY = reader.ReadBits(bits, true);
    anchorDeltaX = reader.ReadBits(bits, true);
    anchorDeltaY = reader.ReadBits(bits, true);
    return BytesSince(reader, before);
}

namespace {

// Rounds down, so a midpoint of twips is a twip.
std::int64_t Half(std::int64_t value) {
    // An arithmetic shift, so negative values round toward minus infinity: Half(-3) is -2 and
    // Half(3) is 1.
    return value >> 1;
}

// Writes a curve from the pen through its control to its anchor as one edge when its deltas
// fit, else as its two halves (de Casteljau at the middle). The halves share one rounded point
// and the second ends on the curve's own end, so the pieces join exactly and the pen ends where
// the curve does. Each half's deltas are about half the whole's, so the splitting ends.
void WriteCurve(CZR_SwfBitBuffer& buffer, std::int32_t cx, std::int32_t cy, std::int32_t ax,
                std::int32_t ay) {
    // One width covers all four deltas, since a curved edge has a single NumBits.
    const int bits = DeltaBits({cx, cy, ax, ay}, 2);
    if (bits <= kMaxEdgeBits) {
        // Type bits 1,0 mark a curved edge.
        buffer.WriteBits(0b10, 2);
        buffer.WriteBits(static_cast<std::uint32_t>(bits - 2), 4);
        for (std::int32_t delta : {cx, cy, ax, ay}) {
            WriteSigned(buffer, delta, bits);
        }
        return;
    }
    // Points from the pen: the end, the two first midpoints and the point on the curve.
    const std::int64_t endX = std::int64_t{cx} + ax;
    const std::int64_t endY = std::int64_t{cy} + ay;
    // The midpoint of pen and control.
    const std::int64_t firstX = Half(cx);
    const std::int64_t firstY = Half(cy);
    // The midpoint of control and end.
    const std::int64_t secondX = Half(cx + endX);
    const std::int64_t secondY = Half(cy + endY);
    // The midpoint of the two midpoints, which lies on the curve. Example: cx = ax = 200000 and cy
    // = ay = 0 gives end 400000, first 100000, second 300000 and mid 200000. Each half then has
    // deltas of 100000, which needs 18 bits with its sign, so each half splits again.
    const std::int64_t midX = Half(firstX + secondX);
    const std::int64_t midY = Half(firstY + secondY);
    auto delta = [](std::int64_t to, std::int64_t from) {
        return static_cast<std::int32_t>(to - from);
    };
    // The first half runs from the pen through first to mid; the second runs from mid through
    // second to the end.
    WriteCurve(buffer, delta(firstX, 0), delta(firstY, 0), delta(midX, firstX),
               delta(midY, firstY));
    WriteCurve(buffer, delta(secondX, midX), delta(secondY, midY), delta(endX, secondX),
               delta(endY, secondY));
}

} // namespace

std::int64_t CZR_SwfCurvedEdgeShapeRecord::Write(CZR_SwfBitBuffer& buffer) {
    const std::size_t before = buffer.GetByteCount();
    // Splitting may emit several edge records, and the count returned covers them all.
    WriteCurve(buffer, controlDeltaX, controlDeltaY, anchorDeltaX, anchorDeltaY);
    return BytesSince(buffer, before);
}

std::unique_ptr<CZR_SwfShapeRecord> CZR_SwfCurvedEdgeShapeRecord::Clone(CZR_SwfShape*) const {
    auto copy = std::make_unique<CZR_SwfCurvedEdgeShapeRecord>(controlDeltaX, controlDeltaY,
                                                               anchorDeltaX, anchorDeltaY);
    copy->Assign(*this);
    copy->numBits = numBits;
    return copy;
}

void CZR_SwfCurvedEdgeShapeRecord::SetControl(std::int32_t dx, std::int32_t dy) {
    controlDeltaX = dx;
    controlDeltaY = dy;
}

void CZR_SwfCurvedEdgeShapeRecord::SetAnchor(std::int32_t dx, std::int32_t dy) {
    anchorDeltaX = dx;
    anchorDeltaY = dy;
}

void CZR_SwfCurvedEdgeShapeRecord::Reset(std::uint8_t bits) {
    controlDeltaX = controlDeltaY = anchorDeltaX = anchorDeltaY = 0;
    numBits = bits;
}

std::int64_t CZR_SwfEndOfShapeRecord::Write(CZR_SwfBitBuffer& buffer) {
    // The end record is six zero bits: a non-edge type bit and five zero flags.
    buffer.WriteBits(0, 6);
    return 1;
}

std::unique_ptr<CZR_SwfShapeRecord> CZR_SwfEndOfShapeRecord::Clone(CZR_SwfShape*) const {
    auto copy = std::make_unique<CZR_SwfEndOfShapeRecord>();
    copy->Assign(*this);
    return copy;
}

// ---- shape

CZR_SwfShape& CZR_SwfShape::operator=(const CZR_SwfShape& other) {
    // Self-assignment is skipped because CopyFrom clears the records before copying from the other
    // shape.
    if (this != &other) {
        CopyFrom(other);
    }
    return *this;
}

std::int64_t CZR_SwfShape::Read(CZR_SwfReader& reader) {
    const std::uint64_t before = reader.position;
    // Clears the records before reading, so a reused shape never mixes in old records.
    records.clear();
    // The declared widths come first, as two 4-bit fields, and every reading pass starts from
    // them.
    numFillBits = static_cast<std::uint8_t>(reader.ReadBits(4, false));
    numLineBits = static_cast<std::uint8_t>(reader.ReadBits(4, false));
    ReadRecords(reader);
    return BytesSince(reader, before);
}

std::int64_t CZR_SwfShape::ReadRecords(CZR_SwfReader& reader) {
    const std::uint64_t before = reader.position;
    const std::uint8_t bitsBefore = reader.bitPosition;
    // Records start on a byte boundary, which the reader may not have stepped over yet.
    const bool aligned = reader.bitPosition == 0 || reader.bitPosition == 8;
    // A bit position of 8 means the current byte is used up, so the records begin at the next
    // byte.
    const std::uint64_t first = reader.bitPosition == 8 ? before + 1 : before;
    // Streaming is tried only when the records start on a byte and no damage has been noted. A
    // shape read after damage goes straight to objects.
    if (aligned && !reader.damageNoted) {
        std::uint64_t bits = 0;
        const Streamed streamed = StreamRecords(reader, first, bits);
        // The bytes are kept when reading ended without damage and consumed something. The kept
        // form records the widths and colour and count forms the bytes were read with, and whether
        // writing them back changed them.
        if (streamed != Streamed::kDamaged && reader.position > first) {
            Keep(reader, first);
            kept = CurrentForm();
            kept.bits = bits;
            kept.rewritten = streamed == Streamed::kOtherwise;
            return BytesSince(reader, before);
        }
        // Read again as objects, noting what reading them notes.
        reader.position = before;
        reader.bitPosition = bitsBefore;
        // Cleared so the object reading can note damage of its own.
        reader.damageNoted = false;
    }
    ParseRecords(reader);
    return BytesSince(reader, before);
}

std::unique_ptr<CZR_SwfShapeRecord> CZR_SwfShape::ReadRecord(CZR_SwfReader& reader) {
    std::unique_ptr<CZR_SwfShapeRecord> record;
    // A first bit of 1 marks an edge, and a second bit of 1 a straight one.
    if (reader.ReadBits(1, false) != 0) {
        if (reader.ReadBits(1, false) != 0) {
            record = std::make_unique<CZR_SwfStraightEdgeShapeRecord>();
        } else {
            record = std::make_unique<CZR_SwfCurvedEdgeShapeRecord>();
        }
    } else {
        const auto flags = static_cast<std::uint8_t>(reader.ReadBits(5, false));
        // Zero flags mark the end record. It is reported as nullptr with nothing more read, which
        // ends the callers' loops.
        if (flags == 0) {
            return nullptr;
        }
        record = std::make_unique<CZR_SwfStyleChangeShapeRecord>(flags, this);
        // Style-change records learn the shape's colour form before reading any new styles.
        record->hasAlpha = hasAlpha ? 1 : 0;
    }
    record->Read(reader);
    return record;
}

void CZR_SwfShape::ParseRecords(CZR_SwfReader& reader) {
    // Reading starts from the declared widths, and StartStyles resets the styles in effect for
    // index checking.
    fillBits = numFillBits;
    lineBits = numLineBits;
    StartStyles();
    // Every record takes at least six bits, and past the data the bits read as the end record.
    while (std::unique_ptr<CZR_SwfShapeRecord> record = ReadRecord(reader)) {
        records.push_back(std::move(record));
    }
    // The end record is stored as an object, since ReadRecord returns none for it.
    records.push_back(std::make_unique<CZR_SwfEndOfShapeRecord>());
    // The records end on a byte boundary, so whatever follows starts on a whole byte.
    reader.AlignByte();
    // Restores the working widths that new-style records changed while reading.
    fillBits = numFillBits;
    lineBits = numLineBits;
}

namespace {

// Compares the bytes the buffer completed with the data from `at` on, then lets them go, so the
// buffer holds at most one record's bytes.
bool WrittenMatches(CZR_SwfBitBuffer& written, std::span<const std::uint8_t> data,
                    std::uint64_t& at) {
    const std::span<const std::uint8_t> bytes = written.Completed();
    // Fails when `at` is past the data, when fewer bytes remain than were written, or when any
    // byte differs. A partly filled last byte is not compared until a later record completes it.
    if (at > data.size() || data.size() - at < bytes.size() ||
        !std::equal(bytes.begin(), bytes.end(), data.begin() + std::ptrdiff_t(at))) {
        return false;
    }
    at += bytes.size();
    written.DropCompleted();
    return true;
}

} // namespace

// Writes a record read with the reading widths (fillBits, lineBits) in the writing widths, which
// a record with new styles changes as it is written; the reading widths stay.
void CZR_SwfShape::WriteInWidths(CZR_SwfShapeRecord& record, CZR_SwfBitBuffer& buffer,
                                 std::uint8_t& writeFill, std::uint8_t& writeLine) {
    const std::uint8_t readFill = fillBits, readLine = lineBits;
    fillBits = writeFill;
    lineBits = writeLine;
    record.Write(buffer);
    // Carries out the writing widths, which a record with new styles may have changed, for the
    // next record.
    writeFill = fillBits;
    writeLine = lineBits;
    fillBits = readFill;
    lineBits = readLine;
}

// Each record is written back as soon as it is read and compared with the bits it came from, so
// that checking a shape of many records never holds them all. Reading and writing keep their
// own style widths: a record with new styles changes the widths of those after it on both sides.
// Once a record differs the rest are only read, to find the records' end and any damage.
CZR_SwfShape::Streamed CZR_SwfShape::StreamRecords(CZR_SwfReader& reader, std::uint64_t first,
                                                   std::uint64_t& bits) {
    // Both the reading and the writing side start from the declared widths.
    std::uint8_t writeFill = numFillBits, writeLine = numLineBits;
    fillBits = numFillBits;
    lineBits = numLineBits;
    StartStyles();
    CZR_SwfBitBuffer written;
    std::uint64_t compared = first;
    bool faithful = true;
    while (std::unique_ptr<CZR_SwfShapeRecord> record = ReadRecord(reader)) {
        // Damage ends the loop at once, and the caller reads the records again as objects.
        if (reader.damageNoted) {
            break;
        }
        // After the first mismatch nothing more is written; records are read only to find where
        // they end.
        if (faithful) {
            WriteInWidths(*record, written, writeFill, writeLine);
            faithful = WrittenMatches(written, reader.Bytes(), compared);
        }
    }
    // Puts back the working widths changed while reading.
    fillBits = numFillBits;
    lineBits = numLineBits;
    if (reader.damageNoted) {
        return Streamed::kDamaged;
    }
    reader.AlignByte();
    if (!faithful) {
        return Streamed::kOtherwise;
    }
    // Adds the end record and notes the bit count before padding. WriteRecords later uses this
    // count to emit the kept bytes to the exact bit.
    written.WriteBits(0, 6);
    bits = written.GetBitCount();
    written.Align();
    // Beyond matching, the compared bytes must end exactly where reading ended, so the padding
    // bytes agree as well.
    return WrittenMatches(written, reader.Bytes(), compared) && compared == reader.position
               ? Streamed::kAsRead
               : Streamed::kOtherwise;
}

void CZR_SwfShape::Keep(const CZR_SwfReader& reader, std::uint64_t first) {
    const std::span<const std::uint8_t> bytes = reader.Bytes().subspan(
        static_cast<std::size_t>(first), static_cast<std::size_t>(reader.position - first));
    // Bytes the reader shares outlive it; its own data may change or go once it is done.
    if (std::shared_ptr<const void> owner = reader.SharedOwner()) {
        // The records hold on to the shared owner, so the view stays valid after the reader is
        // gone.
        records.KeepShared(std::move(owner), bytes);
        return;
    }
    // Otherwise the records keep a copy of the bytes.
    records.KeepBytes(bytes.data(), bytes.size());
}

CZR_SwfShape::Form CZR_SwfShape::CurrentForm() const {
    // The kept bit count is carried over, and rewritten is always false here; ReadRecords sets the
    // real flag afterwards.
    return {numFillBits, numLineBits, hasAlpha, extendedCounts, false, kept.bits};
}

bool CZR_SwfShape::KeptInItsForm() const {
    const Form now = CurrentForm();
    // Kept bytes are usable as they stand only while the shape's widths and forms still equal
    // those they were read with. A changed width or colour form turns this false.
    return !records.KeptView().empty() && now.fillBits == kept.fillBits &&
           now.lineBits == kept.lineBits && now.hasAlpha == kept.hasAlpha &&
           now.extendedCounts == kept.extendedCounts;
}

bool CZR_SwfShape::WritesKeptBytes() const {
    return KeptInItsForm() && !kept.rewritten;
}

// Reads the kept records one at a time and writes each, so a shape whose records write otherwise
// than they were read never holds them all as objects.
void CZR_SwfShape::RewriteKept(CZR_SwfBitBuffer& buffer) {
    const std::span<const std::uint8_t> bytes = records.KeptView();
    // A local reader over a copy of the kept bytes. They are read in the shape's current form,
    // which equals the kept form, since WriteRecords calls this only when KeptInItsForm holds.
    CZR_SwfReader reader;
    reader.data.assign(bytes.begin(), bytes.end());
    std::uint8_t writeFill = numFillBits, writeLine = numLineBits;
    fillBits = numFillBits;
    lineBits = numLineBits;
    StartStyles();
    // Reads until the end record; ReadRecord returns nullptr for it, so the end record is written
    // separately below.
    while (std::unique_ptr<CZR_SwfShapeRecord> record = ReadRecord(reader)) {
        WriteInWidths(*record, buffer, writeFill, writeLine);
    }
    buffer.WriteBits(0, 6);
    fillBits = numFillBits;
    lineBits = numLineBits;
}

void CZR_SwfShape::MakeRecords(std::vector<std::uint8_t>& bytes) {
    // Read with the widths and forms the bytes were read with; the shape's own stay.
    const Form now = CurrentForm();
    numFillBits = kept.fillBits;
    numLineBits = kept.lineBits;
    hasAlpha = kept.hasAlpha;
    extendedCounts = kept.extendedCounts;
    CZR_SwfReader reader;
    reader.data = std::move(bytes);
    // ParseRecords appends objects and an end record, reading the moved bytes with the kept widths
    // and forms set just above.
    ParseRecords(reader);
    numFillBits = now.fillBits;
    numLineBits = now.lineBits;
    hasAlpha = now.hasAlpha;
    extendedCounts = now.extendedCounts;
    // The working widths follow the restored declared widths.
    fillBits = numFillBits;
    lineBits = numLineBits;
}

std::int64_t CZR_SwfShape::Write(CZR_SwfBitBuffer& buffer) {
    const std::size_t before = buffer.GetByteCount();
    // The declared widths are written before the records, matching Read.
    buffer.WriteBits(numFillBits, 4);
    buffer.WriteBits(numLineBits, 4);
    WriteRecords(buffer);
    return BytesSince(buffer, before);
}

void CZR_SwfShape::WriteRecords(CZR_SwfBitBuffer& buffer) {
    if (WritesKeptBytes()) {
        // Exactly the bits the records took, so what follows packs as after written records.
        const std::span<const std::uint8_t> bytes = records.KeptView();
        // The whole bytes within the kept bit count. For example, kept.bits = 83 gives 10 whole
        // bytes and 3 bits left over.
        const std::size_t whole = static_cast<std::size_t>(kept.bits / 8);
        // A byte-aligned buffer takes one block copy. Otherwise each byte is shifted in through
        // WriteBits at the current bit offset.
        if (buffer.GetPendingBits() == 0) {
            buffer.AppendBytes(bytes.data(), whole);
        } else {
            for (std::size_t i = 0; i < whole; ++i) {
                buffer.WriteBits(bytes[i], 8);
            }
        }
        if (const int rest = static_cast<int>(kept.bits % 8); rest != 0) {
            // The leftover bits are the high bits of the next kept byte; with 3 left this writes
            // bytes[10] >> 5.
            buffer.WriteBits(static_cast<std::uint32_t>(bytes[whole] >> (8 - rest)), rest);
        }
        return;
    }
    if (KeptInItsForm()) {
        RewriteKept(buffer);
        return;
    }
    // The object path, which starts style-change records from the declared widths.
    fillBits = numFillBits;
    lineBits = numLineBits;
    for (const auto& record : records) {
        record->Write(buffer);
    }
    // Adds an end record when the list lacks one, as with shapes built by the Add methods alone.
    if (records.empty() || records.back()->GetRecordType() != kSwfShapeRecordEnd) {
        buffer.WriteBits(0, 6);
    }
    fillBits = numFillBits;
    lineBits = numLineBits;
}

void CZR_SwfShape::SetStyleBits(std::uint8_t fill, std::uint8_t line) {
    // Sets the declared and working widths together, so the records written next use them.
    numFillBits = fillBits = fill;
    numLineBits = lineBits = line;
}

void CZR_SwfShape::Clear() {
    // Only the records go; the widths and forms stay.
    records.clear();
}

void CZR_SwfShape::CopyFrom(const CZR_SwfShape& other) {
    records.clear();
    hasAlpha = other.hasAlpha;
    extendedCounts = other.extendedCounts;
    numFillBits = other.numFillBits;
    numLineBits = other.numLineBits;
    fillBits = other.fillBits;
    lineBits = other.lineBits;
    // Kept bytes are taken over together with their kept form, so the copy writes them back the
    // same way. Record objects are not cloned in that case.
    if (!other.records.KeptView().empty()) {
        records.KeepAsIn(other.records);
        kept = other.kept;
        return;
    }
    records.reserve(other.records.size());
    for (const auto& record : other.records) {
        // Clones get this shape as holder, so their writes take this shape's working widths.
        records.push_back(record->Clone(this));
    }
}

void CZR_SwfShape::AddCurve(std::int32_t controlDeltaX, std::int32_t controlDeltaY,
                            std::int32_t anchorDeltaX, std::int32_t anchorDeltaY) {
    records.push_back(std::make_unique<CZR_SwfCurvedEdgeShapeRecord>(controlDeltaX, controlDeltaY,
                                                                     anchorDeltaX, anchorDeltaY));
}

void CZR_SwfShape::AddLine(std::int32_t deltaX, std::int32_t deltaY) {
    // A general edge writes both deltas, even when one of them is zero.
    records.push_back(
        std::make_unique<CZR_SwfStraightEdgeShapeRecord>(deltaX, deltaY, kSwfLineGeneral));
}

void CZR_SwfShape::AddVerticalLine(std::int32_t deltaY) {
    records.push_back(
        std::make_unique<CZR_SwfStraightEdgeShapeRecord>(0, deltaY, kSwfLineVertical));
}

void CZR_SwfShape::AddHorizontalLine(std::int32_t deltaX) {
    records.push_back(
        std::make_unique<CZR_SwfStraightEdgeShapeRecord>(deltaX, 0, kSwfLineHorizontal));
}

void CZR_SwfShape::ShiftCharacterIds(int idOffset, int depthOffset, int frameOffset) {
    // Only bitmap ids of new fill styles move.
    if (idOffset == 0) {
        return;
    }
    for (const auto& record : records) {
        if (record->GetRecordType() != kSwfShapeRecordStyleChange) {
            continue;
        }
        auto& change = static_cast<CZR_SwfStyleChangeShapeRecord&>(*record);
        if (change.newFillStyles) {
            change.newFillStyles->ShiftCharacterIds(idOffset, depthOffset, frameOffset);
        }
    }
}

// ---- shape with styles

CZR_SwfShapeWithStyle::CZR_SwfShapeWithStyle(const CZR_SwfShapeWithStyle& other)
    : CZR_SwfShape(other), fillStyles(CopyOf(other.fillStyles)),
      lineStyles(CopyOf(other.lineStyles)) {}

CZR_SwfShapeWithStyle& CZR_SwfShapeWithStyle::operator=(const CZR_SwfShapeWithStyle& other) {
    if (this != &other) {
        // CopyFrom copies the records and form, and the arrays are copied separately.
        CopyFrom(other);
        fillStyles = CopyOf(other.fillStyles);
        lineStyles = CopyOf(other.lineStyles);
    }
    return *this;
}

std::int64_t CZR_SwfShapeWithStyle::Read(CZR_SwfReader& reader) {
    const std::uint64_t before = reader.position;
    // Drops the records and style arrays, so a failed read leaves no old styles behind.
    Clear();
    // The arrays take the shape's colour and count form, which the caller sets before Read.
    fillStyles = std::make_unique<CZR_SwfFillStyleArray>(hasAlpha);
    fillStyles->extendedCount = extendedCounts;
    fillStyles->Read(reader);
    lineStyles = std::make_unique<CZR_SwfLineStyleArray>(hasAlpha);
    lineStyles->extendedCount = extendedCounts;
    lineStyles->Read(reader);
    // The base reading runs after the arrays exist, so StartStyles counts from them.
    CZR_SwfShape::Read(reader);
    return BytesSince(reader, before);
}

std::int64_t CZR_SwfShapeWithStyle::Write(CZR_SwfBitBuffer& buffer) {
    const std::size_t before = buffer.GetByteCount();
    std::uint8_t fill = 0;
    // A missing or empty array is written as a single zero count byte with width 0.
    if (fillStyles && !fillStyles->styles.empty()) {
        fillStyles->Write(buffer);
        // The width follows the number of styles written.
        fill = StyleBits(static_cast<std::uint32_t>(fillStyles->styles.size()));
    } else {
        buffer.WriteUI8(0);
    }
    std::uint8_t line = 0;
    if (lineStyles && !lineStyles->styles.empty()) {
        lineStyles->Write(buffer);
        line = StyleBits(static_cast<std::uint32_t>(lineStyles->styles.size()));
    } else {
        buffer.WriteUI8(0);
    }
    // These widths replace the declared ones before the records are written. If they differ from
    // the widths the bytes were read with, the kept bytes are no longer written as they are.
    SetStyleBits(fill, line);
    CZR_SwfShape::Write(buffer);
    return BytesSince(buffer, before);
}

void CZR_SwfShapeWithStyle::StartStyles() {
    // Counts come from each array's count field, and no array means no styles.
    fillsInEffect = fillStyles ? fillStyles->count : 0;
    linesInEffect = lineStyles ? lineStyles->count : 0;
}

// An index past the styles in effect is damage: a count or width gone wrong sent the reading
// astray.
void CZR_SwfShapeWithStyle::CheckStyleIndexes(const CZR_SwfStyleChangeShapeRecord& change,
                                              CZR_SwfReader& reader) {
    if (change.HasNewStyles()) {
        // Read always makes both arrays when HasNewStyles is set, and the new arrays replace the
        // styles in effect.
        fillsInEffect = change.newFillStyles->count;
        linesInEffect = change.newLineStyles->count;
    }
    // Index 0 means no style, so an index equal to the count is valid. For example, 3 fill styles
    // allow indexes 0 to 3.
    if (change.fillStyle0 > fillsInEffect || change.fillStyle1 > fillsInEffect ||
        change.lineStyle > linesInEffect) {
        reader.damageNoted = true;
    }
}

void CZR_SwfShapeWithStyle::Clear() {
    CZR_SwfShape::Clear();
    fillStyles.reset();
    lineStyles.reset();
}

void CZR_SwfShapeWithStyle::ShiftCharacterIds(int idOffset, int depthOffset, int frameOffset) {
    // The top-level arrays are shifted first, then the new arrays inside the records.
    if (fillStyles) {
        fillStyles->ShiftCharacterIds(idOffset, depthOffset, frameOffset);
    }
    CZR_SwfShape::ShiftCharacterIds(idOffset, depthOffset, frameOffset);
}

// ---- DefineShape

bool RecordsWriteBackAsRead(const CZR_SwfShape* shape) {
    // A null shape counts as writing back as read.
    return shape == nullptr || shape->WritesKeptBytes();
}

bool CZR_SwfDefineShape::MayWriteBackAsRead() const {
    return RecordsWriteBackAsRead(shape.get());
}

std::int64_t CZR_SwfDefineShape::Read(CZR_SwfReader& reader) {
    const std::uint64_t before = reader.position;
    Clear();
    // The character id comes first, then the bounds, then the shape.
    SetCharacterId(reader.ReadUI16());
    bounds = std::make_unique<CZR_SwfRect>();
    bounds->Read(reader);
    // Tag code 32 reads colours with alpha, and every code except 2 reads extended style counts.
    shape = std::make_unique<CZR_SwfShapeWithStyle>(GetTagCode() == 32);
    shape->extendedCounts = GetTagCode() != 2;
    shape->Read(reader);
    const std::int64_t read = BytesSince(reader, before);
    // Kept so Write can reserve room for a body of about the same size.
    readBodySize = static_cast<std::size_t>(read);
    return read;
}

std::int64_t CZR_SwfDefineShape::Write(CZR_SwfBitBuffer& buffer) {
    const std::size_t before = buffer.GetByteCount();
    // The body goes straight into the buffer: a large shape is never held twice.
    buffer.Reserve(buffer.GetSize() + 6 + readBodySize);
    // OpenRecord returns a position that CloseRecord takes once the body has been written.
    const std::size_t at = OpenRecord(buffer);
    buffer.WriteUI16(GetCharacterId());
    CZR_SwfRect empty;
    (bounds ? *bounds : empty).Write(buffer);
    CZR_SwfShapeWithStyle none;
    CZR_SwfShapeWithStyle& use = shape ? *shape : none;
    // The shape is given the form this tag's code calls for before it is written, so its arrays
    // and records match the tag.
    SetForm(use, GetTagCode() == 32, GetTagCode() != 2);
    use.Write(buffer);
    CloseRecord(buffer, at, false);
    return BytesSince(buffer, before);
}

void CZR_SwfDefineShape::ShiftCharacterIds(int idOffset, int depthOffset, int frameOffset) {
    // The new id is cut to 16 bits by the cast.
    SetCharacterId(static_cast<std::uint16_t>(GetCharacterId() + idOffset));
    if (shape) {
        shape->ShiftCharacterIds(idOffset, depthOffset, frameOffset);
    }
}

void CZR_SwfDefineShape::Clear() {
    bounds.reset();
    shape.reset();
    readBodySize = 0;
}

void CZR_SwfDefineShape::CopyFrom(const CZR_SwfDefineShape& other) {
    bounds = CopyOf(other.bounds);
    SetCharacterId(other.GetCharacterId());
    shape = CopyOf(other.shape);
    readBodySize = other.readBodySize;
}

CZR_SwfStyleChangeShapeRecord&
CZR_SwfDefineShape::StartShape(std::int32_t x, std::int32_t y, std::uint8_t flags,
                               std::unique_ptr<CZR_SwfFillStyle> fill,
                               std::unique_ptr<CZR_SwfLineStyle> line) {
    // Builds a shape without alpha and with at most one fill style and one line style. Any earlier
    // shape is replaced.
    shape = std::make_unique<CZR_SwfShapeWithStyle>(false);
    if (fill) {
        shape->fillStyles = std::make_unique<CZR_SwfFillStyleArray>(false);
        shape->fillStyles->Add(std::move(fill));
    }
    if (line) {
        shape->lineStyles = std::make_unique<CZR_SwfLineStyleArray>(false);
        shape->lineStyles->Add(std::move(line));
    }
    // One bit is enough for index 1, and no style needs no bits.
    shape->SetStyleBits(shape->fillStyles ? 1 : 0, shape->lineStyles ? 1 : 0);
    // The first record moves the pen to (x, y) and selects line style 1 when a line style was
    // given. Which fill side gets index 1 is left to the caller.
    auto change = std::make_unique<CZR_SwfStyleChangeShapeRecord>(flags, shape.get());
    change->moveDeltaX = x;
    change->moveDeltaY = y;
    if (shape->lineStyles) {
        change->lineStyle = 1;
    }
    // The record lives on the heap, owned by the shape's records, so this reference stays valid
    // while that shape is kept.
    auto& result = *change;
    shape->records.push_back(std::move(change));
    return result;
}

void CZR_SwfDefineShape::CreateCircle(std::int32_t, std::int32_t, std::int32_t radius,
                                      std::unique_ptr<CZR_SwfFillStyle> fill,
                                      std::unique_ptr<CZR_SwfLineStyle> line) {
    const std::int32_t r = radius;
    // The two position arguments are ignored, so the circle is always centred on the origin.
    bounds = std::make_unique<CZR_SwfRect>(-r, -r, r, r);
    const std::uint8_t flags =
        kSwfStyleMoveTo | (fill ? kSwfStyleFill1 : 0) | (line ? kSwfStyleLine : 0);
    const bool hasFill = fill != nullptr;
    // The pen starts at (0, r).
    auto& change = StartShape(0, r, flags, std::move(fill), std::move(line));
    if (hasFill) {
        change.fillStyle1 = 1;
    }
    // Four quadratic curves whose controls are the corners of the bounding square: (0,r) to
    // (-r,0), to (0,-r), to (r,0) and back to (0,r), closing the outline.
    shape->AddCurve(-r, 0, 0, -r);
    shape->AddCurve(0, -r, r, 0);
    shape->AddCurve(r, 0, 0, r);
    shape->AddCurve(0, r, -r, 0);
    shape->records.push_back(std::make_unique<CZR_SwfEndOfShapeRecord>());
}

void CZR_SwfDefineShape::CreateRectangle(std::int32_t x, std::int32_t y, std::int32_t width,
                                         std::int32_t height,
                                         std::unique_ptr<CZR_SwfFillStyle> fill,
                                         std::unique_ptr<CZR_SwfLineStyle> line) {
    // The bounds run from (x, y) by width and height.
    bounds = std::make_unique<CZR_SwfRect>(x, y, x + width, y + height);
    const std::uint8_t flags =
        kSwfStyleMoveTo | (fill ? kSwfStyleFill1 : 0) | (line ? kSwfStyleLine : 0);
    const bool hasFill = fill != nullptr;
    auto& change = StartShape(x, y, flags, std::move(fill), std::move(line));
    if (hasFill) {
        change.fillStyle1 = 1;
    }
    // Four edges walk the rectangle and return to (x, y), closing the outline.
    shape->AddHorizontalLine(width);
    shape->AddVerticalLine(height);
    shape->AddHorizontalLine(-width);
    shape->AddVerticalLine(-height);
    shape->records.push_back(std::make_unique<CZR_SwfEndOfShapeRecord>());
}

void CZR_SwfDefineShape::CreateLine(std::int32_t, std::int32_t, std::int32_t deltaX,
                                    std::int32_t deltaY, std::unique_ptr<CZR_SwfFillStyle> fill,
                                    std::unique_ptr<CZR_SwfLineStyle> line) {
    // A line drawn left or up is bounded by its length too; a zero delta gets a small margin.
    auto extent = [](std::int32_t delta) {
        return delta != 0 ? static_cast<std::int32_t>(
                                std::min<std::uint32_t>(Magnitude(delta), 0x7FFFFFFF))
                          : 40;
    };
    // Example: deltaX -300 and deltaY 0 give bounds (-300, -40, 300, 40). The cap keeps the
    // magnitude of INT32_MIN within int32.
    const std::int32_t ex = extent(deltaX);
    const std::int32_t ey = extent(deltaY);
    bounds = std::make_unique<CZR_SwfRect>(-ex, -ey, ex, ey);
    const std::uint8_t flags =
        kSwfStyleMoveTo | (fill ? kSwfStyleFill0 | kSwfStyleFill1 : 0) | (line ? kSwfStyleLine : 0);
    const bool hasFill = fill != nullptr;
    // Starting at -(deltaX >> 1) centres the line horizontally: deltaX 100 runs from -50 to 50.
    auto& change = StartShape(-(deltaX >> 1), 0, flags, std::move(fill), std::move(line));
    if (hasFill) {
        change.fillStyle0 = 1;
        change.fillStyle1 = 1;
    }
    // Axis-aligned lines use the shorter one-delta edge form.
    if (deltaX == 0) {
        shape->AddVerticalLine(deltaY);
    } else if (deltaY == 0) {
        shape->AddHorizontalLine(deltaX);
    } else {
        shape->AddLine(deltaX, deltaY);
    }
    shape->records.push_back(std::make_unique<CZR_SwfEndOfShapeRecord>());
}

} // namespace swftk
