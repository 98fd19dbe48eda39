// The colours a decoded frame is tagged with, as the scaler takes them: a tag a file gives that
// names no colour space or range the libraries know (decoders copy it unchecked) converts as an
// untagged frame does.

#include "platform/media/FrameConversion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <type_traits>
#include <vector>

namespace zr::media {
namespace {

constexpr int kSide = 16;

// A frame of one saturated colour, far from grey, so that the coefficients change its pixels.
FramePtr ColouredFrame() {
    FramePtr frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = kSide;
    frame->height = kSide;
    if (av_frame_get_buffer(frame.get(), 0) < 0) {
        return nullptr;
    }
    const int values[] = {80, 60, 220};
    for (int plane = 0; plane < 3; ++plane) {
        const int rows = plane == 0 ? kSide : kSide / 2;
        for (int y = 0; y < rows; ++y) {
            std::memset(frame->data[plane] + y * frame->linesize[plane], values[plane],
                        size_t(plane == 0 ? kSide : kSide / 2));
        }
    }
    return frame;
}

// Stores `value` in an enum field as a decoder copies a file's tag, whatever members it has.
template <typename Enum> void Tag(Enum& field, std::underlying_type_t<Enum> value) {
    std::memcpy(&field, &value, sizeof value);
}

// The frame as BGRA pixels, through a scaler of its own given the frame's colours.
std::vector<uint8_t> Converted(const AVFrame* frame) {
    std::unique_ptr<SwsContext, SwsFree> scaler(
        sws_getContext(kSide, kSide, AV_PIX_FMT_YUV420P, kSide, kSide, AV_PIX_FMT_BGRA, SWS_POINT,
                       nullptr, nullptr, nullptr));
    std::vector<uint8_t> pixels(size_t(kSide * kSide * 4));
    ScalerRows rows;
    if (!scaler ||
        !ScaleInto(scaler.get(), frame, rows, kSide * 4, kSide, pixels.data(), kSide * 4)) {
        return {};
    }
    return pixels;
}

struct TagCase {
    const char* name;
    std::underlying_type_t<AVColorSpace> space;
    std::underlying_type_t<AVColorRange> range;
};

void PrintTo(const TagCase& c, std::ostream* out) {
    *out << c.name;
}

class FrameColoursTest : public ::testing::TestWithParam<TagCase> {};

TEST_P(FrameColoursTest, AnUnknownTagConvertsAsNoTag) {
    const FramePtr untagged = ColouredFrame();
    FramePtr tagged = ColouredFrame();
    ASSERT_TRUE(untagged && tagged);
    Tag(tagged->colorspace, GetParam().space);
    Tag(tagged->color_range, GetParam().range);
    const std::vector<uint8_t> plain = Converted(untagged.get());
    ASSERT_FALSE(plain.empty());
    EXPECT_EQ(Converted(tagged.get()), plain);
}

INSTANTIATE_TEST_SUITE_P(
    Tags, FrameColoursTest,
    ::testing::Values(TagCase{"space_past_every_member", 50, AVCOL_RANGE_UNSPECIFIED},
                      TagCase{"space_of_a_byte", 255, AVCOL_RANGE_UNSPECIFIED},
                      TagCase{"range_past_every_member", AVCOL_SPC_UNSPECIFIED, 7},
                      TagCase{"both", 200, 200}),
    [](const auto& info) { return std::string(info.param.name); });

// The tag the scaler knows does change the colours, so the cases above see them taken.
TEST(FrameColoursKnownTest, ATagOfHdMovieColoursIsTaken) {
    const FramePtr untagged = ColouredFrame();
    FramePtr tagged = ColouredFrame();
    ASSERT_TRUE(untagged && tagged);
    tagged->colorspace = AVCOL_SPC_BT709;
    const std::vector<uint8_t> plain = Converted(untagged.get());
    ASSERT_FALSE(plain.empty());
    EXPECT_NE(Converted(tagged.get()), plain);
}

} // namespace
} // namespace zr::media
