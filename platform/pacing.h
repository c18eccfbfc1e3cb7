// pacing.h: at most so many frames a second on the desktop, without touching
// the effect's loop: the hook of SDL_UpdateRect (hooks.cpp) waits here for
// the frame's turn before it is shown.
#ifndef PACING_H
#define PACING_H

constexpr int DEFAULT_FPS = 60; // the handheld's display rate
constexpr int MAX_FPS = 1000;

// Frames a second from now on; 0 shows every frame at once.
void set_frame_rate(int fps);

// Sleeps until the next frame is due: at once for the first, when unpaced,
// or when the frame before took longer than its turn.
void wait_for_frame();

#endif
