// flash_warning.h: before pictures that flash (looks.h), at the start: one line on
// stderr and in the window's title, which keeps it, and the warning on the
// screen until a key or button goes on; a screensaver shows the calm look.
#ifndef FLASH_WARNING_H
#define FLASH_WARNING_H

// How the run meets pictures that flash; before SDL_main. hosted: a
// screensaver's run, which shows the calm look instead; told: the person
// chose them (--i-know-it-flashes), so they start without the wait.
void set_flash_warning(bool hosted, bool told);

// Once the effect has its pictures (at its first pass, before its first
// frame is shown), warns when they flash and waits for a key or button, or
// has a screensaver use the calm look; the first call only. Escape, closing
// the window or a signal during the wait ends the run.
void warn_if_flashing();

#endif
