// flash_bench: what the flash check (looks::pictures_flash) costs at start:
// on the calm look (told by its least and most bytes alone), on the storm
// (which flashes, told as soon as a region is), and on lines of grey on
// white, four alike (full range, every pixel worked, nothing flashes).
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
            bytes[i].assign(looks::PICTURE_BYTES, 255), p[i] = bytes[i].data();
        if (look)
            looks::make_look(look, p);
        else // a grey line every 8 rows and every 8 columns
            for (int i = 0; i < 4; ++i)
                for (int y = 0; y < looks::H; ++y)
                    for (int x = 0; x < looks::W; ++x)
                        if (x % 8 == 0 || y % 8 == 0)
                            std::memset(&p[i][(static_cast<std::size_t>(y) * looks::W + x) * 3], 128, 3);
        for (int i = 0; i < 4; ++i)
            pictures[i] = looks::plain_picture(p[i]);
    }
};

void Check(benchmark::State &state, const char *look, bool flashes)
{
    const Four four(look);
    if (looks::pictures_flash(four.pictures) != flashes)
        state.SkipWithError("the check says otherwise");
    for (auto _ : state)
        benchmark::DoNotOptimize(looks::pictures_flash(four.pictures));
}

BENCHMARK_CAPTURE(Check, calm, "calm", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Check, storm, "storm", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Check, lines_on_white, nullptr, false)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
