// cells.h: packed cells, what the frame step's files inside the effect unit
// share about the working image: Morph's region, the cell's byte lanes, word
// loads and stores, bytewise adds and the drift.
//
// A packed cell is a cell of the working image read as one 32-bit word on a
// little-endian machine: red in the lowest byte, then green, blue and byte 3.
#ifndef EFFECT_CELLS_H
#define EFFECT_CELLS_H

#include "effect.h"

#include <SDL.h>
#include <cstdint>
#include <cstring>

static_assert(SDL_BYTEORDER == SDL_LIL_ENDIAN, "the packed cells assume red in the word's lowest byte");

namespace frame {

// Morph's region: columns 0 to 438 and rows 0 to 270 are smoothed; the rest
// of the image changes only through Blend.
constexpr int MORPH_COLUMNS = SMOOTHED_W;
constexpr int MORPH_ROWS = SMOOTHED_H;
constexpr int CELLS = SCREEN_W * SCREEN_H;
constexpr int COLUMN_BYTES = SCREEN_H * 4; // from one column of cells to the next
// Columns per strip of a screen copy: 64 bytes, one cache line, of a 32-bit row.
constexpr int STRIP = 16;
static_assert(SCREEN_W % STRIP == 0, "strips that fill the width");

// Byte lanes of a packed cell: red and blue, green, byte 3.
constexpr uint32_t RB = 0x00FF00FF, G = 0x0000FF00, X = 0xFF000000;

inline uint32_t load(const uint8_t *p)
{
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

inline void store(uint8_t *p, uint32_t w)
{
    std::memcpy(p, &w, 4);
}

// The same for a cell of the working image or a prepared copy, which starts
// on a word. NOTE: may_alias lets a word stand for the bytes; memcpy gives
// MIPS unaligned loads and stores (lwl/lwr, swl/swr) for an uint8_t pointer.
using Word = uint32_t __attribute__((may_alias));

inline uint32_t cell_at(const uint8_t *p)
{
    return *reinterpret_cast<const Word *>(p);
}

inline void put(uint8_t *p, uint32_t w)
{
    *reinterpret_cast<Word *>(p) = w;
}

// Adds four bytes to four bytes, each wrapping on its own.
inline uint32_t add_bytes(uint32_t a, uint32_t b)
{
    return ((a & 0x7F7F7F7F) + (b & 0x7F7F7F7F)) ^ ((a ^ b) & 0x80808080);
}

// The drift of the first set selector: per channel +1 or -1 (255) as bytes of
// a packed cell, byte 3 zero. None set: Morph changes nothing.
struct Drift {
    bool any;
    uint32_t word;
};
Drift current_drift();

} // namespace frame

#endif
