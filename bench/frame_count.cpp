// frame_count: a driver for instruction counts that runs only what it is asked to.
//
// Usage: frame_count program|reference FRAMES [xrgb|xbgr [PITCH [OFFSET]]]
//            frame steps on a 32-bit screen, red at bits 16-23 or 0-7, its rows
//            PITCH bytes apart (1920 if not given; the handheld's are 2048),
//            its pixels OFFSET bytes past a cache line of 64 (0 if not given)
//        frame_count presses [xrgb|xbgr [PITCH [OFFSET]]]
//            a run of button presses: right after Init, 6 frame steps drifting
//            red, then 12 each green, blue and red, each step between two
//            marks; prints each step's drift colour, a line each
//        frame_count init [TIMES]
//            Init: loading the pictures and the fill
//        frame_count rand [TIMES]
//            as many calls of rand() as Init's fill makes (391,680), TIMES times
// Under callgrind (--instr-atstart=no) only that work is instrumented;
// bench/instructions divides the totals. Elsewhere (qemu's counting plugin,
// bench/mips-instructions) the difference of two runs with different
// counts gives the same figures, and the plugin's counts at the marks give
// each step's.
#include "effect.h"
#include "pictures.h"
#include "presses.h"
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
#include <unistd.h>
#include <sys/syscall.h>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: frame_count program|reference FRAMES [xrgb|xbgr [PITCH [OFFSET]]]\n"
                         "       frame_count presses [xrgb|xbgr [PITCH [OFFSET]]]\n"
                         "       frame_count init|rand [TIMES]\n");
    return 2;
}

// A system call that changes nothing, which qemu's counting plugin takes as
// a mark (bench/qemu_count.cpp says the same): "omss", "mark".
void mark()
{
    syscall(SYS_getpid, 0x6f6d7373, 0x6d61726b);
}

} // namespace

int main(int argc, char *argv[])
{
    const bool init = argc >= 2 && argc <= 3 && std::strcmp(argv[1], "init") == 0;
    const bool draws = argc >= 2 && argc <= 3 && std::strcmp(argv[1], "rand") == 0;
    const bool run = argc >= 2 && argc <= 5 && std::strcmp(argv[1], "presses") == 0;
    const bool frames = argc >= 3 && argc <= 6 &&
                        (std::strcmp(argv[1], "program") == 0 || std::strcmp(argv[1], "reference") == 0);
    if (!init && !frames && !run && !draws)
        return usage();
    const int n = argc >= 3 && !run ? std::atoi(argv[2]) : 1;
    const int screen = run ? 2 : 3; // where the screen's arguments start
    const bool low_red = argc > screen && std::strcmp(argv[screen], "xbgr") == 0;
    const int pitch = argc > screen + 1 ? std::atoi(argv[screen + 1]) : SCREEN_W * 4;
    const int offset = argc > screen + 2 ? std::atoi(argv[screen + 2]) : 0;
    if (n < 0 || (argc > screen && !low_red && std::strcmp(argv[screen], "xrgb") != 0) || pitch < SCREEN_W * 4 ||
        pitch % 4 || offset < 0 || offset >= 64 || offset % 4)
        return usage();

    if (draws) {
        unsigned sum = 0; // used, so that the calls stay
        for (long i = 0; i < 391680L * n; ++i)
            sum += static_cast<unsigned>(std::rand());
        std::printf("%u\n", sum);
        return 0;
    }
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
    // The screen first, then Init, as the program opens them.
    void *rows = std::aligned_alloc(64, static_cast<size_t>(pitch) * SCREEN_H + 64);
    front = SDL_CreateRGBSurfaceFrom(static_cast<uint8_t *>(rows) + offset, SCREEN_W, SCREEN_H, 32, pitch,
                                     low_red ? 0x0000FF : 0xFF0000, 0x00FF00, low_red ? 0xFF0000 : 0x0000FF, 0);
    if (!rows || !front) {
        std::fprintf(stderr, "frame_count: no screen: %s\n", SDL_GetError());
        return 1;
    }
    if (!Init()) {
        std::fprintf(stderr, "frame_count: %s\n", SDL_GetError());
        return 1;
    }
    const bool plain = argv[1][0] == 'r';
    static reference::Image image;
    if (plain)
        std::memcpy(image, back_buffer, sizeof image);
    CALLGRIND_START_INSTRUMENTATION;
    if (run)
        run_presses(mark);
    for (int i = 0; i < n && !run; ++i) {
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
