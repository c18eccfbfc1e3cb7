// scale_bench: what --scale, --fullscreen and a screensaver's window cost a
// frame: the 480 x 272 frame scaled by nearest neighbour into a screen at 2x,
// 3x and 4x (and shrunk to 400 x 226, 320 x 181 and 240 x 136), beside a
// plain copy (memcpy) of the same bytes the scaled frame fills, on 32-bit and
// 16-bit screens; and the screensaver's cover of a 1920 x 1080 and a
// 3840 x 2160 screen (the smoothed part at 5x and 9x, cut).
#include "effect.h"
#include "scale.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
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

// The frame scaled by the placement that place() gives for the screen.
void scale_by(benchmark::State &state, Placement (*place)(int frame_w, int frame_h, int dst_w, int dst_h),
              int frame_w, int frame_h)
{
    const int bytes = static_cast<int>(state.range(0)), dw = static_cast<int>(state.range(1)),
              dh = static_cast<int>(state.range(2));
    Setup s(bytes, dw, dh);
    Scaler scaler;
    prepare_scaler(&scaler, bytes, place(frame_w, frame_h, dw, dh));
    for (auto _ : state) {
        scale_frame(scaler, s.frame.data(), s.frame_pitch, s.screen.data(), s.screen_pitch);
        benchmark::DoNotOptimize(s.screen.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.screen.size()));
}

void Scaled(benchmark::State &state)
{
    scale_by(state, stretch_frame, W, H);
}

// The smoothed part covering a dst_w x dst_h screen, as a screensaver does.
void Covered(benchmark::State &state)
{
    scale_by(state, cover_frame, SMOOTHED_W, SMOOTHED_H);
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

// Keeps each benchmark's median time, for the ratios.
class Reporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> micros;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                micros[r.run_name.function_name + "/" + r.run_name.args] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char **argv)
{
    // Each size's scaled frame and its plain copy run one after the other,
    // so that the machine's load moves both alike.
    std::vector<std::string> sizes;
    for (int bytes : {4, 2}) {
        std::vector<std::pair<int, int>> targets;
        for (int n : {1, 2, 3, 4})
            targets.emplace_back(W * n, H * n);
        for (const auto &t : {std::pair{400, 226}, std::pair{320, 181}, std::pair{240, 136}})
            targets.push_back(t);
        for (const auto &[w, h] : targets) {
            for (const auto &[name, run] : {std::pair{"Scaled", &Scaled}, std::pair{"PlainCopy", &PlainCopy}})
                benchmark::RegisterBenchmark(name, run)
                    ->ArgNames({"bytes", "w", "h"})
                    ->Args({bytes, w, h})
                    ->Unit(benchmark::kMicrosecond)
                    ->Repetitions(5)
                    ->ReportAggregatesOnly(true);
            sizes.push_back("Scaled/bytes:" + std::to_string(bytes) + "/w:" + std::to_string(w) + "/h:" +
                            std::to_string(h));
        }
    }
    for (const auto &[w, h] : {std::pair{1920, 1080}, std::pair{3840, 2160}}) {
        for (const auto &[name, run] : {std::pair{"Covered", &Covered}, std::pair{"PlainCopy", &PlainCopy}})
            benchmark::RegisterBenchmark(name, run)
                ->ArgNames({"bytes", "w", "h"})
                ->Args({4, w, h})
                ->Unit(benchmark::kMicrosecond)
                ->Repetitions(5)
                ->ReportAggregatesOnly(true);
        sizes.push_back("Covered/bytes:4/w:" + std::to_string(w) + "/h:" + std::to_string(h));
    }
    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nmedian (us)                            scaled   plain copy   scaled / copy\n");
    for (const std::string &size : sizes) {
        const std::string args = size.substr(size.find('/'));
        const auto scaled = reporter.micros.find(size), plain = reporter.micros.find("PlainCopy" + args);
        if (scaled != reporter.micros.end() && plain != reporter.micros.end())
            std::printf("%-36s %8.1f %12.1f %15.2f\n", size.c_str(), scaled->second, plain->second,
                        scaled->second / plain->second);
    }
    return 0;
}
