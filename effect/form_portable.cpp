// form_portable.cpp: the frame step in plain C++ on packed 32-bit cells, for
// every processor (the handheld's has no SIMD): lane sums of two channels in
// one word, two rows a turn.
#include "forms.h"

namespace frame {
namespace {

// Adds four bytes to four bytes, each wrapping on its own.
uint32_t add_bytes(uint32_t a, uint32_t b)
{
    return ((a & 0x7F7F7F7F) + (b & 0x7F7F7F7F)) ^ ((a ^ b) & 0x80808080);
}

// Morph of one column (x < 439) in place, then the picture's column added
// when there is one. NOTE: each block is read before its cell is written, and
// later blocks lie further down or to the right, so all see the old image.
//
// Lane sums: red and blue in the two 16-bit halves of one word, green in
// place in another (below bit 18). After the shift by 2 a few bits of a lane's
// remainder stay below the lane (bits 14-15 and 6-7); the drift and the
// picture add nothing there, no lane reaches the next, and the last mask
// clears them, so no mask is needed in between.
struct Lanes {
    uint32_t rb, g;
};

Lanes pair(uint32_t a, uint32_t b)
{
    return {(a & RB) + (b & RB), (a & G) + (b & G)};
}

// p: the picture's cell, or 0.
uint32_t morph_cell(Lanes top, Lanes bottom, uint32_t cell, uint32_t p, Lanes drift)
{
    const uint32_t rb = ((top.rb + bottom.rb) >> 2) + drift.rb + (p & RB);
    const uint32_t g = ((top.g + bottom.g) >> 2) + drift.g + (p & G);
    return (rb & RB) | (g & G) | (cell & X);
}

template <bool Picture>
void morph_column(uint8_t *__restrict left, const uint8_t *__restrict right, const uint8_t *__restrict picture,
                  uint32_t drift_word)
{
    const Lanes drift = {drift_word & RB, drift_word & G};
    uint32_t cell = load(left);
    Lanes top = pair(cell, load(right));
    int y = 0;
    for (; y + 2 <= MORPH_ROWS; y += 2) { // two rows a turn: the carried values need no copies
        const uint32_t cell1 = load(left + 4 * (y + 1)), cell2 = load(left + 4 * (y + 2));
        const Lanes middle = pair(cell1, load(right + 4 * (y + 1)));
        const Lanes bottom = pair(cell2, load(right + 4 * (y + 2)));
        const uint32_t p0 = Picture ? load(picture + 4 * y) : 0, p1 = Picture ? load(picture + 4 * (y + 1)) : 0;
        store(left + 4 * y, morph_cell(top, middle, cell, p0, drift));
        store(left + 4 * (y + 1), morph_cell(middle, bottom, cell1, p1, drift));
        cell = cell2, top = bottom;
    }
    for (; y < MORPH_ROWS; ++y) {
        const uint32_t below = load(left + 4 * (y + 1));
        const Lanes bottom = pair(below, load(right + 4 * (y + 1)));
        store(left + 4 * y, morph_cell(top, bottom, cell, Picture ? load(picture + 4 * y) : 0, drift));
        cell = below, top = bottom;
    }
    if constexpr (Picture)
        store(left + 4 * MORPH_ROWS, add_bytes(load(left + 4 * MORPH_ROWS), load(picture + 4 * MORPH_ROWS)));
}

void morph(const uint8_t *picture, uint32_t drift)
{
    for (int x = 0; x < MORPH_COLUMNS; ++x) {
        if (picture)
            morph_column<true>(back_buffer[x][0], back_buffer[x + 1][0], picture + x * COLUMN_BYTES, drift);
        else
            morph_column<false>(back_buffer[x][0], back_buffer[x + 1][0], nullptr, drift);
    }
}

void add(uint8_t *cells, const uint8_t *picture, int count)
{
    for (int i = 0; i < 4 * count; i += 4)
        store(cells + i, add_bytes(load(cells + i), load(picture + i)));
}

} // namespace

const Form portable_form = {"portable", nullptr, morph, add, nullptr, nullptr};

} // namespace frame
