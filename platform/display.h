// display.h: where the effect's 480 x 272 frame is shown.
//
// The effect keeps its 480 x 272 screen surface, which the hook of its
// SDL_SetVideoMode (hooks.cpp) gets from open_screen(): in a window of that
// size the surface is SDL's screen itself, as on the handheld; for --scale,
// --fullscreen and a host window (a screensaver's) it is a surface of the
// screen's pixel format, and each update of it is scaled into the real
// screen, or the host window, by present().
#ifndef DISPLAY_H
#define DISPLAY_H

#include <SDL.h>

struct Options;

// How the frame is shown from now on; before SDL_main.
void set_display(const Options &o);

// The effect's screen for its SDL_SetVideoMode(width, height, bpp, flags):
// SDL's, or the frame shown as set_display() said. Null with SDL's error
// saying why.
SDL_Surface *open_screen(int width, int height, int bpp, Uint32 flags);

// Shows the updated rectangle of screen: the real SDL_UpdateRect, or the
// frame scaled into the real screen or the host window.
void present(SDL_Surface *screen, Sint32 x, Sint32 y, Uint32 w, Uint32 h);

#endif
