// frame_count: a driver for instruction counts that runs only what it is asked to.
//
// Usage: frame_count program|reference FRAMES [xrgb|xbgr [PITCH [OFFSET]]]
//            frame steps on a 32-bit screen, red at bits 16-23 or 0-7, its rows
//            PITCH bytes apart (1920 if not given; the handheld's are 2048),
//            its pixels OFFSET bytes past a cache line of 64 (0 if not given)
//        frame_count init [TIMES]
//            Init: loading the pictures and the fill
// Under callgrind (--instr-atstart=no) only that work is instrumented;
// bench/instructions divides the totals. Elsewhere (qemu's counting plugin,
// bench/mips-instructions) the difference of two runs with different
// counts gives the same figures.
#include "effect.h"
#include "pictures.h"
#include "reference.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else // no valgrind for this target: nothing to tell it
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: frame_count program|reference FRAMES [xrgb|xbgr [PITCH [OFFSET]]]\n"
                         "       frame_count init [TIMES]\n");
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    const bool init = argc >= 2 && argc <= 3 && std::strcmp(argv[1], "init") == 0;
    const bool frames = argc >= 3 && argc <= 6 &&
                        (std::strcmp(argv[1], "program") == 0 || std::strcmp(argv[1], "reference") == 0);
    if (!init && !frames)
        return usage();
    const int n = argc >= 3 ? std::atoi(argv[2]) : 1;
    const bool low_red = argc >= 4 && std::strcmp(argv[3], "xbgr") == 0;
    const int pitch = argc >= 5 ? std::atoi(argv[4]) : SCREEN_W * 4;
    const int offset = argc == 6 ? std::atoi(argv[5]) : 0;
    if (n < 0 || (argc >= 4 && !low_red && std::strcmp(argv[3], "xrgb") != 0) || pitch < SCREEN_W * 4 || pitch % 4 ||
        offset < 0 || offset >= 64 || offset % 4)
        return usage();

    const std::string folder = bench::write_random_pictures();
    if (init) {
        bool ok = true;
        for (int i = 0; i < n && ok; ++i) {
            CALLGRIND_START_INSTRUMENTATION;
            ok = Init();
            CALLGRIND_STOP_INSTRUMENTATION;
            release_pictures();
        }
        bench::remove_pictures(folder);
        return ok ? 0 : 1;
    }
    if (!Init()) {
        std::fprintf(stderr, "frame_count: %s\n", SDL_GetError());
        return 1;
    }
    void *rows = std::aligned_alloc(64, static_cast<size_t>(pitch) * SCREEN_H + 64);
    front = SDL_CreateRGBSurfaceFrom(static_cast<uint8_t *>(rows) + offset, SCREEN_W, SCREEN_H, 32, pitch,
                                     low_red ? 0x0000FF : 0xFF0000, 0x00FF00, low_red ? 0xFF0000 : 0x0000FF, 0);
    if (!rows || !front) {
        std::fprintf(stderr, "frame_count: no screen: %s\n", SDL_GetError());
        return 1;
    }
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
    std::free(rows);
    release_pictures();
    bench::remove_pictures(folder);
    return 0;
}
