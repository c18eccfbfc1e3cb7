// pacing.cpp: the screen updates paced, each frame waiting for its turn.
//
// Frames are due at fixed times one period apart, so a frame that took long
// is followed by one shown at once, and a library that waits for the display
// itself (SDL12COMPAT_SYNC_TO_VBLANK=1) is not slowed further by sleeping a
// whole period after it. A run that falls a whole period behind starts again
// from now, with no burst of frames to catch up.
#include "pacing.h"

#include <cerrno>
#include <time.h>

namespace {

long long period_ns;   // between two updates; 0: none
long long due_ns = -1; // when the next update may be shown; -1: the first is shown at once

long long now_ns()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

} // namespace

void set_frame_rate(int fps)
{
    period_ns = fps > 0 ? 1000000000LL / fps : 0;
    due_ns = -1;
}

void wait_for_frame()
{
    if (period_ns <= 0)
        return;
    const long long now = now_ns();
    if (due_ns < 0 || now - due_ns >= period_ns) {
        due_ns = now + period_ns;
        return;
    }
    if (now < due_ns) {
        const timespec due = {static_cast<time_t>(due_ns / 1000000000LL), static_cast<long>(due_ns % 1000000000LL)};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) == EINTR) {
        }
    }
    due_ns += period_ns;
}
