// presses.h: the run of button presses whose frame steps the instruction
// counters count, one step between two marks: the mipsel build's
// (frame_count.cpp) and the handheld's (psp/frame_count.cpp) make the same.
#ifndef BENCH_PRESSES_H
#define BENCH_PRESSES_H

#include "effect.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Right after Init: 6 frame steps drifting red, then 12 each green, blue and
// red, each step's drift colour printed, a line each.
inline void run_presses(void (*mark)())
{
    static constexpr struct {
        const char *colour;
        int32_t fade[3];
        int steps;
    } PRESSES[] = {{"red", {1, 0, 0}, 6}, {"green", {0, 1, 0}, 12}, {"blue", {0, 0, 1}, 12}, {"red", {1, 0, 0}, 12}};
    std::srand(1); // the same pictures in every run
    for (const auto &p : PRESSES) {
        fade_r = p.fade[0], fade_g = p.fade[1], fade_b = p.fade[2];
        for (int i = 0; i < p.steps; ++i) {
            mark();
            VennickSaysOmbrelIt(front);
            mark();
            std::printf("%s\n", p.colour);
        }
    }
}

#endif
