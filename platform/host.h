// host.h: the frame drawn into another program's X window, as a screensaver's.
//
// xscreensaver starts its savers with the window to draw into in
// XSCREENSAVER_WINDOW; without one, --root draws into the root window.
// The window is drawn with Xlib (MIT-SHM where the display shares memory),
// the frame scaled by the X server where it has RENDER (xrender.h):
// SDL opens nothing on the display, so nothing of the host's input is
// selected or read. The window is covered with the part of the frame the
// smoothing writes (scale.h's cover_frame()), or shows the whole frame at the
// largest integer scale that fits, centred on black, or shrunk to fit a window
// smaller than itself; either follows the window's size, up to MAX_SCALE. The
// window being destroyed asks the run to end.
#ifndef HOST_H
#define HOST_H

#include <SDL.h>

#include <cstddef>

// Whether this build can draw into host windows (it was built with X11).
bool host_windows();

// A lost X connection, in any mode (SDL's window shares the X library), ends
// the run with one line and status 1. Call after SDL_Init: SDL sets its own.
void catch_lost_display();

// Opens the display and the window: with root, XSCREENSAVER_WINDOW's or the
// root window; else window. False with why (size bytes) saying why, and
// *status: 2 for a window that isn't there (or a bad XSCREENSAVER_WINDOW), 1
// when the display can't be opened or the window can't be drawn on.
bool open_host(bool root, unsigned long window, int *status, char *why, std::size_t size);

// The effect's surface: w x h in the window's pixel format; covered: the
// window covered, else the whole frame shown.
SDL_Surface *host_frame(int w, int h, bool covered);

// Takes the host's events and draws the frame into the window.
void host_show(SDL_Surface *frame);

// Lets the window and the display go.
void close_host();

#endif
