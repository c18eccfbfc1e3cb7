// session_driver FRAMES: one whole run of the real SDL_main in the current
// folder, its events scripted pass by pass, for memory checkers and the soak.
//
// Every 500 passes (or FRAMES / 8, if smaller) the drift colour changes, every
// 5000 (or FRAMES / 4) the Square button takes a snapshot; the third snapshot
// is made to fail by a file-size limit. After FRAMES passes a quit ends the
// run. Exits 0 when SDL_main returned 0 and the snapshots are as they should be:
// every one but the failed one written, numbered from 1, nothing overwritten.
// It reports the peak resident memory after 10,000 passes and at the last one.
#include "effect.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>

namespace {

constexpr long EARLY = 10000; // passes after which the peak memory should stay where it is
long frames, colour_every, snapshot_every;
long early_peak_kb = -1, last_peak_kb = -1;
long passes;
int snapshots;
constexpr int FAILING_SNAPSHOT = 3;

void limit_file_size(bool on)
{
    rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = on ? 1000 : limit.rlim_max;
    setrlimit(RLIMIT_FSIZE, &limit);
}

// The process's peak resident memory so far, from /proc, in KB; -1 if unknown.
long peak_kb()
{
    std::FILE *f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1)
            break;
    std::fclose(f);
    return kb;
}

bool exists(const std::string &name)
{
    std::FILE *f = std::fopen(name.c_str(), "rb");
    if (f)
        std::fclose(f);
    return f != nullptr;
}

} // namespace

extern "C" int __real_SDL_PollEvent(SDL_Event *);

extern "C" int __wrap_SDL_PollEvent(SDL_Event *event)
{
    const long pass = passes++;
    limit_file_size(false);
    if (pass == EARLY)
        early_peak_kb = peak_kb();
    if (pass == frames) {
        last_peak_kb = peak_kb();
        event->type = SDL_QUIT;
        return 1;
    }
    if (pass > 0 && pass % snapshot_every == 0) {
        if (++snapshots == FAILING_SNAPSHOT)
            limit_file_size(true);
        event->type = SDL_JOYBUTTONDOWN;
        event->jbutton.which = 0;
        event->jbutton.button = 3;
        event->jbutton.state = SDL_PRESSED;
        return 1;
    }
    if (pass > 0 && pass % colour_every == 0) {
        event->type = SDL_JOYBUTTONDOWN;
        event->jbutton.which = 0;
        event->jbutton.button = static_cast<Uint8>(pass / colour_every % 3);
        event->jbutton.state = SDL_PRESSED;
        return 1;
    }
    return __real_SDL_PollEvent(event);
}

int main(int argc, char *argv[])
{
    if (argc != 2 || (frames = std::atol(argv[1])) < 8) {
        std::fprintf(stderr, "usage: session_driver FRAMES (at least 8)\n");
        return 2;
    }
    colour_every = std::min(500L, frames / 8);
    snapshot_every = std::min(5000L, frames / 4);
    std::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails instead of ending the run

    const int result = SDL_main(argc, argv);
    SDL_Quit();
    if (result != 0) {
        std::fprintf(stderr, "session_driver: SDL_main returned %d\n", result);
        return 1;
    }
    int bad = 0;
    for (int n = 1; n <= snapshots + 1; ++n) {
        const std::string name = "omss" + std::to_string(n) + ".bmp";
        const bool wanted = n <= snapshots && n != FAILING_SNAPSHOT;
        if (exists(name) != wanted) {
            std::fprintf(stderr, "session_driver: %s %s\n", name.c_str(), wanted ? "is missing" : "should not be there");
            ++bad;
        }
    }
    std::printf("session_driver: %ld passes, %d snapshots (one failed on purpose)\n", passes, snapshots);
    if (early_peak_kb >= 0)
        std::printf("session_driver: peak resident memory %ld KB after %ld passes, %ld KB at the end\n",
                    early_peak_kb, EARLY, last_peak_kb);
    return bad ? 1 : 0;
}
