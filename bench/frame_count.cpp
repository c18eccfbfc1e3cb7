// frame_count: a driver for callgrind that instruments only what it is asked to run.
//
// Usage: frame_count program|reference FRAMES   (frame steps on a 32-bit screen)
//        frame_count init                       (Init: loading the pictures and the fill)
// Run it as valgrind --tool=callgrind --instr-atstart=no frame_count ...;
// bench/instructions does, and divides the totals.
#include "effect.h"
#include "pictures.h"
#include "reference.h"

#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char *argv[])
{
    const bool init = argc == 2 && std::strcmp(argv[1], "init") == 0;
    const bool frames = argc == 3 && (std::strcmp(argv[1], "program") == 0 || std::strcmp(argv[1], "reference") == 0);
    if (!init && !frames) {
        std::fprintf(stderr, "usage: frame_count program|reference FRAMES\n       frame_count init\n");
        return 2;
    }
    const std::string folder = bench::write_random_pictures();
    if (init) {
        CALLGRIND_START_INSTRUMENTATION;
        const bool ok = Init();
        CALLGRIND_STOP_INSTRUMENTATION;
        release_pictures();
        bench::remove_pictures(folder);
        return ok ? 0 : 1;
    }
    if (!Init()) {
        std::fprintf(stderr, "frame_count: %s\n", SDL_GetError());
        return 1;
    }
    front = bench::screen32();
    const int n = std::atoi(argv[2]);
    static reference::Image image;
    std::memcpy(image, back_buffer, sizeof image);
    const bool plain = argv[1][0] == 'r';
    CALLGRIND_START_INSTRUMENTATION;
    for (int i = 0; i < n; ++i) {
        if (plain)
            reference::FrameStep(image, img, fade_r, fade_g, fade_b, front);
        else
            VennickSaysOmbrelIt(front);
    }
    CALLGRIND_STOP_INSTRUMENTATION;
    SDL_FreeSurface(front);
    release_pictures();
    bench::remove_pictures(folder);
    return 0;
}
