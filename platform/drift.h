// drift.h: the drift colour changed by itself, as a person pressing the
// buttons would, for a screensaver that reads no keys.
//
// Every so many seconds to twice that, at random, the start-up presses and
// releases the button of one of the two colours that aren't the drift's
// now: the effect sees the same events as from the keyboard.
#ifndef DRIFT_H
#define DRIFT_H

#include <cstdint>

// Changes from now on every seconds to 2 x seconds; 0: none (the default).
void set_drift_changes(int seconds);

// Called at each pass of the main loop: pushes the press and the release
// when a change is due.
void drift_pass();

// The plan's two draws, for the tests: the time to the next change in ms,
// from seconds to 2 x seconds, and the colour after current (0 red, 1 green,
// 2 blue; -1 none), never current itself. random: any 32-bit draw.
long long drift_gap_ms(int seconds, uint32_t random);
int next_drift_colour(int current, uint32_t random);

#endif
