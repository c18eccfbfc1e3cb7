// frame_rate.cpp: the desktop program, built from its own start-up with its
// pacing, counted: the start-up's observer of the passes (loop.h) times them
// from the first one on, and after OMSS_SECONDS seconds (5) the run is ended
// with a quit and prints its frames a second and the processor time it used
// in that while, all its threads, as a share of one core.
#include "loop.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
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

// Before main: the start-up is the program's own.
[[maybe_unused]] const bool observed = (set_pass_observer(count_pass), true);

} // namespace
