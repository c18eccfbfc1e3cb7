// drift.cpp: the drift's changes by themselves, at random times and colours.
#include "drift.h"

#include "effect.h"
#include "keyboard.h"

#include <SDL.h>

#include <random>
#include <time.h>
#include <unistd.h>

namespace {

int every_s;               // 0: no changes
long long due_ms;          // on the monotonic clock
std::mt19937 draws;        // seeded from the time and the process; the effect's rand() stays its own

long long now_ms()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000LL + t.tv_nsec / 1000000;
}

} // namespace

long long drift_gap_ms(int seconds, uint32_t random)
{
    const long long span = seconds * 1000LL;
    return span + random % (span + 1);
}

int next_drift_colour(int current, uint32_t random)
{
    if (current < 0 || current > 2)
        return static_cast<int>(random % 3);
    return (current + 1 + static_cast<int>(random % 2)) % 3;
}

void set_drift_changes(int seconds)
{
    every_s = seconds;
    if (seconds <= 0)
        return;
    timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    std::seed_seq seed{static_cast<uint32_t>(t.tv_sec), static_cast<uint32_t>(t.tv_nsec),
                       static_cast<uint32_t>(getpid())};
    draws.seed(seed);
    due_ms = now_ms() + drift_gap_ms(seconds, draws());
}

void drift_pass()
{
    if (every_s <= 0 || now_ms() < due_ms)
        return;
    const int button = next_drift_colour(drift_colour(), draws()); // the colours' buttons are 0, 1 and 2
    queue_input(button_event(button, true)); // keyboard.cpp's queue, as a key's
    queue_input(button_event(button, false));
    due_ms = now_ms() + drift_gap_ms(every_s, draws());
}
