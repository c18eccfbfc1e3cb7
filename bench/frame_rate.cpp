// frame_rate.cpp: the desktop program, built from its own start-up with its
// pacing, counted: the passes are timed from the first one on, and after
// OMSS_SECONDS seconds (5) the run is asked to end (ending.h) and prints its
// frames a second and the processor time it used in that while, all its
// threads, as a share of one core. With OMSS_SERVER_PID (the X server's
// process) it prints instead the frames, and the processor time a frame took
// in the program and in the server, from /proc, as "FRAMES frames, program
// MS ms, server MS ms a frame"; and with OMSS_MEMSET_BYTES, then, the median
// time of a memset of that many bytes (a screen's), in the same run, as ",
// memset MS ms".
#include "ending.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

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

// A process's user and system time from /proc/PID/stat, in seconds; -1 when unread.
double process_seconds(const char *pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%s/stat", pid);
    std::FILE *f = std::fopen(path, "r");
    if (!f)
        return -1;
    char line[1024];
    const size_t n = std::fread(line, 1, sizeof line - 1, f);
    std::fclose(f);
    line[n] = '\0';
    // NOTE: the name in parentheses may hold spaces: the fields count from its end.
    const char *p = line;
    for (const char *q = line; *q; ++q)
        if (*q == ')')
            p = q + 1;
    unsigned long long utime = 0, stime = 0;
    if (std::sscanf(p, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2)
        return -1;
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double thread_seconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

// The median processor time of a memset of bytes, in ms, of 51 after a first.
double memset_ms(std::size_t bytes)
{
    std::vector<unsigned char> screen(bytes);
    std::vector<double> took;
    for (int i = 0; i <= 51; ++i) {
        const double start = thread_seconds();
        std::memset(screen.data(), i, bytes);
        const double end = thread_seconds();
        asm volatile("" : : "r"(screen.data()) : "memory"); // NOTE: the bytes count as used
        if (i > 0)
            took.push_back(1e3 * (end - start));
    }
    std::nth_element(took.begin(), took.begin() + took.size() / 2, took.end());
    return took[took.size() / 2];
}

void count_pass()
{
    static long passes = -1;
    static double start, start_processor, start_server, length;
    static const char *server;
    static bool over;
    if (++passes == 0) {
        const char *s = std::getenv("OMSS_SECONDS");
        length = s ? std::atof(s) : 5.0;
        server = std::getenv("OMSS_SERVER_PID");
        start = seconds_now(), start_processor = processor_seconds();
        start_server = server ? process_seconds(server) : 0;
    }
    const double elapsed = seconds_now() - start;
    if (!over && elapsed >= length) {
        over = true;
        const double used = processor_seconds() - start_processor;
        if (server) {
            std::printf("%ld frames, program %.3f ms, server %.3f ms a frame", passes, 1e3 * used / passes,
                        1e3 * (process_seconds(server) - start_server) / passes);
            if (const char *bytes = std::getenv("OMSS_MEMSET_BYTES"))
                std::printf(", memset %.3f ms", memset_ms(std::strtoull(bytes, nullptr, 10)));
            std::printf("\n");
        } else {
            std::printf("%.1f frames a second, processor %.0f %% of one core\n", passes / elapsed,
                        100.0 * used / elapsed);
        }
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
