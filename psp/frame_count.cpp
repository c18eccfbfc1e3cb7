// frame_count_psp: the handheld's frame step, the very objects EBOOT.PBP
// holds, run under qemu-mipsel so that bench/mips-instructions' counting
// plugin counts it as it counts the mipsel build's (bench/psp-instructions
// compares the two).
//
// Usage: frame_count_psp program FRAMES [SNAPSHOT.bmp]
//            Init, then FRAMES frame steps on the handheld's screen; with a
//            snapshot's name, on the pictures in the working folder instead
//            of bench's, and the last frame saved there
//        frame_count_psp presses
//            Init, then 6 frame steps drifting red, 12 each green, blue and
//            red, each between two marks, printing each step's colour
// The four pictures are bench's noise, written into the working folder first.
#include "effect.h"
#include "noise.h"
#include "presses.h"
#include "runtime.h"

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
extern void (*__init_array_start[])();
extern void (*__init_array_end[])();
}

namespace {

alignas(16) char heap[16 << 20];
alignas(64) uint8_t rows[2048 * SCREEN_H]; // the handheld's screen: rows 2,048 bytes apart

// A system call that changes nothing, which the counting plugin takes as a mark: getpid with "omss", "mark".
void mark()
{
    register long v0 asm("$2") = 4020;
    register long a0 asm("$4") = 0x6f6d7373;
    register long a1 asm("$5") = 0x6d61726b;
    asm volatile("syscall" : "+r"(v0) : "r"(a0), "r"(a1) : "memory", "$3", "$7");
}

// bench's noise pictures (testsupport's noise()).
bool write_pictures()
{
    SDL_Surface *s = SDL_CreateRGBSurface(SDL_SWSURFACE, SCREEN_W, SCREEN_H, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0);
    if (!s)
        return false;
    bool ok = true;
    for (int i = 0; i < 4 && ok; ++i) {
        for (int y = 0; y < SCREEN_H; ++y) {
            uint8_t *p = static_cast<uint8_t *>(s->pixels) + y * s->pitch;
            for (int x = 0; x < SCREEN_W; ++x, p += 3) {
                const uint32_t h = support::noise_bits(i, x, y);
                p[2] = static_cast<uint8_t>(h), p[1] = static_cast<uint8_t>(h >> 8), p[0] = static_cast<uint8_t>(h >> 16);
            }
        }
        ok = SDL_SaveBMP_RW(s, SDL_RWFromFile(PICTURE_NAMES[i], "wb"), 1) == 0;
    }
    SDL_FreeSurface(s);
    return ok;
}

int usage()
{
    std::fputs("usage: frame_count_psp program FRAMES [SNAPSHOT.bmp] | presses\n", stderr);
    return 2;
}

} // namespace

extern "C" int count_main(int argc, char *argv[])
{
    runtime_heap(heap, sizeof heap);
    runtime_standard_stream(0, 1);
    runtime_standard_stream(1, 2);
    for (auto *init = __init_array_start; init != __init_array_end; ++init)
        (*init)();
    const bool frames = (argc == 3 || argc == 4) && std::strcmp(argv[1], "program") == 0;
    const bool presses = argc == 2 && std::strcmp(argv[1], "presses") == 0;
    if (!frames && !presses)
        return usage();
    front = SDL_CreateRGBSurfaceFrom(rows, SCREEN_W, SCREEN_H, 32, 2048, 0x0000FF, 0x00FF00, 0xFF0000, 0);
    if (!front || (argc != 4 && !write_pictures()) || !Init()) {
        std::fprintf(stderr, "frame_count_psp: %s\n", SDL_GetError());
        return 1;
    }
    if (frames) {
        for (int i = 0, n = std::atoi(argv[2]); i < n; ++i)
            VennickSaysOmbrelIt(front);
        if (argc == 4)
            return SDL_SaveBMP_RW(front, SDL_RWFromFile(argv[3], "wb"), 1) == 0 ? 0 : 1;
        return 0;
    }
    run_presses(mark);
    return 0;
}
