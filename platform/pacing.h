// pacing.h: at most so many frames a second on the desktop, without touching
// the effect's loop: the program is linked with --wrap=SDL_UpdateRect, and
// each update of the screen waits for its turn before it is shown.
#ifndef PACING_H
#define PACING_H

constexpr int DEFAULT_FPS = 60; // the handheld's display rate
constexpr int MAX_FPS = 1000;

// Frames a second from now on; 0 shows every frame at once.
void set_frame_rate(int fps);

#endif
