// host.h: the frame drawn into another program's X window, as a screensaver's.
//
// xscreensaver starts its savers with the window to draw into in
// XSCREENSAVER_WINDOW; without one, --root draws into the root window.
// The window is drawn with Xlib (MIT-SHM where the display shares memory),
// the frame scaled by the X server where it has RENDER (xrender.h), else by
// scale.h, chosen whenever the window's size changes:
// SDL opens nothing on the display, so nothing of the host's input is
// selected or read. The window is covered with the part of the frame the
// smoothing writes (scale.h's cover_frame()), or shows the whole frame at the
// largest integer scale that fits, centred on black, or shrunk to fit a window
// smaller than itself; either follows the window's size, up to MAX_SCALE. The
// window being destroyed asks the run to end.
#ifndef HOST_H
#define HOST_H

#include <SDL.h>

// A lost X connection, in any mode (SDL's window shares the X library), ends
// the run with one line and status 1. Call after SDL_Init: SDL sets its own.
void catch_lost_display();

// Opens the display and the window: with root, XSCREENSAVER_WINDOW's or the
// root window; else window. 0 when open; else the run's exit status, with
// SDL's error saying why: 2 for a window that isn't there (or a bad
// XSCREENSAVER_WINDOW), 1 when the display can't be opened or the window
// can't be drawn on.
int open_host(bool root, unsigned long window);

// The effect's surface: w x h in the window's pixel format, placed in the
// window by display.h's fit_frame() at every size the window takes.
SDL_Surface *host_frame(int w, int h);

// Takes the host's events and draws the frame into the window: scaled by
// the server or by us, as chosen when the window's size last changed.
void host_show(SDL_Surface *frame);

// Lets the window and the display go.
void close_host();

#endif
