// fixed_clock.cpp: time(), wrapped, says the time set.
#include "fixed_clock.h"

namespace {

std::time_t fixed = 1;

} // namespace

void set_fixed_time(std::time_t t)
{
    fixed = t;
}

extern "C" std::time_t __wrap_time(std::time_t *t)
{
    if (t)
        *t = fixed;
    return fixed;
}
