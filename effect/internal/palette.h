// palette.h: a paletted screen's nearest colours (nearest.cpp), from a table
// that gives SDL_MapRGB's answers.
#ifndef EFFECT_PALETTE_H
#define EFFECT_PALETTE_H

#include <SDL.h>

namespace frame {

// Makes the table of SDL_MapRGB's answers for format's palette when its
// colours changed since the last one; true when that table gives them for
// every colour.
bool nearest_table(SDL_PixelFormat *format);

// The w x h top-left of the working image into an 8-, 16-, 24- or 32-bit
// surface's pixels as palette entries, through the table.
void copy_nearest(Uint8 *pixels, int pitch, int bytes, int w, int h);

} // namespace frame

#endif
