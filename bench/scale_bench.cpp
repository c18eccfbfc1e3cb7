// scale_bench: what --scale, --fullscreen and a screensaver's window cost a
// frame: the 480 x 272 frame scaled by nearest neighbour into a screen at 2x,
// 3x and 4x (and shrunk to 400 x 226, 320 x 181 and 240 x 136), beside a
// plain copy (memcpy) of the same bytes the scaled frame fills, on 32-bit and
// 16-bit screens.
#include "scale.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

namespace {

constexpr int W = 480, H = 272;

// A frame of noise, bytes a pixel, and a screen for it of dst_w x dst_h.
struct Setup {
    std::vector<uint8_t> frame, screen, copy_of_screen;
    int frame_pitch, screen_pitch;
    Setup(int bytes, int dst_w, int dst_h)
        : frame(static_cast<size_t>(W) * H * bytes), screen(static_cast<size_t>(dst_w) * dst_h * bytes),
          copy_of_screen(screen.size()), frame_pitch(W * bytes), screen_pitch(dst_w * bytes)
    {
        std::mt19937 random(1);
        for (uint8_t &v : frame)
            v = static_cast<uint8_t>(random());
    }
};

void Scaled(benchmark::State &state)
{
    const int bytes = static_cast<int>(state.range(0)), dw = static_cast<int>(state.range(1)),
              dh = static_cast<int>(state.range(2));
    Setup s(bytes, dw, dh);
    Scaler scaler;
    prepare_scaler(&scaler, bytes, W, H, dw, dh);
    for (auto _ : state) {
        scale_frame(scaler, s.frame.data(), s.frame_pitch, s.screen.data(), s.screen_pitch);
        benchmark::DoNotOptimize(s.screen.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.screen.size()));
}

// The floor: the scaled frame's bytes written from a copy already made.
void PlainCopy(benchmark::State &state)
{
    const int bytes = static_cast<int>(state.range(0)), dw = static_cast<int>(state.range(1)),
              dh = static_cast<int>(state.range(2));
    Setup s(bytes, dw, dh);
    for (auto _ : state) {
        std::memcpy(s.screen.data(), s.copy_of_screen.data(), s.screen.size());
        benchmark::DoNotOptimize(s.screen.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.screen.size()));
}

void Sizes(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"bytes", "w", "h"});
    for (int bytes : {4, 2}) {
        for (int n : {1, 2, 3, 4})
            b->Args({bytes, W * n, H * n});
        for (const auto &[w, h] : {std::pair{400, 226}, std::pair{320, 181}, std::pair{240, 136}})
            b->Args({bytes, w, h});
    }
    b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(Scaled)->Apply(Sizes);
BENCHMARK(PlainCopy)->Apply(Sizes);

} // namespace

BENCHMARK_MAIN();
