// The engine's one sound conversion on frames made here: a change of format on the way loses
// nothing, mono made stereo keeps its samples, what cannot be converted is refused, and the sound
// comes in bounded slices that together are what one conversion of it whole gives, at any rates.

#include "platform/media/SoundConverter.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <gtest/gtest.h>

#include <climits>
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

// Everything the converter holds, slice by slice, each no longer than `slice` sample frames.
template <typename Sample>
void TakeAll(SoundConverter& converter, std::vector<Sample>* out, int slice = INT_MAX) {
    const size_t frame = size_t(converter.To().channels) *
                         size_t(av_get_bytes_per_sample(converter.To().format)) / sizeof(Sample);
    for (;;) {
        const size_t before = out->size();
        ASSERT_TRUE(converter.Take(out));
        const size_t taken = (out->size() - before) / frame;
        if (taken == 0) {
            return;
        }
        ASSERT_LE(taken, size_t(slice));
    }
}

// Each frame of `count` samples put and taken whole, then the end.
template <typename Sample>
void PutAndTake(SoundConverter& converter, const FramePtr& frame, std::vector<Sample>* out) {
    ASSERT_TRUE(converter.Put(frame.get()));
    TakeAll(converter, out);
    ASSERT_TRUE(converter.Put(nullptr));
    TakeAll(converter, out);
}

// Every frame of each shape's stretch through `converter`, then what it still holds; `frames`
// samples a frame, `slice` the most a slice may hold.
std::vector<int16_t> Converted(SoundConverter& converter, const std::vector<Shape>& stretches,
                               int frames = 1152, int slice = INT_MAX) {
    std::vector<int16_t> out;
    for (const Shape& shape : stretches) {
        for (int first = 0; first < std::max(shape.rate / 2, frames); first += frames) {
            EXPECT_TRUE(converter.Put(Tone(shape, frames, first).get()));
            TakeAll(converter, &out, slice);
        }
    }
    EXPECT_TRUE(converter.Put(nullptr));
    TakeAll(converter, &out, slice);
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

    // Slices shorter than the frame.
    SoundConverter wide({44100, 2}, 1000);
    std::vector<int16_t> samples;
    PutAndTake(wide, frame, &samples);
    ASSERT_EQ(size_t(4410) * 2, samples.size());

    SoundConverter narrow({44100, 2, AV_SAMPLE_FMT_U8}, 1000);
    std::vector<uint8_t> bytes;
    PutAndTake(narrow, frame, &bytes);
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
    ASSERT_TRUE(eight.Put(Tone(kMono44, 1152, 0).get()));
    EXPECT_FALSE(eight.Take(&wide));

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
        ASSERT_TRUE(converter.Put(Tone(kMono44, 1152, 0).get()));
        ASSERT_TRUE(converter.Take(&out));
        const FramePtr spoilt = Tone(kMono44, 1152, 1152);
        c.spoil(spoilt.get());
        EXPECT_FALSE(converter.Put(spoilt.get()));
    }
}

// Slices of any size, the sound's end and a change of format among them, give the samples one
// conversion of each frame whole gives.
TEST(SoundConverter, SlicesGiveWhatTheWholeGives) {
    const struct {
        const char* name;
        std::vector<Shape> stretches;
        SoundConverter::Target to;
    } cases[] = {
        {"up", {kMono22}, {44100, 2}},
        {"down", {kStereoFloat48}, {44100, 2}},
        {"the same rate", {kSurround48}, {48000, 2}},
        {"the rate changing", {kMono44, kMono22, kStereoFloat48}, {44100, 2}},
        {"to mono at 8 kHz", {kStereoFloat48}, {8000, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SoundConverter whole(c.to, INT_MAX);
        const std::vector<int16_t> once = Converted(whole, c.stretches);
        ASSERT_GT(once.size(), size_t(4000));
        for (const int slice : {1, 7, 1000, SoundConverter::kSliceFrames}) {
            SCOPED_TRACE(slice);
            SoundConverter sliced(c.to, slice);
            const std::vector<int16_t> pieces = Converted(sliced, c.stretches, 1152, slice);
            EXPECT_EQ(once.size(), pieces.size());
            EXPECT_TRUE(once == pieces);
        }
    }
}

// Rates as far apart as a header may state them: every slice stays within its bound, and the
// sound lasts as long at the new rate as at its own. (The library gives nothing of a stream of
// fewer samples than its filter is long, whatever the rates; these are longer.)
TEST(SoundConverter, AnyRatioComesInBoundedSlices) {
    const struct {
        Shape from;
        int frames; // a frame's samples, as a demuxer hands them over
        int count;  // frames
        int rate;
    } cases[] = {
        {{AV_SAMPLE_FMT_S16, 1, 1}, 64, 1, 48000},
        {{AV_SAMPLE_FMT_S16, 2, 2}, 32, 2, 44100},
        {{AV_SAMPLE_FMT_S16, 1, 1}, 1, 40, 44100},
        {{AV_SAMPLE_FMT_S16, 384000, 2}, 4096, 200, 8000},
        {{AV_SAMPLE_FMT_FLTP, 768000, 1}, 65536, 4, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from.rate << " Hz to " << c.rate);
        SoundConverter converter({c.rate, 2});
        int64_t frames = 0;
        const auto takeAll = [&] {
            std::vector<int16_t> slice;
            do {
                slice.clear();
                ASSERT_TRUE(converter.Take(&slice));
                ASSERT_LE(slice.size(), size_t(SoundConverter::kSliceFrames) * 2);
                frames += int64_t(slice.size() / 2);
            } while (!slice.empty());
        };
        for (int i = 0; i < c.count; ++i) {
            ASSERT_TRUE(converter.Put(Tone(c.from, c.frames, i * c.frames).get()));
            takeAll();
        }
        ASSERT_TRUE(converter.Put(nullptr));
        takeAll();
        const int64_t want = av_rescale(int64_t(c.frames) * c.count, c.rate, c.from.rate);
        EXPECT_NEAR(double(want), double(frames), 1.0);
    }
}

} // namespace
} // namespace zr::media_test
