// web.h: what the page's start-up (main.cpp) and its SDL layer (video.cpp) share.
//
// Emscripten's SDL 1.2 (its library_sdl.js) keeps every surface as 32-bit
// RGBA on a canvas, keeps no error text, can't write a BMP, reads BMP files
// only through its image loader (which gives RGBA surfaces, and only of files
// preloaded with the page) and reads the browser's gamepads in its own
// layout. video.cpp defines, in its place, the calls the units make for the
// screen, surfaces, BMP files, errors, start-up and the joystick, as the
// desktop's SDL 1.2 answers them (the joystick is the page's buttons), so the
// link leaves Emscripten's JavaScript versions out; Emscripten's stays for
// events and delays.
//
// web/sdl_calls.h lists which SDL call comes from where, and why: the
// layer's, each with the gap in Emscripten's own that it fills, and
// Emscripten's own that the page keeps; the page's build checks its module
// against that list.
#ifndef WEB_H
#define WEB_H

#include <SDL.h>

// Writes surface (16, 24 or 32 bits per pixel) to dst as an uncompressed
// 24-bit BMP, as SDL 1.2's SDL_SaveBMP_RW does (a surface with alpha blended
// onto black), but offers no download and takes any stream. Returns 0, or -1
// with SDL's error set. Always closes dst when freedst is set.
int web_write_bmp(SDL_Surface *surface, SDL_RWops *dst, int freedst);

// Called by SDL_UpdateRect of the screen after the page has shown the frame
// and the next display refresh has come: the one moment between two frames.
void web_between_frames();

#endif
