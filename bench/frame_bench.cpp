// frame_bench: the frame step and its parts, side by side with the plain form
// of the algorithms (bench/reference.cpp) and with a streaming baseline that
// only touches the bytes one frame must touch, on a 32-bit and an 8-bit screen.
// After the usual table it prints each one's time per frame and the ratios.
#include "effect.h"
#include "pictures.h"
#include "reference.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#if defined(__SSE2__) && !defined(OMSS_NO_SIMD)
#include <emmintrin.h>
#endif

namespace {

SDL_Surface *screens[2]; // 0: 32-bit, 1: 8-bit paletted
const char *const screen_names[2] = {"32bit", "8bit"};
reference::Image plain_image;

// The machine's limit for one frame: read the working image and a picture,
// write the working image and the screen, once each, in memory order. The
// picture is chosen as the frame step chooses it, since which one a frame
// reads decides whether it is still in a cache.
void streaming(SDL_Surface *screen)
{
    const SDL_Surface *picture = img[std::rand() % PICTURES];
    uint8_t *image = back_buffer[0][0];
    const uint8_t *p = static_cast<const uint8_t *>(picture->pixels);
    uint8_t *out = static_cast<uint8_t *>(screen->pixels);
    const int bytes = screen->format->BytesPerPixel;
    int cell = 0;
#if defined(__SSE2__) && !defined(OMSS_NO_SIMD)
    for (; cell + 4 < SCREEN_W * SCREEN_H; cell += 4) { // 4 cells: 16 image bytes, 12 picture bytes
        __m128i w = _mm_load_si128(reinterpret_cast<const __m128i *>(image + 4 * cell));
        w = _mm_add_epi8(w, _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 3 * cell)));
        _mm_store_si128(reinterpret_cast<__m128i *>(image + 4 * cell), w);
        if (bytes == 4) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 4 * cell), w);
        } else {
            const int low = _mm_cvtsi128_si32(w);
            std::memcpy(out + cell, &low, 4);
        }
    }
#endif
    for (; cell < SCREEN_W * SCREEN_H; ++cell) {
        uint32_t w;
        std::memcpy(&w, image + 4 * cell, 4);
        w += static_cast<uint32_t>(p[3 * cell] | p[3 * cell + 1] << 8 | p[3 * cell + 2] << 16);
        std::memcpy(image + 4 * cell, &w, 4);
        std::memcpy(out + bytes * cell, &w, static_cast<size_t>(bytes));
    }
}

template <class Step> void run(benchmark::State &state, int screen, Step step)
{
    front = screens[screen];
    for (auto _ : state) {
        step();
        benchmark::ClobberMemory();
    }
}

void register_all()
{
    for (int s = 0; s < 2; ++s) {
        const std::string n = std::string("/") + screen_names[s];
        const auto add = [&](const std::string &name, auto step) {
            benchmark::RegisterBenchmark(name.c_str(), [s, step](benchmark::State &st) { run(st, s, step); })
                ->Unit(benchmark::kMicrosecond)
                ->Repetitions(5)
                ->ReportAggregatesOnly(true);
        };
        add("FrameStep/program" + n, [] { VennickSaysOmbrelIt(front); });
        add("FrameStep/reference" + n, [] { reference::FrameStep(plain_image, img, 1, 0, 0, front); });
        add("FrameStep/streaming" + n, [] { streaming(front); });
        add("Morph/program" + n, [] { Morph(); });
        add("Morph/reference" + n, [] { reference::Morph(plain_image, 1, 0, 0); });
        add("Blend/program" + n, [] { Blend(img[1]); });
        add("Blend/reference" + n, [] { reference::Blend(plain_image, img[1]); });
        add("CopyBuffer/program" + n, [] { CopyBuffer(front); });
        add("CopyBuffer/reference" + n, [] { reference::CopyBuffer(plain_image, front, front->format); });
    }
    benchmark::RegisterBenchmark("Init/program", [](benchmark::State &st) {
        for (auto _ : st) {
            Init();
            st.PauseTiming();
            release_pictures();
            st.ResumeTiming();
        }
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Init/reference", [](benchmark::State &st) {
        for (auto _ : st) {
            SDL_Surface *pictures[PICTURES];
            for (int i = 0; i < PICTURES; ++i)
                pictures[i] = SDL_LoadBMP(("img" + std::to_string(i + 1) + ".bmp").c_str());
            reference::Init(plain_image, pictures);
            for (SDL_Surface *p : pictures)
                SDL_FreeSurface(p);
        }
    })->Unit(benchmark::kMillisecond);
}

// Keeps each benchmark's median time per iteration (or its single run's), in
// microseconds, for the ratios: the machines are shared and noisy.
class Reporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> micros;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs) {
            if (r.error_occurred)
                continue;
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (median || r.run_type == Run::RT_Iteration)
                micros[r.run_name.function_name] =
                    r.GetAdjustedRealTime() * (r.time_unit == benchmark::kMillisecond ? 1000.0 : 1.0);
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

void print_ratios(const std::map<std::string, double> &t)
{
    const auto get = [&](const std::string &k) {
        const auto it = t.find(k);
        return it == t.end() ? 0.0 : it->second;
    };
    std::printf("\n%-22s %12s %12s %12s %10s %10s\n", "median (us)", "program", "reference", "streaming",
                "ref/prog", "prog/strm");
    for (int s = 0; s < 2; ++s)
        for (const char *part : {"FrameStep", "Morph", "Blend", "CopyBuffer"}) {
            const std::string n = std::string(part) + "/", suffix = std::string("/") + screen_names[s];
            const double p = get(n + "program" + suffix), r = get(n + "reference" + suffix),
                         c = get(n + "streaming" + suffix);
            if (p <= 0)
                continue;
            std::printf("%-22s %12.1f %12.1f %12s %10.1f %10s\n", (std::string(part) + suffix).c_str(), p, r,
                        c > 0 ? std::to_string(c).substr(0, 7).c_str() : "-", r / p,
                        c > 0 ? std::to_string(p / c).substr(0, 4).c_str() : "-");
        }
    const double ip = get("Init/program"), ir = get("Init/reference");
    if (ip > 0)
        std::printf("%-22s %12.1f %12.1f %12s %10.1f %10s\n", "Init", ip, ir, "-", ir / ip, "-");
}

} // namespace

int main(int argc, char **argv)
{
    // --form=NAME times another form of the frame step than the best one.
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--form=", 7) == 0) {
            if (!use_frame_form(argv[i] + 7)) {
                std::fprintf(stderr, "frame_bench: no form \"%s\" in this build or on this processor\n", argv[i] + 7);
                return 2;
            }
            std::copy(argv + i + 1, argv + argc + 1, argv + i); // not one of Google Benchmark's flags
            --argc, --i;
        }
    std::printf("frame step form: %s\n", frame_form());
    const std::string folder = bench::write_random_pictures();
    if (!Init()) {
        std::fprintf(stderr, "frame_bench: %s\n", SDL_GetError());
        return 1;
    }
    screens[0] = bench::screen32();
    screens[1] = bench::screen8();
    std::memcpy(plain_image, back_buffer, sizeof plain_image);
    register_all();
    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    print_ratios(reporter.micros);
    front = nullptr;
    for (SDL_Surface *s : screens)
        SDL_FreeSurface(s);
    release_pictures();
    bench::remove_pictures(folder);
    return 0;
}
