// copies.h: the pictures' prepared copies (pictures.cpp): laid out like the
// working image, Morph's region of each in the layout the form in use takes.
#ifndef EFFECT_COPIES_H
#define EFFECT_COPIES_H

#include "cells.h"

#include <SDL.h>
#include <cstdint>

namespace frame {

// How a form takes the prepared cells of Morph's region: as the picture's
// cells, or with green moved to byte 3 (red, 0, blue, green), which the
// portable form adds to both of its lane sums without masking them.
enum class CellLayout {
    cells,
    green_high,
};

// The 480 x 272 cells that getpixel() gives for picture's top-left, laid out
// like the working image, when picture is one that Init prepared; else null.
// In Morph's region they are laid out as the form in use takes them
// (Form::layout). NOTE: the copies hold no drift, so that a press of a button
// changes nothing in them.
const uint8_t *prepared_copy(const SDL_Surface *picture);

// Lays Morph's region of every prepared copy out as layout says, when it
// isn't already: for a new form (frame.cpp's use_frame_form()).
void lay_out_copies(CellLayout layout);

// A packed cell in a layout, and back.
inline uint32_t to_layout(uint32_t cell, CellLayout layout)
{
    return layout == CellLayout::green_high ? (cell & RB) | (cell & G) << 16 : cell;
}
inline uint32_t from_layout(uint32_t cell, CellLayout layout)
{
    return layout == CellLayout::green_high ? (cell & RB) | (cell >> 16 & G) : cell;
}

} // namespace frame

#endif
