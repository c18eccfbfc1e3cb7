// reference.h: the frame step written exactly as its algorithms read.
//
// Every pixel goes through the pixel routines, one call each, colours through
// SDL_MapRGB per pixel, and Blend adds in single-precision floating point.
// It works on an image of its own, so the benchmark can time it and the tests
// can hold the program's fast forms against it byte for byte.
#ifndef TESTSUPPORT_REFERENCE_H
#define TESTSUPPORT_REFERENCE_H

#include "effect.h"

namespace reference {

using Image = uint8_t[SCREEN_W][SCREEN_H][4];

// Fills image through slow_get(), drawing rand() per component; seed first.
void Init(Image &image, SDL_Surface *const pictures[PICTURES]);
void Morph(Image &image, int32_t red, int32_t green, int32_t blue);
void Blend(Image &image, SDL_Surface *picture);
// Maps through format (the screen's), stores in the destination's own layout.
void CopyBuffer(const Image &image, SDL_Surface *surface, SDL_PixelFormat *format);
// Morph, Blend of pictures[rand() % 4], CopyBuffer into screen.
void FrameStep(Image &image, SDL_Surface *const pictures[PICTURES], int32_t red, int32_t green, int32_t blue,
               SDL_Surface *screen);

} // namespace reference

#endif
