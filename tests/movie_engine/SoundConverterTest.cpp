// The engine's one sound conversion on frames made here: a change of format on the way loses
// nothing, mono made stereo keeps its samples, and what cannot be converted is refused.

#include "platform/media/SoundConverter.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace zr::media_test {
namespace {

using media::FramePtr;
using media::SoundConverter;

struct Shape {
    AVSampleFormat format;
    int rate;
    int channels; // in the usual layout of their count
};

const Shape kMono44 = {AV_SAMPLE_FMT_S16, 44100, 1};
const Shape kMono22 = {AV_SAMPLE_FMT_S16, 22050, 1};
const Shape kMonoFloat22 = {AV_SAMPLE_FMT_FLTP, 22050, 1};
const Shape kStereoFloat48 = {AV_SAMPLE_FMT_FLTP, 48000, 2};
const Shape kSurround48 = {AV_SAMPLE_FMT_S16P, 48000, 6};

// A frame of `count` samples of a tone of its own on each channel, `first` samples into it.
FramePtr Tone(const Shape& shape, int count, int first) {
    FramePtr frame(av_frame_alloc());
    frame->format = shape.format;
    frame->sample_rate = shape.rate;
    frame->nb_samples = count;
    av_channel_layout_default(&frame->ch_layout, shape.channels);
    EXPECT_EQ(0, av_frame_get_buffer(frame.get(), 0));
    const int channels = shape.channels;
    const bool planar = av_sample_fmt_is_planar(shape.format);
    for (int c = 0; c < channels; ++c) {
        for (int i = 0; i < count; ++i) {
            const double value =
                0.25 * std::sin(2 * M_PI * (300 + 100 * c) * (first + i) / shape.rate);
            const int at = planar ? i : i * channels + c;
            uint8_t* plane = frame->extended_data[planar ? c : 0];
            if (shape.format == AV_SAMPLE_FMT_FLTP) {
                reinterpret_cast<float*>(plane)[at] = float(value);
            } else {
                reinterpret_cast<int16_t*>(plane)[at] = int16_t(std::lround(value * 32767));
            }
        }
    }
    return frame;
}

// Every frame of each shape's stretch through `converter`, then what it still holds.
std::vector<int16_t> Converted(SoundConverter& converter, const std::vector<Shape>& stretches) {
    std::vector<int16_t> out;
    for (const Shape& shape : stretches) {
        for (int first = 0; first < shape.rate / 2; first += 1152) {
            EXPECT_TRUE(converter.Convert(Tone(shape, 1152, first).get(), &out));
        }
    }
    EXPECT_TRUE(converter.Convert(nullptr, &out));
    return out;
}

// A stream whose format changes on the way gives what each stretch gives on its own, the end of
// the stretch before the change included (each first stretch is resampled, so its conversion
// holds samples back).
TEST(SoundConverter, AFormatChangeOnTheWayLosesNothing) {
    const struct {
        const char* name;
        Shape before;
        Shape after;
    } cases[] = {
        {"rate", kMono22, kMono44},
        {"sample format", kMono22, kMonoFloat22},
        {"channels", kStereoFloat48, kSurround48},
        {"everything", kSurround48, kMono44},
    };
    const SoundConverter::Target stereo{44100, 2};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SoundConverter joined(stereo);
        const std::vector<int16_t> whole = Converted(joined, {c.before, c.after});
        SoundConverter first(stereo);
        SoundConverter second(stereo);
        std::vector<int16_t> apart = Converted(first, {c.before});
        const std::vector<int16_t> rest = Converted(second, {c.after});
        apart.insert(apart.end(), rest.begin(), rest.end());
        ASSERT_GT(apart.size(), size_t(44100));
        EXPECT_EQ(apart.size(), whole.size());
        EXPECT_TRUE(apart == whole);
    }
}

// Mono made stereo carries the source's samples on both sides, in 16 and in 8 bits.
TEST(SoundConverter, MonoMadeStereoKeepsItsSamples) {
    const FramePtr frame = Tone(kMono44, 4410, 0);
    const auto* mono = reinterpret_cast<const int16_t*>(frame->data[0]);

    SoundConverter wide({44100, 2});
    std::vector<int16_t> samples;
    ASSERT_TRUE(wide.Convert(frame.get(), &samples));
    ASSERT_TRUE(wide.Convert(nullptr, &samples));
    ASSERT_EQ(size_t(4410) * 2, samples.size());

    SoundConverter narrow({44100, 2, AV_SAMPLE_FMT_U8});
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(narrow.Convert(frame.get(), &bytes));
    ASSERT_TRUE(narrow.Convert(nullptr, &bytes));
    ASSERT_EQ(size_t(4410) * 2, bytes.size());

    for (size_t i = 0; i < 4410; ++i) {
        const auto eight = uint8_t((mono[i] >> 8) + 128);
        if (samples[2 * i] != mono[i] || samples[2 * i + 1] != mono[i] || bytes[2 * i] != eight ||
            bytes[2 * i + 1] != eight) {
            FAIL() << "sample " << i << ": " << samples[2 * i] << ", " << samples[2 * i + 1]
                   << " and " << int(bytes[2 * i]) << ", " << int(bytes[2 * i + 1]) << " for "
                   << mono[i];
        }
    }
}

TEST(SoundConverter, RefusesWhatItCannotConvert) {
    // 16-bit samples asked of an 8-bit conversion.
    SoundConverter eight({44100, 2, AV_SAMPLE_FMT_U8});
    std::vector<int16_t> wide;
    EXPECT_FALSE(eight.Convert(Tone(kMono44, 1152, 0).get(), &wide));

    const struct {
        const char* name;
        void (*spoil)(AVFrame*);
    } cases[] = {
        {"no rate", [](AVFrame* f) { f->sample_rate = 0; }},
        {"a rate past any sound's", [](AVFrame* f) { f->sample_rate = 10000000; }},
        {"no sample format", [](AVFrame* f) { f->format = -1; }},
        {"no channels", [](AVFrame* f) { f->ch_layout.nb_channels = 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SoundConverter converter({44100, 2});
        std::vector<int16_t> out;
        ASSERT_TRUE(converter.Convert(Tone(kMono44, 1152, 0).get(), &out));
        const FramePtr spoilt = Tone(kMono44, 1152, 1152);
        c.spoil(spoilt.get());
        EXPECT_FALSE(converter.Convert(spoilt.get(), &out));
    }
}

} // namespace
} // namespace zr::media_test
