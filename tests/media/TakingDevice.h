#pragma once

// A fake sound device that takes every sample as soon as it is there and has played all it took,
// and a fixture that plays movies on it by the silent clock of the tests.

#include "platform/media/AudioOutput.h"
#include "platform/media/Movies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <span>
#include <thread>
#include <vector>

namespace zr::media_test {

// How a device turns the sample frames it played into microseconds.
enum class Rounding { Down, Nearest, Up };

struct TakingDevice {
    media::AudioSource* source = nullptr;
    media::AudioFormat format;
    Rounding rounding = Rounding::Down;
    std::vector<int16_t> taken;

    void TakeAll() { Take(SIZE_MAX); }
    // Up to `frames` sample frames, as far as there are.
    void Take(size_t frames) {
        int16_t buffer[4096];
        const size_t channels = size_t(std::max(format.channels, 1));
        size_t wanted = frames == SIZE_MAX ? SIZE_MAX : frames * channels;
        while (source && wanted > 0) {
            const size_t ask = std::min(wanted, std::size(buffer) / channels * channels);
            const size_t got = source->ReadAudio(std::span(buffer, ask));
            if (got == 0) {
                return;
            }
            taken.insert(taken.end(), buffer, buffer + got);
            wanted = wanted == SIZE_MAX ? wanted : wanted - got;
        }
    }
    // Sample frames taken.
    int64_t Frames() const { return int64_t(taken.size()) / std::max(format.channels, 1); }
    int64_t PlayedMicros() const {
        const int64_t whole = Frames() * 1000000;
        const int64_t rate = std::max(format.rate, 1);
        switch (rounding) {
        case Rounding::Down:
            return whole / rate;
        case Rounding::Nearest:
            return (whole + rate / 2) / rate;
        case Rounding::Up:
            return (whole + rate - 1) / rate;
        }
        return 0;
    }
};

class TakingOutput : public media::AudioOutput {
public:
    explicit TakingOutput(TakingDevice& device) : device_(device) {}
    ~TakingOutput() override { device_.source = nullptr; }
    media::AudioFormat Format() const override { return device_.format; }
    int64_t PlayedMicros() const override { return device_.PlayedMicros(); }
    bool Failed() const override { return false; }

private:
    TakingDevice& device_;
};

// Movies play on `device`, which each new output opens afresh in the format asked for.
class TakingDeviceTest : public ::testing::Test {
protected:
    TakingDeviceTest() {
        now = 5000000;
        media::SetMovieClockSourceForTesting([] { return now; });
        media::SetAudioOutputMaker(
            [this](const media::AudioFormat& wanted, media::AudioSource& source) {
                device.source = &source;
                device.format = wanted;
                device.taken.clear();
                return std::make_unique<TakingOutput>(device);
            });
    }
    ~TakingDeviceTest() override {
        media::SetMovieClockSourceForTesting(nullptr);
        media::SetAudioOutputMaker(nullptr);
    }

    // Plays the movie to its end: the device takes the sound as it comes and the silent clock
    // moves 10 ms a step. False when it has not ended after far more steps than it needs and
    // then took no sound for a minute.
    // `during`, when given, runs at each step, before the movie is given time.
    bool PlayToEnd(media::Movie& movie, const std::function<void(int step)>& during = nullptr) {
        media::StartMovie(movie);
        const int steps = int(int64_t(movie.duration) * 100 / movie.timeScale) * 4 + 400;
        // The workers decode in real time, slower than these steps on a loaded machine: a movie
        // counts as stuck only once a minute passes in which the device was given nothing.
        constexpr auto kStuck = std::chrono::minutes(1);
        auto stuck = std::chrono::steady_clock::now() + kStuck;
        for (int step = 0;
             movie.playing && (step < steps || std::chrono::steady_clock::now() < stuck); ++step) {
            const int64_t before = device.Frames();
            device.TakeAll();
            if (device.Frames() > before)
                stuck = std::chrono::steady_clock::now() + kStuck;
            now += 10000;
            if (during) {
                during(step);
            }
            media::MoviesTask(movie);
            // The workers decode on in the meantime.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return !movie.playing;
    }

    // The silent clock of the tests, in microseconds.
    static inline int64_t now = 0;
    TakingDevice device;
};

} // namespace zr::media_test
