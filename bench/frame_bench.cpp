// frame_bench: the frame step in every form this build holds and the processor
// runs, side by side with the plain form of the algorithms (testsupport/reference.cpp)
// and with a streaming baseline that only touches the bytes one frame must
// touch, on the desktop's and the handheld's 32-bit screens and on 8-bit
// paletted ones; and the frame step's parts and Init in the best form. After
// the usual table it prints each one's time per frame and the ratios.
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

#if defined(__SSE2__) && OMSS_SIMD
#include <emmintrin.h>
#endif

namespace {

struct Screen {
    const char *name;
    SDL_Surface *(*make)();
    SDL_Surface *surface;
};
Screen screens[] = {
    {"32bit", bench::screen32, nullptr},                            // the desktop's: X11's order, 1,920-byte rows
    {"handheld", bench::handheld_screen, nullptr},                  // red low, 2,048-byte rows
    {"8bit", [] { return bench::screen8(); }, nullptr},                                // the tests' palette
    {"8bit_scattered", [] { return bench::screen8(support::scattered); }, nullptr},  // 256 colours all over the cube
    {"8bit_random", [] { return bench::screen8(support::random_colour); }, nullptr}, // and in no order
    {"8bit_greys", [] { return bench::screen8(support::grey); }, nullptr},          // 256 along a line
};
constexpr const char *FORMS[] = {"avx2", "sse2", "portable"};
reference::Image plain_image;
const char *best_form;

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
#if defined(__SSE2__) && OMSS_SIMD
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

// Runs step on screen s in the given form (null: the best).
template <class Step> void run(benchmark::State &state, int s, const char *form, Step step)
{
    front = screens[s].surface;
    if (form && !use_frame_form(form)) {
        state.SkipWithError("no such form here");
        return;
    }
    for (auto _ : state) {
        step();
        benchmark::ClobberMemory();
    }
    use_frame_form(best_form);
}

void register_all(const char *only_form)
{
    for (int s = 0; s < static_cast<int>(std::size(screens)); ++s) {
        const std::string n = std::string("/") + screens[s].name;
        const auto add = [&](const std::string &name, const char *form, auto step) {
            benchmark::RegisterBenchmark(name.c_str(), [s, form, step](benchmark::State &st) { run(st, s, form, step); })
                ->Unit(benchmark::kMicrosecond)
                ->Repetitions(5)
                ->ReportAggregatesOnly(true);
        };
        for (const char *form : FORMS)
            if (has_frame_form(form) && (!only_form || std::strcmp(form, only_form) == 0))
                add("FrameStep/" + std::string(form) + n, form, [] { VennickSaysOmbrelIt(front); });
        add("FrameStep/reference" + n, nullptr, [] { reference::FrameStep(plain_image, img, 1, 0, 0, front); });
        add("FrameStep/streaming" + n, nullptr, [] { streaming(front); });
        if (screens[s].surface->format->palette) // its table, made anew in each run: entry 0 changes
            benchmark::RegisterBenchmark(("Table" + n).c_str(), [s](benchmark::State &st) {
                front = screens[s].surface;
                SDL_Color first = front->format->palette->colors[0];
                for (auto _ : st) {
                    first.r ^= 1;
                    SDL_SetColors(front, &first, 0, 1);
                    CopyBuffer(front);
                }
            })->Unit(benchmark::kMillisecond);
        if (s == 1 || s >= 3)
            continue; // the parts on one screen of each kind
        add("Morph/program" + n, nullptr, [] { Morph(); });
        add("Morph/reference" + n, nullptr, [] { reference::Morph(plain_image, 1, 0, 0); });
        add("Blend/program" + n, nullptr, [] { Blend(img[1]); });
        add("Blend/reference" + n, nullptr, [] { reference::Blend(plain_image, img[1]); });
        add("CopyBuffer/program" + n, nullptr, [] { CopyBuffer(front); });
        add("CopyBuffer/reference" + n, nullptr, [] { reference::CopyBuffer(plain_image, front, front->format); });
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
    const auto cell = [](double v) { return v > 0 ? std::to_string(v).substr(0, 7) : std::string("-"); };
    std::printf("\nFrame step, median (us), and each form's time over the streaming limit's:\n");
    std::printf("%-16s %10s", "screen", "streaming");
    for (const char *form : FORMS)
        std::printf(" %10s %6s", form, "/strm");
    std::printf(" %10s\n", "reference");
    for (const Screen &s : screens) {
        const std::string suffix = std::string("/") + s.name;
        const double c = get("FrameStep/streaming" + suffix);
        std::printf("%-16s %10s", s.name, cell(c).c_str());
        for (const char *form : FORMS) {
            const double p = get("FrameStep/" + std::string(form) + suffix);
            std::printf(" %10s %6s", cell(p).c_str(), p > 0 && c > 0 ? std::to_string(p / c).substr(0, 4).c_str() : "-");
        }
        std::printf(" %10s\n", cell(get("FrameStep/reference" + suffix)).c_str());
    }
    std::printf("\nThe parts in the best form (%s), median (us):\n", best_form);
    std::printf("%-22s %12s %12s %10s\n", "", "program", "reference", "ref/prog");
    for (const Screen &s : screens)
        for (const char *part : {"Morph", "Blend", "CopyBuffer"}) {
            const std::string n = std::string(part) + "/", suffix = std::string("/") + s.name;
            const double p = get(n + "program" + suffix), r = get(n + "reference" + suffix);
            if (p > 0)
                std::printf("%-22s %12.1f %12.1f %10.1f\n", (std::string(part) + suffix).c_str(), p, r, r / p);
        }
    const double ip = get("Init/program"), ir = get("Init/reference");
    if (ip > 0)
        std::printf("%-22s %12.1f %12.1f %10.1f\n", "Init", ip, ir, ir / ip);
    std::printf("\nA palette's table made and a screen copied through it (ms):\n");
    for (const Screen &s : screens)
        if (const double t = get(std::string("Table/") + s.name); t > 0)
            std::printf("%-22s %12.1f\n", s.name, t / 1000);
}

} // namespace

int main(int argc, char **argv)
{
    // --form=NAME times only that form's frame step.
    const char *only_form = nullptr;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--form=", 7) == 0) {
            only_form = argv[i] + 7;
            if (!has_frame_form(only_form)) {
                std::fprintf(stderr, "frame_bench: no form \"%s\" in this build or on this processor\n", only_form);
                return 2;
            }
            std::copy(argv + i + 1, argv + argc + 1, argv + i); // not one of Google Benchmark's flags
            --argc, --i;
        }
    best_form = frame_form();
    std::printf("best frame step form here: %s\n", best_form);
    const std::string folder = bench::write_random_pictures();
    if (!Init()) {
        std::fprintf(stderr, "frame_bench: %s\n", SDL_GetError());
        return 1;
    }
    for (Screen &s : screens)
        if (!(s.surface = s.make())) {
            std::fprintf(stderr, "frame_bench: no %s screen: %s\n", s.name, SDL_GetError());
            return 1;
        }
    std::memcpy(plain_image, back_buffer, sizeof plain_image);
    register_all(only_form);
    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    print_ratios(reporter.micros);
    front = nullptr;
    for (Screen &s : screens)
        SDL_FreeSurface(s.surface);
    release_pictures();
    bench::remove_pictures(folder);
    return 0;
}
