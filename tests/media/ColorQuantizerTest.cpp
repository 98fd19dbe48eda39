#include "media/ZR_ColorQuantizer.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

struct Quantized {
    std::unique_ptr<unsigned char[]> indices;
    Bytes palette = Bytes(4 * 256, 0xEE);
    int count = -1;
};

Quantized Quantize(const Bytes& rgb, int width, int height, int maxColors) {
    Quantized q;
    q.indices.reset(
        ZR_QuantizeImage(rgb.data(), width, height, maxColors, q.palette.data(), &q.count));
    return q;
}

Bytes Distinct(int count) {
    Bytes rgb;
    for (int i = 0; i < count; ++i) {
        rgb.insert(rgb.end(), {uint8_t(i * 37), uint8_t(i * 11 + (i >> 8) * 128), uint8_t(i * 3)});
    }
    return rgb;
}

struct QuantizeCase {
    const char* name;
    Bytes rgb;
    int width;
    int height;
    int maxColors;
    int expectedCount; // -1: at most maxColors, at least 1
    Bytes expectedPalette;
};

void PrintTo(const QuantizeCase& c, std::ostream* out) {
    *out << c.name;
}

class QuantizeTable : public testing::TestWithParam<QuantizeCase> {};

TEST_P(QuantizeTable, PaletteAndIndices) {
    const QuantizeCase& c = GetParam();
    const Quantized q = Quantize(c.rgb, c.width, c.height, c.maxColors);
    ASSERT_NE(nullptr, q.indices);
    if (c.expectedCount >= 0) {
        EXPECT_EQ(c.expectedCount, q.count);
    } else {
        EXPECT_GE(q.count, 1);
        EXPECT_LE(q.count, c.maxColors);
    }
    if (!c.expectedPalette.empty()) {
        EXPECT_EQ(c.expectedPalette, Bytes(q.palette.begin(), q.palette.begin() + 4 * q.count));
    }
    for (int i = 0; i < c.width * c.height; ++i) {
        ASSERT_LT(q.indices[size_t(i)], std::max(q.count, 1)) << "pixel " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuantizeTable,
    testing::Values(QuantizeCase{"OneColour",
                                 {10, 20, 30, 10, 20, 30, 10, 20, 30, 10, 20, 30},
                                 2,
                                 2,
                                 16,
                                 1,
                                 {30, 20, 10, 0}},
                    QuantizeCase{"ThreeHundredColours", Distinct(300), 300, 1, 256, -1, {}},
                    QuantizeCase{
                        "LowBitTwins", {100, 50, 200, 101, 51, 201}, 2, 1, 8, 1, {201, 51, 101, 0}},
                    QuantizeCase{"OneColourAllowed", Distinct(50), 10, 5, 1, 1, {}},
                    QuantizeCase{"ManyColoursFewSlots", Distinct(1000), 100, 10, 4, -1, {}},
                    QuantizeCase{"Empty", {}, 0, 0, 256, 0, {}}),
    [](const testing::TestParamInfo<QuantizeCase>& info) { return info.param.name; });

TEST(ColorQuantizer, OneColourIndicesAreAllZero) {
    const Bytes rgb(3 * 12, 7);
    const Quantized q = Quantize(rgb, 4, 3, 256);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(0, q.indices[size_t(i)]);
    }
}

TEST(ColorQuantizer, MaxColorsOutsideOneTo256IsRefused) {
    const Bytes rgb = Distinct(4);
    for (const int maxColors : {0, -1, 257, 1000}) {
        Quantized q = Quantize(rgb, 2, 2, maxColors);
        EXPECT_EQ(nullptr, q.indices) << maxColors;
        EXPECT_EQ(0, q.count) << maxColors;
    }
    Quantized q = Quantize(rgb, -1, 2, 16);
    EXPECT_EQ(nullptr, q.indices);
}

TEST(ColorQuantizer, ReduceToZeroOrLessEndsWithOneLeaf) {
    for (const int target : {0, -5}) {
        CZR_ColorQuantizer quantizer;
        for (int i = 0; i < 200; ++i) {
            quantizer.AddColor(unsigned(i * 7), unsigned(i * 13), unsigned(i));
        }
        quantizer.ReduceTo(target);
        EXPECT_TRUE(quantizer.root->leaf) << target;
        EXPECT_EQ(1, quantizer.leafCount) << target;
        EXPECT_EQ(1, quantizer.nodeCount) << target;
        EXPECT_EQ(200u, quantizer.root->pixelCount);
    }
    CZR_ColorQuantizer empty;
    empty.ReduceTo(0);
    unsigned char entry[4];
    int count = 0;
    EXPECT_EQ(0, empty.GetPalette(entry, &count, 0));
}

TEST(ColorQuantizer, ReducingKeepsEveryPixelCounted) {
    CZR_ColorQuantizer quantizer;
    const Bytes rgb = Distinct(700);
    for (size_t i = 0; i < rgb.size(); i += 3) {
        quantizer.AddColor(rgb[i], rgb[i + 1], rgb[i + 2]);
    }
    unsigned char entries[4 * 16];
    int counts[16] = {};
    const int n = quantizer.GetPalette(entries, counts, 16);
    ASSERT_GE(n, 1);
    ASSERT_LE(n, 16);
    int total = 0;
    for (int i = 0; i < n; ++i) {
        total += counts[i];
    }
    EXPECT_EQ(700, total);
}

TEST(ColorQuantizer, NoisyPictureStaysUnderTheNodeLimit) {
    CZR_ColorQuantizer quantizer;
    uint32_t seed = 99;
    int most = 0;
    for (int i = 0; i < 200000; ++i) {
        seed = seed * 1664525 + 1013904223;
        quantizer.AddColor(seed >> 8, seed >> 16, seed >> 24);
        most = std::max(most, quantizer.nodeCount);
    }
    EXPECT_LE(most, CZR_ColorQuantizer::kMaxNodes);
    EXPECT_EQ(200000u, quantizer.root->pixelCount);
    unsigned char entries[4 * 256];
    int counts[256] = {};
    EXPECT_LE(quantizer.GetPalette(entries, counts, 256), 256);
}

struct NearestCase {
    const char* name;
    Bytes entries;
    int c1, c2, c3;
    int expected;
};

void PrintTo(const NearestCase& c, std::ostream* out) {
    *out << c.name;
}

class NearestTable : public testing::TestWithParam<NearestCase> {};

TEST_P(NearestTable, Index) {
    const NearestCase& c = GetParam();
    const ZR_Palette palette{c.entries.data(), int(c.entries.size() / 4)};
    EXPECT_EQ(c.expected, ZR_NearestPaletteIndex(&palette, c.c1, c.c2, c.c3));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NearestTable,
    testing::Values(NearestCase{"EqualEntriesFirstWins", {9, 9, 9, 0, 9, 9, 9, 0}, 9, 9, 9, 0},
                    NearestCase{"ClampedLowAndHigh", {5, 255, 0, 0, 0, 255, 0, 0}, -5, 300, 0, 1},
                    NearestCase{
                        "Closest", {0, 0, 0, 0, 200, 200, 200, 0, 90, 90, 90, 0}, 100, 100, 100, 2},
                    NearestCase{"EmptyPalette", {}, 1, 2, 3, 0}),
    [](const testing::TestParamInfo<NearestCase>& info) { return info.param.name; });

} // namespace
