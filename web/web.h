// web.h: what the page's start-up (main.cpp) and its SDL layer (video.cpp) share.
//
// Emscripten's SDL 1.2 keeps every surface as 32-bit RGBA on a canvas, has
// no BMP reader or writer of its own, keeps no error text and reads the
// browser's gamepads in its own layout. video.cpp defines, in its place, the
// calls the units make for the screen, surfaces, BMP files, errors, start-up
// and the joystick, as the desktop's SDL 1.2 answers them (the joystick is
// the page's buttons); Emscripten's stays for events and delays.
#ifndef WEB_H
#define WEB_H

#include <SDL.h>

// Writes surface (16, 24 or 32 bits per pixel) to dst as an uncompressed
// 24-bit BMP, as SDL_SaveBMP_RW does, but offers no download. Returns 0, or
// -1 with SDL's error set. Always closes dst when freedst is set.
int web_write_bmp(SDL_Surface *surface, SDL_RWops *dst, int freedst);

// Called by SDL_UpdateRect of the screen after the page has shown the frame
// and the next display refresh has come: the one moment between two frames.
void web_between_frames();

#endif
