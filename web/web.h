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
// The two lists below say which SDL call comes from where, and why. They are
// read by programs as well: web/check-imports.mjs fails the page's build when
// its module takes an SDL call from Emscripten's JavaScript that the second
// list doesn't name, or when the first list and video.cpp's definitions
// differ; tests/CMakeLists.txt builds video.cpp for the desktop with the first
// list's names renamed. An entry is a line "//   SDL_Name  why"; lines that
// don't start with a name go on with the one before.
//
// [layer] video.cpp's, each with the gap in Emscripten's own that it fills:
//   SDL_SetError              Emscripten's does nothing: no reason is ever kept
//   SDL_GetError              Emscripten's always says "unknown SDL-emscripten error"
//   SDL_ClearError            Emscripten's does nothing
//   SDL_CreateRGBSurface      Emscripten's makes every surface 32-bit RGBA on a canvas, whatever is asked
//   SDL_CreateRGBSurfaceFrom  Emscripten's copies 32-bit pixels onto a canvas (others not at all)
//                             instead of keeping the caller's memory
//   SDL_ConvertSurface        Emscripten's gives an RGBA canvas copy whatever format is asked; this one
//                             refuses with a reason, as the page's pictures never need converting
//   SDL_FreeSurface           frees this layer's surfaces, which Emscripten's doesn't know
//   SDL_LockSurface           Emscripten's copies the whole canvas into memory at each lock
//   SDL_UnlockSurface         Emscripten's copies the memory back onto the canvas at each unlock
//   SDL_MapRGB                Emscripten's always gives red lowest and full alpha, whatever the format
//   SDL_FillRect              Emscripten's fills the canvas and requires it unlocked
//   SDL_SetVideoMode          Emscripten's screen is the canvas itself; this one is memory the page shows
//   SDL_GetVideoSurface       the screen SDL_SetVideoMode made here
//   SDL_UpdateRect            Emscripten's does nothing (its unlock shows the screen) and doesn't wait
//                             for the display's next refresh
//   SDL_RWFromFile            Emscripten's only notes the name for its image loader: it can't read or write
//   SDL_LoadBMP_RW            Emscripten's is its image loader: RGBA surfaces, not the desktop's 24-bit
//                             ones, and only of files preloaded with the page, not those written since
//   SDL_SaveBMP_RW            Emscripten's only throws "SDL_SaveBMP_RW: TODO"
//   SDL_Init                  Emscripten's takes the keyboard itself and has SDL_PollEvent read the
//                             browser's gamepads; the page hands in its keys and buttons itself
//   SDL_JoystickOpen          Emscripten's opens a browser gamepad in its own button layout; joystick 0
//                             here is the page's buttons
//   SDL_JoystickClose         goes with SDL_JoystickOpen
//   SDL_JoystickEventState    goes with SDL_JoystickOpen
// [end]
//
// [emscripten] Emscripten's own, kept, and what the page needs of them:
//   SDL_PollEvent             the events main.cpp pushes
//   SDL_PushEvent             the page's buttons and quit, between two frames
//   SDL_Delay                 the pause after a snapshot, through Asyncify's sleep
// [end]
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
