// The transparent window's double render: telling alpha and colour from a render over white and
// one over black, and the buffers kept between updates.

#include "platform/toolbox/QuickDraw.h"
#include "platform/toolbox/Toolbox.h"
#include "runtime/ZR_TransparentRender.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

namespace tb = zr::tb;
using Pixel = std::array<uint8_t, 4>; // A, R, G, B

struct RenderCase {
    const char* name;
    Pixel overWhite;
    Pixel overBlack;
    Pixel premultiplied;
};

void PrintTo(const RenderCase& c, std::ostream* out) {
    *out << c.name;
}

// Renders of a player that lays its pixels over what the buffer holds (source over).
const RenderCase kRenderCases[] = {
    {"untouched", {255, 255, 255, 255}, {255, 0, 0, 0}, {0, 0, 0, 0}},
    {"opaqueRed", {255, 255, 0, 0}, {255, 255, 0, 0}, {255, 255, 0, 0}},
    {"opaqueWhite", {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}},
    {"opaqueBlack", {255, 0, 0, 0}, {255, 0, 0, 0}, {255, 0, 0, 0}},
    // 0x80 black: 255 x 127/255 of the white shows through.
    {"halfBlack", {255, 127, 127, 127}, {255, 0, 0, 0}, {128, 0, 0, 0}},
    {"halfRed", {255, 255, 127, 127}, {255, 128, 0, 0}, {128, 128, 0, 0}},
    {"quarterGreen", {255, 191, 255, 191}, {255, 0, 64, 0}, {64, 0, 64, 0}},
    // Renders that disagree between channels never give a colour above the alpha.
    {"unevenChannels", {255, 200, 100, 255}, {255, 100, 100, 0}, {255, 100, 100, 0}},
    // A render darker over white than over black cannot come from compositing: opaque.
    {"inverted", {255, 10, 10, 10}, {255, 90, 90, 90}, {255, 90, 90, 90}},
};

class CombineRenders : public ::testing::TestWithParam<RenderCase> {};

TEST_P(CombineRenders, GivesAlphaAndPremultipliedColour) {
    const RenderCase& c = GetParam();
    Pixel out{};
    ZR_CombineRenders(c.overWhite, c.overBlack, out);
    EXPECT_EQ(out, c.premultiplied);
    // In place over the render over white, as the window does it.
    Pixel inPlace = c.overWhite;
    ZR_CombineRenders(inPlace, c.overBlack, inPlace);
    EXPECT_EQ(inPlace, c.premultiplied);
}

INSTANTIATE_TEST_SUITE_P(Pixels, CombineRenders, ::testing::ValuesIn(kRenderCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CombineRendersSpans, StopsAtTheShortestSpanAndWholePixels) {
    const std::vector<uint8_t> white(12, 0xFF), black{255, 0, 0, 0, 255, 0, 0, 0, 255, 0};
    std::vector<uint8_t> out(12, 0xAA);
    ZR_CombineRenders(white, black, out);
    // Two whole pixels in the black render; the rest of `out` is left alone.
    EXPECT_EQ(out, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0xAA, 0xAA, 0xAA, 0xAA}));
}

class PortDraw : public ::testing::Test {
protected:
    void SetUp() override { tb::ResetToolbox(); }
    void TearDown() override {
        tb::DisposeGWorld(world_);
        tb::ResetToolbox();
    }
    tb::GWorldPtr world_{};
};

TEST_F(PortDraw, WritesStraightAlphaClippedToThePort) {
    ASSERT_EQ(tb::NewGWorld(&world_, 32, tb::MakeRect(0, 0, 2, 1)), tb::noErr);
    // Three pixels for a port two wide: the third is clipped away.
    const std::vector<uint8_t> premultiplied{128, 128, 0, 64, 0, 0, 0, 0, 255, 1, 2, 3};
    ZR_DrawPremultipliedToPort(premultiplied, 3, 1, world_);
    EXPECT_EQ(tb::GetPixel32(world_, 0, 0), 0x80FF0080u);
    EXPECT_EQ(tb::GetPixel32(world_, 1, 0), 0x00000000u);
    // Too few pixels for the size given: nothing is drawn.
    tb::SetPixel32(world_, 0, 0, 0xFF123456);
    ZR_DrawPremultipliedToPort(std::span(premultiplied).first(4), 2, 1, world_);
    EXPECT_EQ(tb::GetPixel32(world_, 0, 0), 0xFF123456u);
}

TEST(TransparentBuffers, AreRebuiltOnlyWhenTheSizeChanges) {
    CZR_TransparentBuffers buffers;
    EXPECT_TRUE(buffers.Resize(4, 3));
    const NPPixelPort white = buffers.PrepareOverWhite();
    const NPPixelPort black = buffers.PrepareOverBlack();
    EXPECT_EQ(white.width, 4);
    EXPECT_EQ(white.height, 3);
    EXPECT_EQ(white.rowBytes, 16);
    EXPECT_NE(white.baseAddr, black.baseAddr);
    EXPECT_EQ(white.baseAddr[0], 0xFF);
    EXPECT_EQ(white.baseAddr[47], 0xFF);
    EXPECT_EQ(black.baseAddr[0], 0xFF); // opaque black
    EXPECT_EQ(black.baseAddr[47], 0x00);

    EXPECT_FALSE(buffers.Resize(4, 3));
    EXPECT_EQ(buffers.PrepareOverWhite().baseAddr, white.baseAddr);
    EXPECT_TRUE(buffers.Resize(5, 3));
    EXPECT_EQ(buffers.PrepareOverWhite().rowBytes, 20);

    // Nothing drawn on either: every pixel is untouched, so fully transparent.
    buffers.PrepareOverBlack();
    for (const uint8_t byte : buffers.Combine())
        EXPECT_EQ(byte, 0);
    EXPECT_EQ(buffers.Combine().size(), 5u * 3 * 4);

    EXPECT_TRUE(buffers.Resize(-1, 3));
    EXPECT_EQ(buffers.PrepareOverWhite().baseAddr, nullptr);
    EXPECT_TRUE(buffers.Combine().empty());
}

} // namespace
