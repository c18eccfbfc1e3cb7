// softsdl.h: the part of SDL 1.2 that lives in the program's own memory and
// files, for the builds whose SDL lacks it or has it in another form: the
// page's (Emscripten's SDL keeps surfaces on a canvas) and the handheld's
// (which has no SDL but ours). softsdl.cpp defines, as the desktop's SDL 1.2
// answers them: errors (SDL_SetError, SDL_GetError, SDL_ClearError),
// surfaces in any format of 16, 24 or 32 bits (SDL_CreateRGBSurface,
// SDL_CreateRGBSurfaceFrom, SDL_FreeSurface, SDL_LockSurface,
// SDL_UnlockSurface, SDL_MapRGB, SDL_FillRect, and
// SDL_ConvertSurface, which refuses with a reason), C streams behind
// SDL_RWops (SDL_RWFromFile) and 24-bit BMP files (SDL_LoadBMP_RW). Each
// build adds its screen, its joystick and SDL_SaveBMP_RW, through
// softsdl_write_bmp.
#ifndef SOFTSDL_H
#define SOFTSDL_H

#include <SDL.h>

// Writes surface (16, 24 or 32 bits per pixel) to dst as an uncompressed
// 24-bit BMP, as SDL 1.2's SDL_SaveBMP_RW does (a surface with alpha blended
// onto black). Returns 0, or -1 with SDL's error set. Always closes dst when
// freedst is set.
int softsdl_write_bmp(SDL_Surface *surface, SDL_RWops *dst, int freedst);

// A w x h surface of depth 16, 24 or 32 with the given masks, over pixels
// (kept, pitch given) or, for null, over new zeroed memory with rows padded
// to 4 bytes; null with SDL's error set when it can't be made.
SDL_Surface *softsdl_surface(int w, int h, int depth, Uint32 r, Uint32 g, Uint32 b, Uint32 a, void *pixels,
                             int pitch);

// The screen, which SDL_FreeSurface leaves alone as SDL does; the build's
// SDL_SetVideoMode sets it.
extern SDL_Surface *softsdl_screen;

// The name a stream from SDL_RWFromFile was opened with; null for any other stream.
const char *softsdl_stream_name(SDL_RWops *ops);

#endif
