// warning.h: the warning before pictures that flash (looks.h), said at the
// start: one line on stderr and in the window's title, which keeps it.
#ifndef WARNING_H
#define WARNING_H

// Once the effect has its pictures (at its first pass, before its first
// frame is shown), warns when they flash; the first call only.
void warn_if_flashing();

#endif
