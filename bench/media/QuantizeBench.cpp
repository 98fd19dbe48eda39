// Quantizing noisy pictures, whose colours keep the octree at its node limit, at growing sizes:
// the time should grow with the pixel count, not with pixels times tree nodes.

#include "media/ZR_ColorQuantizer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

std::vector<uint8_t> Noise(size_t pixels) {
    std::vector<uint8_t> rgb(pixels * 3);
    uint32_t seed = 7;
    for (uint8_t& byte : rgb) {
        seed = seed * 1664525 + 1013904223;
        byte = uint8_t(seed >> 24);
    }
    return rgb;
}

void BM_QuantizeNoise(benchmark::State& state) {
    const int side = int(state.range(0));
    const std::vector<uint8_t> rgb = Noise(size_t(side) * size_t(side));
    std::vector<unsigned char> palette(256 * 4);
    for (auto _ : state) {
        int count = 0;
        const std::unique_ptr<unsigned char[]> indices(
            ZR_QuantizeImage(rgb.data(), side, side, 256, palette.data(), &count));
        benchmark::DoNotOptimize(indices.get());
    }
    state.SetComplexityN(int64_t(side) * side);
}

BENCHMARK(BM_QuantizeNoise)
    ->RangeMultiplier(2)
    ->Range(128, 1024)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace
