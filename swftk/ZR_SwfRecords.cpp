/*
 * Reads and writes the small building records of a movie: rectangles, RGB and RGBA colours,
 * matrices and colour transforms. Each Read pulls bit fields from a CZR_SwfReader and returns how
 * far its position moved. Each Write puts the same fields into a CZR_SwfBitBuffer and returns how
 * many bytes the buffer grew. Writers pick the width of signed fields from the values themselves,
 * via SignedWidth, capped by what the count field can express. The colour slot holds either an RGB
 * or an RGBA colour, and get() hands back whichever it holds.
 */
#include "swftk/ZR_SwfRecords.h"

#include "swftk/ZR_SwfBitBuffer.h"
#include "swftk/ZR_SwfReader.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>

namespace swftk {

namespace {

// |value| without overflow for INT32_MIN.
std::uint32_t Magnitude(std::int32_t value) {
    // Negating in unsigned arithmetic maps INT32_MIN to 2147483648u, where int negation would
    // overflow.
    return value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
}

// Width of a signed field holding every term; a 5-bit count field cannot say more than 31.
int SignedWidth(std::initializer_list<std::int32_t> terms, int limit) {
    std::uint32_t largest = 0;
    for (std::int32_t term : terms) {
        largest = std::max(largest, Magnitude(term));
    }
    // The limit is what the count field can store: 31 for a 5-bit count, 15 for a 4-bit one. Wider
    // values are written in the capped width.
    return std::min(BitsNeeded(largest, true), limit);
}

std::int64_t BytesRead(const CZR_SwfReader& reader, std::uint64_t before) {
    return static_cast<std::int64_t>(reader.position - before);
}

std::int64_t BytesWritten(const CZR_SwfBitBuffer& buffer, std::size_t before) {
    return static_cast<std::int64_t>(buffer.GetByteCount() - before);
}

// Truncates toward zero, saturating instead of overflowing.
std::int32_t ToInt32(double value) {
    // NaN is the only value unequal to itself, and it gives 0. Clamping keeps the cast defined:
    // 3e9 becomes 2147483647.
    if (!(value == value)) {
        return 0;
    }
    value = std::clamp(value, -2147483648.0, 2147483647.0);
    return static_cast<std::int32_t>(value);
}

// A channel of 0..255 scaled to 0..256.
std::int32_t ScaledChannel(std::uint32_t color, int shift) {
    const std::uint32_t channel = (color >> shift) & 0xFF;
    // Example: channel 255 gives 256.5, truncated to 256. Channel 128 gives 128.502 + 0.5, which
    // is 129. Channel 0 stays 0.
    return static_cast<std::int32_t>(channel * 256.0 / 255.0 + 0.5);
}

// A factor clamped to 0..1 as a multiply term.
std::int32_t FactorTerm(float factor) {
    const float clamped = std::isnan(factor) ? 0.0f : std::clamp(factor, 0.0f, 1.0f);
    // Example: 0.5 gives 128.5, truncated to 128. A factor of 1 or more gives 256. NaN or a
    // negative factor gives 0.
    return static_cast<std::int32_t>(clamped * 256.0f + 0.5f);
}

constexpr int kCountLimit = 31;
constexpr int kTransformCountLimit = 15;

// Colour transform terms share one signed width; multiply terms come before add terms.
void WriteTransformTerms(CZR_SwfBitBuffer& buffer, bool hasAdd, bool hasMult,
                         std::initializer_list<std::int32_t> mult,
                         std::initializer_list<std::int32_t> add) {
    // One width serves both groups and is taken from all six or eight terms, even a group whose
    // flag is off. The field is 4 bits, hence the cap of 15.
    const int count =
        std::max(SignedWidth(mult, kTransformCountLimit), SignedWidth(add, kTransformCountLimit));
    // The order of the fields is fixed: add flag, multiply flag, 4-bit count, then multiply terms
    // before add terms. ReadTransformTerms is called in that same order.
    buffer.WriteBits(hasAdd ? 1 : 0, 1);
    buffer.WriteBits(hasMult ? 1 : 0, 1);
    buffer.WriteBits(count, 4);
    auto writeTerms = [&](std::initializer_list<std::int32_t> terms) {
        for (std::int32_t term : terms) {
            buffer.WriteBits(static_cast<std::uint32_t>(term), count);
        }
    };
    if (hasMult) {
        writeTerms(mult);
    }
    if (hasAdd) {
        writeTerms(add);
    }
}

void ReadTransformTerms(CZR_SwfReader& reader, int count,
                        std::initializer_list<std::int32_t*> terms) {
    // Terms are read in the order of the list, each as a signed field of count bits, so the order
    // of the list must match the record.
    for (std::int32_t* term : terms) {
        *term = reader.ReadBits(count, true);
    }
}

} // namespace

// --- Rectangle

void CZR_SwfRect::Set(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                      bool inPixels) {
    // Pixels become twips at 20 per pixel, so 100 becomes 2000. The multiplication is done
    // unsigned so that a huge value wraps instead of overflowing a signed int.
    const std::int32_t factor = inPixels ? 20 : 1;
    xmin = static_cast<std::int32_t>(static_cast<std::uint32_t>(x0) * factor);
    ymin = static_cast<std::int32_t>(static_cast<std::uint32_t>(y0) * factor);
    xmax = static_cast<std::int32_t>(static_cast<std::uint32_t>(x1) * factor);
    ymax = static_cast<std::int32_t>(static_cast<std::uint32_t>(y1) * factor);
}

std::int64_t CZR_SwfRect::Read(CZR_SwfReader& reader) {
    const std::uint64_t before = reader.position;
    // The field order is one 5-bit count, then xmin, xmax, ymin, ymax in that width. Nothing
    // aligns here, so the reader may end mid-byte.
    const int count = reader.ReadBits(5, false);
    xmin = reader.ReadBits(count, true);
    xmax = reader.ReadBits(count, true);
    ymin = reader.ReadBits(count, true);
    ymax = reader.ReadBits(count, true);
    return BytesRead(reader, before);
}

std::int64_t CZR_SwfRect::Write(CZR_SwfBitBuffer& buffer) {
    const std::size_t before = buffer.GetByteCount();
    const int count = SignedWidth({xmin, xmax, ymin, ymax}, kCountLimit);
    buffer.WriteBits(count, 5);
    for (std::int32_t value : {xmin, xmax, ymin, ymax}) {
        buffer.WriteBits(static_cast<std::uint32_t>(value), count);
    }
    // The rectangle is padded to a whole byte, so whatever follows it in the buffer starts on a
    // byte boundary.
    buffer.Align();
    return BytesWritten(buffer, before);
}

// --- Colours

std::int64_t CZR_SwfColor::Read(CZR_SwfReader& reader) {
    const std::uint64_t before = reader.position;
    red = reader.ReadUI8();
    green = reader.ReadUI8();
    blue = reader.ReadUI8();
    return BytesRead(reader, before);
}

std::int64_t CZR_SwfColor::Write(CZR_SwfBitBuffer& buffer) {
    const std::size_t before = buffer.GetByteCount();
    buffer.WriteUI8(red);
    buffer.WriteUI8(green);
    buffer.WriteUI8(blue);
    return BytesWritten(buffer, before);
}

void CZR_SwfColor::SetRgb(const CZR_SwfColor& other) {
    red = other.red;
    green = other.green;
    blue = other.blue;
}

std::int64_t CZR_SwfColorAlpha::Read(CZR_SwfReader& reader) {
    const std::uint64_t before = reader.position;
    CZR_SwfColor::Read(reader);
    alpha = reader.ReadUI8();
    return BytesRead(reader, before);
}

std::int64_t CZR_SwfColorAlpha::Write(CZR_SwfBitBuffer& buffer) {
    const std::size_t before = buffer.GetByteCount();
    CZR_SwfColor::Write(buffer);
    buffer.WriteUI8(alpha);
    return BytesWritten(buffer, before);
}

// --- Colour slot

CZR_SwfColorSlot& CZR_SwfColorSlot::operator=(const CZR_SwfColor& color) {
    // An RGBA source keeps its alpha. Any other colour is copied as RGB only.
    if (const auto* withAlpha = dynamic_cast<const CZR_SwfColorAlpha*>(&color)) {
        held.emplace<CZR_SwfColorAlpha>(*withAlpha);
    } else {
        held.emplace<CZR_SwfColor>(color.red, color.green, color.blue);
    }
    return *this;
}

CZR_SwfColor& CZR_SwfColorSlot::Emplace(bool hasAlpha) {
    if (hasAlpha) {
        // A new RGBA colour is opaque black, with alpha 255. A new RGB colour is black.
        return held.emplace<CZR_SwfColorAlpha>(0, 0, 0, 255);
    }
    return held.emplace<CZR_SwfColor>(0, 0, 0);
}

CZR_SwfColor* CZR_SwfColorSlot::get() {
    // The RGBA alternative is checked first. The result is null when the slot holds neither
    // colour.
    if (auto* withAlpha = std::get_if<CZR_SwfColorAlpha>(&held)) {
        return withAlpha;
    }
    return std::get_if<CZR_SwfColor>(&held);
}

const CZR_SwfColor* CZR_SwfColorSlot::get() const {
    if (const auto* withAlpha = std::get_if<CZR_SwfColorAlpha>(&held)) {
        return withAlpha;
    }
    return std::get_if<CZR_SwfColor>(&held);
}

// --- Matrix

std::int64_t CZR_SwfMatrix::Read(CZR_SwfReader& reader) {
    const std::uint64_t before = reader.position;
    // Scale and rotate are each optional, behind a 1-bit flag with their own 5-bit count.
    // Translation is always present, with its own count.
    hasScale = reader.ReadBits(1, false) != 0;
    if (hasScale) {
        const int count = reader.ReadBits(5, false);
        scaleX = reader.ReadBits(count, true);
        scaleY = reader.ReadBits(count, true);
    }
    hasRotate = reader.ReadBits(1, false) != 0;
    if (hasRotate) {
        const int count = reader.ReadBits(5, false);
        rotateSkew0 = reader.ReadBits(count, true);
        rotateSkew1 = reader.ReadBits(count, true);
    }
    const int count = reader.ReadBits(5, false);
    translateX = reader.ReadBits(count, true);
    translateY = reader.ReadBits(count, true);
    return BytesRead(reader, before);
}

std::int64_t CZR_SwfMatrix::Write(CZR_SwfBitBuffer& buffer) {
    const std::size_t before = buffer.GetByteCount();
    auto writePair = [&buffer](std::int32_t first, std::int32_t second) {
        const int count = SignedWidth({first, second}, kCountLimit);
        buffer.WriteBits(count, 5);
        buffer.WriteBits(static_cast<std::uint32_t>(first), count);
        buffer.WriteBits(static_cast<std::uint32_t>(second), count);
    };
    buffer.WriteBits(hasScale ? 1 : 0, 1);
    if (hasScale) {
        writePair(scaleX, scaleY);
    }
    buffer.WriteBits(hasRotate ? 1 : 0, 1);
    if (hasRotate) {
        writePair(rotateSkew0, rotateSkew1);
    }
    // A zero translation is written as a count of 0 and no value bits, which is five bits in all.
    if (translateX == 0 && translateY == 0) {
        buffer.WriteBits(0, 5);
    } else {
        writePair(translateX, translateY);
    }
    return BytesWritten(buffer, before);
}

void CZR_SwfMatrix::SetIdentity() {
    hasScale = true;
    // 0x10000 is 1.0 in 16.16 fixed point. hasScale stays true, so even the identity writes its
    // scale pair.
    scaleX = 0x10000;
    scaleY = 0x10000;
    hasRotate = false;
    translateX = 0;
    translateY = 0;
}

void CZR_SwfMatrix::SetRotateSkew0(std::int32_t value, bool rotate) {
    rotateSkew0 = value;
    hasRotate = rotate;
}

void CZR_SwfMatrix::SetRotateSkew1(std::int32_t value, bool rotate) {
    rotateSkew1 = value;
    hasRotate = rotate;
}

void CZR_SwfMatrix::SetRotateSkew(std::int32_t value, std::int32_t second, bool rotate) {
    rotateSkew0 = value;
    rotateSkew1 = second;
    hasRotate = rotate;
}

float CZR_SwfMatrix::GetRotateSkew(bool second) const {
    // 16.16 fixed point to float: 32768 becomes 0.5.
    return static_cast<float>(second ? rotateSkew1 : rotateSkew0) / 65536.0f;
}

CZR_SwfMatrix* CreateMatrix(std::int32_t translateX, std::int32_t translateY, double scaleX,
                            double scaleY, double angleX, double angleY) {
    // The matrix is returned as a raw pointer from new, so the caller owns it. Angles are in
    // degrees.
    auto* matrix = new CZR_SwfMatrix();
    if (angleX != 0.0 || angleY != 0.0) {
        constexpr float kRadians = std::numbers::pi_v<float> / 180.0f;
        const float radX = static_cast<float>(angleX) * kRadians;
        const float radY = static_cast<float>(angleY) * kRadians;
        // Example: angleX 90 and scaleX 1 give rotateSkew0 = 65536. scaleX then becomes cos(90°),
        // which is about 0, so the scale written below rounds to 0. Adding 0.5 before truncation
        // rounds only positive values to nearest.
        matrix->rotateSkew0 = ToInt32(std::sin(radX) * scaleX * 65536.0 + 0.5);
        matrix->rotateSkew1 = ToInt32(-std::sin(radY) * scaleY * 65536.0 + 0.5);
        matrix->hasRotate = true;
        scaleX = std::cos(radX) * scaleX;
        scaleY = std::cos(radY) * scaleY;
    }
    // A scale of exactly 1.0 on both axes sets no scale fields, leaving hasScale as the
    // constructor gave it.
    if (scaleX != 1.0 || scaleY != 1.0) {
        matrix->scaleX = ToInt32(scaleX * 65536.0 + 0.5);
        matrix->scaleY = ToInt32(scaleY * 65536.0 + 0.5);
        matrix->hasScale = true;
    }
    matrix->translateX = translateX;
    matrix->translateY = translateY;
    return matrix;
}

// --- Colour transforms

std::int64_t CZR_SwfColorTransform::Read(CZR_SwfReader& reader) {
    const std::uint64_t before = reader.position;
    // Reset clears every term first. A missing multiply group means 256, which is 1.0 in 8.8. A
    // missing add group stays 0.
    Reset();
    hasAdd = reader.ReadBits(1, false) != 0;
    hasMult = reader.ReadBits(1, false) != 0;
    const int count = reader.ReadBits(4, false);
    if (hasMult) {
        ReadTransformTerms(reader, count, {&redMult, &greenMult, &blueMult});
    } else {
        redMult = greenMult = blueMult = 256;
    }
    if (hasAdd) {
        ReadTransformTerms(reader, count, {&redAdd, &greenAdd, &blueAdd});
    }
    return BytesRead(reader, before);
}

std::int64_t CZR_SwfColorTransform::Write(CZR_SwfBitBuffer& buffer) {
    const std::size_t before = buffer.GetByteCount();
    WriteTransformTerms(buffer, hasAdd, hasMult, {redMult, greenMult, blueMult},
                        {redAdd, greenAdd, blueAdd});
    return BytesWritten(buffer, before);
}

void CZR_SwfColorTransform::Reset() {
    redMult = greenMult = blueMult = 0;
    redAdd = greenAdd = blueAdd = 0;
    hasAdd = hasMult = false;
}

void CZR_SwfColorTransform::SetMultiply(std::int32_t red, std::int32_t green, std::int32_t blue) {
    redMult = red;
    greenMult = green;
    blueMult = blue;
}

void CZR_SwfColorTransform::SetSolidColor(std::uint32_t color) {
    // Multiply terms of 0 drop the original colour, and the add terms paint the new one. Red comes
    // from the low byte: 0x0000FF gives a red add of 256 and green and blue adds of 0.
    redMult = greenMult = blueMult = 0;
    redAdd = ScaledChannel(color, 0);
    greenAdd = ScaledChannel(color, 8);
    blueAdd = ScaledChannel(color, 16);
    hasAdd = hasMult = true;
}

void CZR_SwfColorTransform::SetBrightness(float factor) {
    // Example: a factor of 0.5 makes every multiply term 128. The adds are cleared and their group
    // is not written.
    redMult = greenMult = blueMult = FactorTerm(factor);
    redAdd = greenAdd = blueAdd = 0;
    hasMult = true;
    hasAdd = false;
}

void CZR_SwfColorTransform::SetTint(std::uint32_t color) {
    // The adds are left as they are, but hasAdd is false, so Write leaves them out.
    redMult = ScaledChannel(color, 0);
    greenMult = ScaledChannel(color, 8);
    blueMult = ScaledChannel(color, 16);
    hasMult = true;
    hasAdd = false;
}

std::int64_t CZR_SwfColorTransformAlpha::Read(CZR_SwfReader& reader) {
    const std::uint64_t before = reader.position;
    Reset();
    hasAdd = reader.ReadBits(1, false) != 0;
    hasMult = reader.ReadBits(1, false) != 0;
    const int count = reader.ReadBits(4, false);
    if (hasMult) {
        ReadTransformTerms(reader, count, {&redMult, &greenMult, &blueMult, &alphaMult});
    } else {
        redMult = greenMult = blueMult = alphaMult = 256;
    }
    // SetAlphaMultiply sets hasMult, so a transform read without multiply terms is written back
    // with its multiply terms of 256.
    SetAlphaMultiply(alphaMult, false);
    if (hasAdd) {
        ReadTransformTerms(reader, count, {&redAdd, &greenAdd, &blueAdd, &alphaAdd});
    }
    return BytesRead(reader, before);
}

std::int64_t CZR_SwfColorTransformAlpha::Write(CZR_SwfBitBuffer& buffer) {
    const std::size_t before = buffer.GetByteCount();
    WriteTransformTerms(buffer, hasAdd, hasMult, {redMult, greenMult, blueMult, alphaMult},
                        {redAdd, greenAdd, blueAdd, alphaAdd});
    return BytesWritten(buffer, before);
}

void CZR_SwfColorTransformAlpha::Reset() {
    CZR_SwfColorTransform::Reset();
    alphaMult = 0;
    alphaAdd = 0;
}

void CZR_SwfColorTransformAlpha::SetSolidColor(std::uint32_t color) {
    // Alpha is set to pass through unchanged, with multiply 256 and add 0, before the RGB part is
    // set by the base.
    alphaMult = 256;
    alphaAdd = 0;
    CZR_SwfColorTransform::SetSolidColor(color);
}

void CZR_SwfColorTransformAlpha::SetBrightness(float factor) {
    alphaMult = 256;
    alphaAdd = 0;
    CZR_SwfColorTransform::SetBrightness(factor);
}

void CZR_SwfColorTransformAlpha::SetTint(std::uint32_t color) {
    alphaMult = 256;
    alphaAdd = 0;
    CZR_SwfColorTransform::SetTint(color);
}

// With resetRgb, the RGB multiply terms become 256, so only alpha is scaled.
void CZR_SwfColorTransformAlpha::SetAlphaMultiply(std::int32_t value, bool resetRgb) {
    alphaMult = value;
    if (resetRgb) {
        redMult = greenMult = blueMult = 256;
    }
    hasMult = true;
}

void CZR_SwfColorTransformAlpha::SetMultiply(std::int32_t red, std::int32_t green,
                                             std::int32_t blue, std::int32_t alpha) {
    CZR_SwfColorTransform::SetMultiply(red, green, blue);
    SetAlphaMultiply(alpha, false);
}

void CZR_SwfColorTransformAlpha::SetAlpha(float factor) {
    // Example: a factor of 0.25 gives an alphaMult of 64, and RGB is kept at 256. hasAdd is set,
    // so the add terms are written with whatever they hold.
    alphaMult = FactorTerm(factor);
    redMult = greenMult = blueMult = 256;
    hasMult = true;
    hasAdd = true;
}

} // namespace swftk
