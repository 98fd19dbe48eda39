/*
 * Round-trip tests for the bit-packed records: rectangles, colours, matrices and colour transforms
 * with and without alpha. Written serializes a record alone. RoundTrip writes one record and reads
 * it into another, checking that the read, once aligned, used exactly the bytes written.
 * LeadingCount reads back the bit-width field a record writes ahead of its values. Expected widths
 * are also checked against the byte sizes they imply.
 */
#include "swftk/ZR_SwfBitBuffer.h"
#include "swftk/ZR_SwfReader.h"
#include "swftk/ZR_SwfRecords.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace swftk;

namespace {

std::vector<std::uint8_t> Written(CZR_SwfObj& record) {
    CZR_SwfBitBuffer buffer;
    record.Write(buffer);
    return buffer.GetData();
}

// Writes the record, reads it back into `into` and checks that the read consumed the bytes.
void RoundTrip(CZR_SwfObj& record, CZR_SwfObj& into) {
    // Read can fill an object that already holds values, which lets tests see which fields a read
    // leaves alone.
    CZR_SwfBitBuffer buffer;
    record.Write(buffer);
    CZR_SwfReader reader;
    EXPECT_TRUE(reader.LoadFromBuffer(buffer));
    into.Read(reader);
    reader.AlignByte();
    EXPECT_EQ(reader.position, reader.data.size());
}

// The bit count in the first five bits of a written record.
int LeadingCount(const std::vector<std::uint8_t>& bytes, int skipBits, int countBits) {
    // Skips skipBits leading flag bits, then reads countBits unsigned: 0 and 5 for rectangles, 1
    // and 5 for matrices past the scale flag, 2 and 4 for colour transforms past their two flags.
    CZR_SwfReader reader;
    CZR_SwfBitBuffer buffer;
    buffer.AppendBytes(bytes);
    EXPECT_TRUE(reader.LoadFromBuffer(buffer));
    reader.ReadBits(skipBits, false);
    return reader.ReadBits(countBits, false);
}

} // namespace

TEST(SwfRecords, RectangleWidthsAndRoundTrip) {
    CZR_SwfRect zero(0, 0, 0, 0);
    // All zeros still use a width of 1: 00001 and four 1-bit zeros make 9 bits, so 2 bytes.
    EXPECT_EQ(Written(zero), std::vector<std::uint8_t>({0x08, 0x00}));

    CZR_SwfRect frame;
    // The last argument scales pixels to twips by 20: 550 becomes 11000.
    frame.Set(0, 0, 550, 400, true);
    EXPECT_EQ(frame.xmax, 11000);
    EXPECT_EQ(frame.ymax, 8000);
    // 11000 needs 14 bits plus a sign bit, so 15.
    EXPECT_EQ(LeadingCount(Written(frame), 0, 5), 15);

    struct Row {
        std::int32_t xmin, ymin, xmax, ymax;
        int count;
    };
    const Row rows[] = {
        {0, 0, 11000, 8000, 15}, {-20, -40, 20, 40, 7},     {-1, 0, 1, 0, 2},
        {-256, 0, 0, 0, 10},     {0, 0, 0x3FFFFFFF, 0, 31},
    };
    for (const Row& row : rows) {
        CZR_SwfRect rect(row.xmin, row.ymin, row.xmax, row.ymax);
        const auto bytes = Written(rect);
        EXPECT_EQ(LeadingCount(bytes, 0, 5), row.count);
        // A 5-bit count then four values, rounded up to whole bytes; 15 gives 65 bits, so 9 bytes.
        EXPECT_EQ(bytes.size(), (5u + 4u * row.count + 7u) / 8u);
        CZR_SwfRect back;
        RoundTrip(rect, back);
        EXPECT_EQ(back.xmin, row.xmin);
        EXPECT_EQ(back.ymin, row.ymin);
        EXPECT_EQ(back.xmax, row.xmax);
        EXPECT_EQ(back.ymax, row.ymax);
    }
}

// A value that needs 32 bits cannot be said with a 5-bit count; the record stays well formed.
TEST(SwfRecords, RectangleCountNeverOverflowsItsField) {
    // The extremes need 32 bits plus a sign, but the width is capped at 31, the most 5 bits can
    // hold.
    CZR_SwfRect huge(INT32_MIN, 0, INT32_MAX, 0);
    const auto bytes = Written(huge);
    EXPECT_EQ(LeadingCount(bytes, 0, 5), 31);
    EXPECT_EQ(bytes.size(), (5u + 4u * 31u + 7u) / 8u);
}

TEST(SwfRecords, ColoursReadAndWriteTheirChannels) {
    CZR_SwfColor color(1, 2, 3);
    // RGB writes three bytes and RGBA four, in channel order.
    EXPECT_EQ(Written(color), std::vector<std::uint8_t>({1, 2, 3}));
    CZR_SwfColorAlpha translucent(4, 5, 6, 7);
    EXPECT_EQ(Written(translucent), std::vector<std::uint8_t>({4, 5, 6, 7}));
    CZR_SwfColorAlpha back;
    RoundTrip(translucent, back);
    EXPECT_EQ(back.red, 4);
    EXPECT_EQ(back.alpha, 7);
    // SetRgb copies the three colour channels and keeps alpha.
    back.SetRgb(color);
    EXPECT_EQ(back.red, 1);
    EXPECT_EQ(back.blue, 3);
    EXPECT_EQ(back.alpha, 7);
}

TEST(SwfRecords, MatrixLayoutsAndWidths) {
    CZR_SwfMatrix plain;
    CZR_SwfBitBuffer buffer;
    plain.Write(buffer);
    // No scale, no rotation and a 5-bit translate count of 0: 7 bits, padded into one zero byte.
    EXPECT_EQ(buffer.GetBitCount(), 7u);
    EXPECT_EQ(buffer.GetData(), std::vector<std::uint8_t>({0x00}));

    CZR_SwfMatrix identity;
    identity.SetIdentity();
    // Identity scale is 1.0 in 16.16 fixed point, 0x10000, which needs 17 bits plus a sign: 18.
    EXPECT_EQ(LeadingCount(Written(identity), 1, 5), 18);

    CZR_SwfMatrix full;
    full.hasScale = true;
    // -2.0 and 0.5 in 16.16 fixed point.
    full.scaleX = -0x20000;
    full.scaleY = 0x8000;
    full.SetRotateSkew(0x1234, -0x4321, true);
    full.translateX = -2000;
    full.translateY = 1;
    CZR_SwfMatrix back;
    // A stale value before the read shows that a present rotation part overwrites it.
    back.rotateSkew0 = 99;
    RoundTrip(full, back);
    EXPECT_TRUE(back.hasScale);
    EXPECT_TRUE(back.hasRotate);
    EXPECT_EQ(back.scaleX, -0x20000);
    EXPECT_EQ(back.scaleY, 0x8000);
    EXPECT_EQ(back.rotateSkew0, 0x1234);
    EXPECT_EQ(back.rotateSkew1, -0x4321);
    EXPECT_EQ(back.translateX, -2000);
    EXPECT_EQ(back.translateY, 1);
    // The term comes back as a float: the fixed value divided by 65536.
    EXPECT_FLOAT_EQ(back.GetRotateSkew(false), 0x1234 / 65536.0f);

    // Absent parts leave their stored terms alone.
    CZR_SwfMatrix partial;
    partial.rotateSkew1 = 5;
    RoundTrip(plain, partial);
    EXPECT_EQ(partial.rotateSkew1, 5);
    EXPECT_FALSE(partial.hasRotate);

    CZR_SwfMatrix copy = full;
    EXPECT_EQ(Written(copy), Written(full));
}

TEST(SwfRecords, CreateMatrixFromScaleRotationAndTranslation) {
    std::unique_ptr<CZR_SwfMatrix> moved(CreateMatrix(100, -200, 1.0, 1.0, 0, 0));
    // Scale 1.0 and no rotation leave out both optional parts; only the translation is kept.
    EXPECT_FALSE(moved->hasScale);
    EXPECT_FALSE(moved->hasRotate);
    EXPECT_EQ(moved->translateX, 100);
    EXPECT_EQ(moved->translateY, -200);

    std::unique_ptr<CZR_SwfMatrix> scaled(CreateMatrix(0, 0, 2.0, 0.5, 0, 0));
    EXPECT_TRUE(scaled->hasScale);
    // 2.0 and 0.5 become the 16.16 values 0x20000 and 0x8000.
    EXPECT_EQ(scaled->scaleX, 0x20000);
    EXPECT_EQ(scaled->scaleY, 0x8000);

    std::unique_ptr<CZR_SwfMatrix> turned(CreateMatrix(0, 0, 1.0, 1.0, 90, 90));
    EXPECT_TRUE(turned->hasRotate);
    EXPECT_EQ(turned->rotateSkew0, 65536);
    EXPECT_EQ(turned->rotateSkew1, -65535); // -65536 + 0.5 truncates toward zero
    EXPECT_TRUE(turned->hasScale);          // cos(90 degrees) in single precision is not 1
    EXPECT_LE(std::abs(turned->scaleX), 1);
}

TEST(SwfRecords, PlainColourTransformWidthsAndSigns) {
    CZR_SwfColorTransform add;
    add.hasAdd = true;
    add.redAdd = 255;
    add.blueAdd = -255;
    const auto bytes = Written(add);
    // Two flag bits, then a 4-bit width: 255 and -255 need 8 bits plus a sign, 9.
    EXPECT_EQ(LeadingCount(bytes, 2, 4), 9);
    // The flags and width take 6 bits and three 9-bit adds 27, so 33 bits round up to 5 bytes.
    EXPECT_EQ(bytes.size(), (6u + 27u + 7u) / 8u);
    CZR_SwfColorTransform back;
    RoundTrip(add, back);
    EXPECT_EQ(back.redAdd, 255);
    EXPECT_EQ(back.blueAdd, -255);
    EXPECT_FALSE(back.hasMult);
    // A transform read without a multiply part holds multipliers of 256, which is 1.0 in 8.8 fixed
    // point.
    EXPECT_EQ(back.redMult, 256); // implied factor 1.0

    // The implied multiply terms count for the width when written again.
    CZR_SwfColorTransform small;
    small.hasAdd = true;
    small.redAdd = small.greenAdd = small.blueAdd = 1;
    CZR_SwfColorTransform readBack;
    RoundTrip(small, readBack);
    // Adds of 1 alone would need 2 bits, but the implied 256s read back need 9 + 1 = 10.
    EXPECT_EQ(LeadingCount(Written(readBack), 2, 4), 10);

    CZR_SwfColorTransform both;
    both.SetSolidColor(0x00FF8000); // blue 255, green 128, red 0
    CZR_SwfColorTransform bothBack;
    // The multipliers come back 0, so per the format's rule (channel × mult / 256 + add) the
    // result is the added colour alone: adds 0, 129 and 256 for red, green and blue.
    RoundTrip(both, bothBack);
    EXPECT_TRUE(bothBack.hasAdd && bothBack.hasMult);
    EXPECT_EQ(bothBack.redAdd, 0);
    EXPECT_EQ(bothBack.greenAdd, 129);
    EXPECT_EQ(bothBack.blueAdd, 256);
    EXPECT_EQ(bothBack.redMult, 0);
}

TEST(SwfRecords, ColourTransformBuilders) {
    CZR_SwfColorTransform plain;
    // Brightness is clamped: 1.7 gives multiplier 256 and -1.0 gives 0, with only the multiply
    // part set.
    plain.SetBrightness(1.7f);
    EXPECT_EQ(plain.redMult, 256);
    EXPECT_TRUE(plain.hasMult);
    EXPECT_FALSE(plain.hasAdd);
    plain.SetBrightness(-1.0f);
    EXPECT_EQ(plain.blueMult, 0);
    plain.SetBrightness(0.5f);
    // 0.5 × 256 = 128.
    EXPECT_EQ(plain.greenMult, 128);
    plain.redAdd = 7;
    // A tint of 0x0000FF has red in its low byte: red multiplier 256, green 0. The add terms set
    // before are kept.
    plain.SetTint(0x0000FF);
    EXPECT_EQ(plain.redMult, 256);
    EXPECT_EQ(plain.greenMult, 0);
    EXPECT_EQ(plain.redAdd, 7);

    CZR_SwfColorTransformAlpha alpha;
    alpha.SetTint(0x00FFFFFF);
    // The alpha form's tint leaves alpha at full, 256.
    EXPECT_EQ(alpha.alphaMult, 256);
    // SetAlphaMultiply changes only the alpha term; the colour multipliers stay at 256.
    alpha.SetAlphaMultiply(10, true);
    EXPECT_EQ(alpha.alphaMult, 10);
    EXPECT_EQ(alpha.redMult, 256);
    alpha.SetMultiply(1, 2, 3, 4);
    EXPECT_EQ(alpha.blueMult, 3);
    EXPECT_EQ(alpha.alphaMult, 4);
    alpha.SetAlpha(0.25f);
    // 0.25 × 256 = 64. SetAlpha also resets the colour multipliers to 256 and sets both parts.
    EXPECT_EQ(alpha.alphaMult, 64);
    EXPECT_EQ(alpha.greenMult, 256);
    EXPECT_TRUE(alpha.hasAdd && alpha.hasMult);
    // Reset zeroes the terms and clears both flags.
    alpha.Reset();
    EXPECT_EQ(alpha.alphaMult, 0);
    EXPECT_FALSE(alpha.hasMult);
}

TEST(SwfRecords, TranslucentColourTransformAlwaysGetsItsMultiplyPart) {
    CZR_SwfColorTransformAlpha addOnly;
    addOnly.hasAdd = true;
    addOnly.redAdd = -3;
    addOnly.alphaAdd = 100;
    CZR_SwfColorTransformAlpha back;
    RoundTrip(addOnly, back);
    // The alpha form always writes a multiply part, so an add-only transform reads back with the
    // multiply part set and every multiplier at 256.
    EXPECT_TRUE(back.hasMult);
    EXPECT_EQ(back.redMult, 256);
    EXPECT_EQ(back.alphaMult, 256);
    EXPECT_EQ(back.redAdd, -3);
    EXPECT_EQ(back.alphaAdd, 100);

    CZR_SwfColorTransformAlpha again;
    RoundTrip(back, again);
    EXPECT_EQ(again.alphaMult, 256);
    EXPECT_EQ(again.alphaAdd, 100);
    // Once it has gone through this, a second round trip writes the same bytes.
    EXPECT_EQ(Written(again), Written(back));
}

TEST(SwfRecords, ColourTransformCountIsLimitedToFifteen) {
    CZR_SwfColorTransformAlpha wide;
    wide.hasMult = true;
    // 0x12345 needs 17 bits plus a sign, but the 4-bit width field caps it at 15.
    wide.redMult = 0x12345;
    EXPECT_EQ(LeadingCount(Written(wide), 2, 4), 15);
    CZR_SwfColorTransformAlpha copy = wide;
    EXPECT_EQ(Written(copy), Written(wide));
}
