// flash_bench: what the flash check (looks::pictures_flash) costs at start,
// on the calm look (every pixel looked at, nothing flashes), the storm (which
// flashes), and four flat pictures of one dark grey.
#include "looks.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct Four {
    std::vector<uint8_t> bytes[4];
    looks::PictureBytes pictures[4];
    explicit Four(const char *look)
    {
        uint8_t *p[4];
        for (int i = 0; i < 4; ++i)
            bytes[i].assign(looks::PICTURE_BYTES, 3), p[i] = bytes[i].data();
        if (look)
            looks::make_look(look, p);
        for (int i = 0; i < 4; ++i)
            pictures[i] = looks::plain_picture(p[i]);
    }
};

void Check(benchmark::State &state, const char *look)
{
    const Four four(look);
    for (auto _ : state)
        benchmark::DoNotOptimize(looks::pictures_flash(four.pictures));
}

BENCHMARK_CAPTURE(Check, calm, "calm")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Check, storm, "storm")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Check, grey_3, nullptr)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
