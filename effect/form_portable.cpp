// form_portable.cpp: the frame step in plain C++ on packed 32-bit cells, for
// every processor (the handheld's has no SIMD): lane sums of two channels in
// one word, and on a 32-bit screen Morph, the picture and the copy in one pass.
//
// The pass walks strips of 16 columns, one cache line of a screen row, from
// the left; each strip in tiles of 16 rows, one cache line of a column, from
// the top; each tile row by row. A tile's 17 lines of the image and 16 of the
// picture stay in a 16 KB data cache while it is worked, and each screen line
// is written whole by one row of a tile: so each line of the image, the
// picture and the screen is fetched once a frame, whatever the screen's pitch
// (the right neighbours' lines twice). On the handheld's screen, rows 2,048
// bytes apart, every fourth row falls into the same set of the cache: a
// column of 16 screen lines would not stay. NOTE: Morph may go in this order
// because a block reads only cells to its right and below, which the walk
// reaches later; a tile's last row reads the first of the tile below, whose
// lines come next.
#include "cells.h"
#include "copies.h"
#include "forms.h"
#include "pixels.h"

#include <algorithm>
#include <cstdint>

namespace frame {
namespace {

constexpr int TILE_ROWS = 16; // 64 bytes of a column, one cache line
constexpr int TILE = STRIP;    // columns
constexpr int STRIPS = SCREEN_W / TILE;
constexpr int EDGE_STRIP = MORPH_COLUMNS / TILE;   // the strip where Morph's region ends
constexpr int EDGE_COLUMNS = MORPH_COLUMNS % TILE; // its columns in Morph's region
static_assert(SCREEN_H % TILE_ROWS == 0, "tiles that fill the height");
static_assert(MORPH_ROWS == SCREEN_H - 1, "only the last row of the last tile is not smoothed");
static_assert(EDGE_COLUMNS > 0 && EDGE_STRIP + 1 < STRIPS, "Morph's region ends inside a strip");

// ---- words and their fields
// NOTE: GCC and clang lay bit-fields out from the lowest bit on little-endian
// targets; MIPS32r2 then stores into one with a single ins instruction.

// The fields that the frame step replaces in a word: green, and the colour
// bytes 0-23 (leaving byte 3).
struct GreenField {
    uint32_t low : 8, field : 8, high : 16;
};
struct ColourField {
    uint32_t field : 24, byte3 : 8;
};

// word with its Fields' field replaced by the low bits of value.
template <class Fields> inline uint32_t with_field(uint32_t word, uint32_t value)
{
    Fields f;
    std::memcpy(&f, &word, 4);
    f.field = value;
    std::memcpy(&word, &f, 4);
    return word;
}

inline uint32_t with_green(uint32_t word, uint32_t green)
{
    return with_field<GreenField>(word, green);
}

inline uint32_t with_colour(uint32_t word, uint32_t colour)
{
    return with_field<ColourField>(word, colour);
}

// NOTE: every pointer given to this form is a cell's or a pixel's, on a
// word: cell_at() and put() read and write them in place.

// ---- one block of Morph, with the drift and the picture
//
// The sums of two cells, one above the other: red and blue in the two 16-bit
// halves of rb, green in g at bits 8-16. NOTE: g is the two words' sum less
// rb, so it also holds the sum of byte 3 at bits 24-31, which lies beyond
// green's byte in every later step.
struct Lanes {
    uint32_t rb, g;
};

inline Lanes pair(uint32_t a, uint32_t b)
{
    const uint32_t rb = (a & RB) + (b & RB);
    return {rb, a + b - rb};
}

// The drift as four times itself in the lanes of the sums: a block's sum
// plus 4d, shifted by 2, is its mean plus d. d is 1, or 255 for -1, and a sum
// of 1,020 plus 1,020 still stays below the next lane.
inline Lanes drift_lanes(uint32_t drift)
{
    return {(drift & RB) << 2, (drift & G) << 2};
}

// A new cell's colour, bits 0-23, from the pair sums of its column and the
// next: the mean of the block plus the drift (in its lanes) plus add (a
// prepared picture's cell in Morph's region, bytes red, 0, blue, green: CellLayout::green_high).
// NOTE: after the shift by 2 blue's two remainder bits stay at bits 14-15 of
// the red-blue sum, so adding add's empty byte 1 carries nothing into blue;
// red's carries and those bits lie where the green byte goes. Blue's carries
// and add's green lie above bit 23.
inline uint32_t mean_plus(Lanes left, Lanes right, Lanes drift, uint32_t add)
{
    return with_green(((left.rb + right.rb + drift.rb) >> 2) + add,
                      ((left.g + right.g + drift.g) >> 10) + (add >> 24));
}

// ---- the screen's pixels

enum class Out {
    none,     // the image only
    same,     // 32-bit screen, red in the low byte
    reversed, // 32-bit screen, red in bits 16-23
};

// The pixel of a colour (bits 0-23, red lowest; bits 24-31 ignored), with
// Alpha the format's alpha bits ORed in.
template <Out O, bool Alpha> inline uint32_t pixel_of(uint32_t colour, uint32_t alpha)
{
    const uint32_t a = Alpha ? alpha : 0;
    if constexpr (O == Out::reversed)
        return __builtin_bswap32(colour << 8) | a;
    else
        return (colour & 0x00FFFFFF) | a;
}

// The cell of a new colour (bits 0-23; bits 24-31 ignored). Morph alone
// keeps byte 3 of the old cell; with a screen the cell's byte 3 is 0, as it
// is in the program, and on a screen in the same order the cell is the pixel.
template <Out O> inline uint32_t new_cell(uint32_t old, uint32_t colour)
{
    if constexpr (O == Out::none)
        return with_colour(old, colour);
    else
        return colour & 0x00FFFFFF;
}

// ---- a row of a tile

// One row of a tile: Morph of its first M columns with the drift (and the
// picture when given), then the picture alone for A more. cells and pic are
// the row's first cell in the image and in the picture, out its first pixel;
// the image's next row follows cells.
template <Out O, bool Alpha, bool Picture, int M, int A>
inline void tile_row(uint8_t *__restrict cells, const uint8_t *__restrict pic, Uint8 *__restrict out, Lanes drift,
                     uint32_t alpha)
{
    if constexpr (M > 0) {
        uint32_t cell = cell_at(cells);
        Lanes left = pair(cell, cell_at(cells + 4));
        // The right column's two cells and the picture's, loaded a column
        // ahead so that nothing waits for them.
        uint32_t ahead = cell_at(cells + COLUMN_BYTES), ahead_below = cell_at(cells + COLUMN_BYTES + 4);
        uint32_t ahead_add = Picture ? cell_at(pic) : 0;
#pragma GCC unroll 16
        for (int x = 0; x < M; ++x) {
            const uint32_t right_cell = ahead, right_below = ahead_below, add = ahead_add;
            if (x + 1 < M) {
                ahead = cell_at(cells + COLUMN_BYTES * (x + 2));
                ahead_below = cell_at(cells + COLUMN_BYTES * (x + 2) + 4);
                if constexpr (Picture)
                    ahead_add = cell_at(pic + COLUMN_BYTES * (x + 1));
            }
            const Lanes right = pair(right_cell, right_below);
            const uint32_t colour = mean_plus(left, right, drift, add);
            put(cells + COLUMN_BYTES * x, new_cell<O>(cell, colour));
            if constexpr (O != Out::none)
                put(out + 4 * x, pixel_of<O, Alpha>(colour, alpha));
            cell = right_cell, left = right;
            // NOTE: one column at a time; interleaving them needs more registers
            // than a MIPS processor has, and GCC then spills and loads cells twice.
            __asm__ __volatile__("" ::: "memory");
        }
    }
    if constexpr (A > 0) {
        uint32_t ahead = cell_at(cells + COLUMN_BYTES * M), ahead_add = cell_at(pic + COLUMN_BYTES * M);
#pragma GCC unroll 16
        for (int x = M; x < M + A; ++x) {
            const uint32_t cell = ahead, add = ahead_add;
            if (x + 1 < M + A) {
                ahead = cell_at(cells + COLUMN_BYTES * (x + 1));
                ahead_add = cell_at(pic + COLUMN_BYTES * (x + 1));
            }
            const uint32_t sum = add_bytes(cell, add);
            put(cells + COLUMN_BYTES * x, sum);
            if constexpr (O == Out::same && !Alpha) // byte 3 is 0
                put(out + 4 * x, sum);
            else if constexpr (O != Out::none)
                put(out + 4 * x, pixel_of<O, Alpha>(sum, alpha));
            __asm__ __volatile__("" ::: "memory");
        }
    }
}

// One tile: columns x0 to x0 + 15 and rows y0 to y0 + 15 of the image, the
// picture and the screen, M of the columns in Morph's region and A more with
// only the picture. In the last tile of a strip (Last) row 271 gets only the
// picture.
template <Out O, bool Alpha, bool Picture, int M, int A, bool Last>
inline void tile(int x0, int y0, const uint8_t *picture, Uint8 *pixels, int pitch, Lanes drift, uint32_t alpha)
{
    uint8_t *cells = back_buffer[x0][y0];
    const uint8_t *pic = Picture ? picture + x0 * COLUMN_BYTES + 4 * y0 : nullptr;
    Uint8 *out = O != Out::none ? pixels + y0 * pitch + 4 * x0 : nullptr;
    for (int k = 0; k < (Last ? TILE_ROWS - 1 : TILE_ROWS); ++k) {
        tile_row<O, Alpha, Picture, M, A>(cells, pic, out, drift, alpha);
        cells += 4;
        if constexpr (Picture)
            pic += 4;
        if constexpr (O != Out::none)
            out += pitch;
    }
    if constexpr (Last && Picture)
        tile_row<O, Alpha, Picture, 0, M + A>(cells, pic, out, drift, alpha);
}

// One strip, top to bottom.
template <Out O, bool Alpha, bool Picture, int M, int A>
void strip(int x0, const uint8_t *picture, Uint8 *pixels, int pitch, Lanes drift, uint32_t alpha)
{
    int y0 = 0;
    for (; y0 < SCREEN_H - TILE_ROWS; y0 += TILE_ROWS)
        tile<O, Alpha, Picture, M, A, false>(x0, y0, picture, pixels, pitch, drift, alpha);
    tile<O, Alpha, Picture, M, A, M != 0>(x0, y0, picture, pixels, pitch, drift, alpha);
}

// ---- strips of other widths

// A row of a strip as tile_row, with the counts m and a given when it runs.
template <Out O, bool Alpha, bool Picture>
void any_row(uint8_t *cells, const uint8_t *pic, Uint8 *out, int m, int a, Lanes drift, uint32_t alpha)
{
    if (m > 0) {
        uint32_t cell = cell_at(cells);
        Lanes left = pair(cell, cell_at(cells + 4));
        for (int x = 0; x < m; ++x) {
            const uint8_t *right_column = cells + COLUMN_BYTES * (x + 1);
            const uint32_t right_cell = cell_at(right_column);
            const Lanes right = pair(right_cell, cell_at(right_column + 4));
            const uint32_t colour = mean_plus(left, right, drift, Picture ? cell_at(pic + COLUMN_BYTES * x) : 0);
            put(cells + COLUMN_BYTES * x, new_cell<O>(cell, colour));
            if constexpr (O != Out::none)
                put(out + 4 * x, pixel_of<O, Alpha>(colour, alpha));
            cell = right_cell, left = right;
        }
    }
    for (int x = m; x < m + a; ++x) {
        const uint32_t sum = add_bytes(cell_at(cells + COLUMN_BYTES * x), cell_at(pic + COLUMN_BYTES * x));
        put(cells + COLUMN_BYTES * x, sum);
        if constexpr (O != Out::none)
            put(out + 4 * x, pixel_of<O, Alpha>(sum, alpha));
    }
}

// The strip of the m + a columns from x0, m of them in Morph's region: at the
// screen's sides, and where Morph's region ends, when the strips start where
// the screen's lines do.
template <Out O, bool Alpha, bool Picture>
void any_strip(int x0, int m, int a, const uint8_t *picture, Uint8 *pixels, int pitch, Lanes drift, uint32_t alpha)
{
    uint8_t *cells = back_buffer[x0][0];
    const uint8_t *pic = Picture ? picture + x0 * COLUMN_BYTES : nullptr;
    Uint8 *out = O != Out::none ? pixels + 4 * x0 : nullptr;
    for (int y = 0; y < SCREEN_H; ++y) {
        const bool last = y == MORPH_ROWS; // row 271 gets only the picture
        if (!last || Picture)
            any_row<O, Alpha, Picture>(cells, pic, out, last ? 0 : m, last ? m + a : a, drift, alpha);
        cells += 4;
        if constexpr (Picture)
            pic += 4;
        if constexpr (O != Out::none)
            out += pitch;
    }
}

// The columns of the first strip, so that the others start where the
// screen's lines do and each row of a tile writes one line whole. When the
// pitch is not a multiple of 64 bytes the rows start at different places in
// their lines, and the strips start at column 0.
int first_strip(const Uint8 *pixels, int pitch)
{
    constexpr int LINE = 4 * TILE;
    const int into = static_cast<int>(reinterpret_cast<uintptr_t>(pixels) % LINE) / 4; // pixels into a line
    return pixels && pitch % LINE == 0 ? (TILE - into) % TILE : 0;
}

// Morph of columns 0 to 438 with the drift, adding the picture when given;
// with a screen also the picture for the other columns, and every pixel.
template <Out O, bool Alpha, bool Picture>
void strips(const uint8_t *picture, Uint8 *pixels, int pitch, Lanes drift, uint32_t alpha)
{
    constexpr bool SCREEN = O != Out::none;
    const auto morphed = [](int x0, int w) { return std::max(0, std::min(w, MORPH_COLUMNS - x0)); };
    const auto any = [&](int x0, int w) {
        const int m = morphed(x0, w);
        if (SCREEN || m > 0)
            any_strip<O, Alpha, Picture>(x0, m, SCREEN ? w - m : 0, picture, pixels, pitch, drift, alpha);
    };
    int x0 = first_strip(pixels, pitch);
    if (x0 > 0)
        any(0, x0);
    for (; x0 + TILE <= SCREEN_W; x0 += TILE) {
        const int m = morphed(x0, TILE);
        if (m == TILE)
            strip<O, Alpha, Picture, TILE, 0>(x0, picture, pixels, pitch, drift, alpha);
        else if (m == EDGE_COLUMNS && x0 == EDGE_STRIP * TILE)
            strip<O, Alpha, Picture, EDGE_COLUMNS, SCREEN ? TILE - EDGE_COLUMNS : 0>(x0, picture, pixels, pitch,
                                                                                    drift, alpha);
        else if (m == 0 && SCREEN)
            strip<O, Alpha, Picture, 0, TILE>(x0, picture, pixels, pitch, drift, alpha);
        else if (m > 0 || SCREEN)
            any(x0, TILE);
    }
    if (x0 < SCREEN_W)
        any(x0, SCREEN_W - x0);
}

template <Out O> void frame_as(const uint8_t *picture, Lanes drift, Uint8 *pixels, int pitch, Uint32 alpha)
{
    if (alpha)
        strips<O, true, true>(picture, pixels, pitch, drift, alpha);
    else
        strips<O, false, true>(picture, pixels, pitch, drift, 0);
}

// ---- the form's table

void morph(const uint8_t *picture, uint32_t drift)
{
    if (picture)
        strips<Out::none, false, true>(picture, nullptr, 0, drift_lanes(drift), 0);
    else
        strips<Out::none, false, false>(nullptr, nullptr, 0, drift_lanes(drift), 0);
}

void add(uint8_t *cells, const uint8_t *picture, int count)
{
    for (int i = 0; i < 4 * count; i += 4)
        put(cells + i, add_bytes(cell_at(cells + i), cell_at(picture + i)));
}

// Morph's region of the copy holds green in byte 3.
void blend(const uint8_t *picture)
{
    for (int x = 0; x < SCREEN_W; ++x) {
        uint8_t *cells = back_buffer[x][0];
        const uint8_t *pic = picture + x * COLUMN_BYTES;
        const int region = x < MORPH_COLUMNS ? MORPH_ROWS : 0;
        for (int y = 0; y < region; ++y)
            put(cells + 4 * y, add_bytes(cell_at(cells + 4 * y), from_layout(cell_at(pic + 4 * y), CellLayout::green_high)));
        add(cells + 4 * region, pic + 4 * region, SCREEN_H - region);
    }
}

// Rows that start anywhere: each pixel stored as bytes.
void copy_words(Uint8 *pixels, int pitch, bool reversed, Uint32 alpha)
{
    for (int x0 = 0; x0 < SCREEN_W; x0 += STRIP)
        if (reversed)
            copy_strip<4>(pixels, pitch, x0, SCREEN_H,
                          [alpha](const uint8_t *cell) { return reversed_order_pixel(load(cell), alpha); });
        else
            copy_strip<4>(pixels, pitch, x0, SCREEN_H,
                          [alpha](const uint8_t *cell) { return same_order_pixel(load(cell), alpha); });
}

// Rows that start on a word, any pitch.
void frame_words(const uint8_t *picture, uint32_t drift, Uint8 *pixels, int pitch, bool reversed, Uint32 alpha)
{
    if (reversed)
        frame_as<Out::reversed>(picture, drift_lanes(drift), pixels, pitch, alpha);
    else
        frame_as<Out::same>(picture, drift_lanes(drift), pixels, pitch, alpha);
}

} // namespace

const Form portable_form = {"portable", nullptr, morph, add, blend, copy_words, frame_words, true, CellLayout::green_high};

} // namespace frame
