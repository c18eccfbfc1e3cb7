// display.h: where the effect's 480 x 272 frame is shown.
//
// The effect keeps its 480 x 272 screen surface, which the hook of its
// SDL_SetVideoMode (hooks.cpp) gets from open_screen(): in a window of that
// size the surface is SDL's screen itself, as on the handheld; for --scale,
// --fullscreen and a host window (a screensaver's) it is a surface of the
// screen's pixel format, and each update of it is scaled into the real
// screen, or the host window (host.h), by present(). Which of the three it is
// is chosen once, by set_display(); fit_frame() places the frame for both
// scaled ones.
#ifndef DISPLAY_H
#define DISPLAY_H

#include "scale.h"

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

// Lets go of what showing the frame holds beyond SDL (the host window and
// its display); at the end, or a failed start.
void close_display();

// Where a frame_w x frame_h frame sits in a target_w x target_h screen or
// window, as set_display() said: covering it with the smoothed part
// (--frame cover), else whole at --scale's scale (the largest that fits for
// --fullscreen and a host window), or as large as the target holds.
Placement fit_frame(int frame_w, int frame_h, int target_w, int target_h);

#endif
