// fixed_clock.h: the clock Init() seeds rand() from, fixed, for the tools and
// tests whose runs must repeat. Linking the fixed_clock target wraps time()
// (--wrap=time) in the whole program: every call of time() there gives what
// set_fixed_time() last set (1 until then), and nothing else changes.
#ifndef FIXED_CLOCK_H
#define FIXED_CLOCK_H

#include <ctime>

void set_fixed_time(std::time_t t);

#endif
