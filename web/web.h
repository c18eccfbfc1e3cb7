// web.h: what the page's start-up (main.cpp) and its SDL layer (video.cpp) share.
//
// Emscripten's SDL 1.2 (its library_sdl.js) keeps every surface as 32-bit
// RGBA on a canvas, keeps no error text, can't write a BMP, reads BMP files
// only through its image loader (which gives RGBA surfaces, and only of files
// preloaded with the page) and reads the browser's gamepads in its own
// layout. video.cpp defines, in its place, the calls the units make for the
// screen, saving BMP files, start-up and the joystick, and softsdl/ (which
// the handheld's build shares) those for surfaces, reading BMP files and
// errors, as the desktop's SDL 1.2 answers them (the joystick is the page's
// buttons), so the link leaves Emscripten's JavaScript versions out;
// Emscripten's stays for events and delays.
//
// web/sdl_calls.h lists which SDL call comes from where, and why: the
// layer's, each with the gap in Emscripten's own that it fills, and
// Emscripten's own that the page keeps; the page's build checks its module
// against that list.
#ifndef WEB_H
#define WEB_H

#include <SDL.h>

// Called by SDL_UpdateRect of the screen after the page has shown the frame
// and the next display refresh has come: the one moment between two frames.
void web_between_frames();

#endif
