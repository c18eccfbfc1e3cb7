// frame_rate.cpp: the desktop program, built from its own start-up with its
// pacing, counted: the passes are timed from the first one on, and after
// OMSS_SECONDS seconds (5) the run is asked to end (loop.h) and prints its
// frames a second and the processor time it used in that while, all its
// threads, as a share of one core.
#include "loop.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <sys/resource.h>

namespace {

double seconds_now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

double processor_seconds()
{
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void count_pass()
{
    static long passes = -1;
    static double start, start_processor, length;
    static bool over;
    if (++passes == 0) {
        const char *s = std::getenv("OMSS_SECONDS");
        length = s ? std::atof(s) : 5.0;
        start = seconds_now(), start_processor = processor_seconds();
    }
    const double elapsed = seconds_now() - start;
    if (!over && elapsed >= length) {
        over = true;
        std::printf("%.1f frames a second, processor %.0f %% of one core\n", passes / elapsed,
                    100.0 * (processor_seconds() - start_processor) / elapsed);
        request_quit();
    }
}

} // namespace

// Each pass of the effect's loop polls once, through the start-up's hook
// (hooks.cpp), which passes the poll on to SDL's by this name: the program's
// own definition takes it ahead of the library's, counts the pass and calls
// the library's. NOTE: hidden, so that SDL's calls of its own (SDL_EventState
// flushes the queue with it) stay SDL's and uncounted; SDL.h, which declares
// it visible, is left out for that.
union SDL_Event;
extern "C" __attribute__((visibility("hidden"))) int SDL_PollEvent(SDL_Event *event)
{
    using Poll = int (*)(SDL_Event *);
    static const Poll sdl_poll = reinterpret_cast<Poll>(dlsym(RTLD_NEXT, "SDL_PollEvent"));
    if (!sdl_poll) {
        std::fprintf(stderr, "frame_rate: SDL_PollEvent not found: %s\n", dlerror());
        std::exit(1);
    }
    count_pass();
    return sdl_poll(event);
}
