// form_portable.cpp: the frame step in plain C++ on packed 32-bit cells, for
// every processor (the handheld's has no SIMD): lane sums of two channels in
// one word, and on a 32-bit screen Morph, the picture and the copy in one pass.
//
// The pass walks bands of 16 rows, one cache line of a column, from the
// bottom band up, and each band column by column: a column's line, its right
// neighbour's, the picture's and the 16 screen lines it writes stay in a 16 KB
// data cache, and each line of the image, the picture and the screen is
// fetched once a frame. The row below a band is kept, as it was before the
// frame, in a small buffer, so that the band's last block needn't fetch the
// line of the band below again.
#include "forms.h"

#include <cstdint>

namespace frame {
namespace {

constexpr int BAND = 16;                 // rows: 64 bytes of a column, one cache line
constexpr int BANDS = SCREEN_H / BAND;
static_assert(BANDS * BAND == SCREEN_H, "whole bands");
static_assert(MORPH_ROWS == SCREEN_H - 1, "only the last row of the last band is not smoothed");

// The cells of the row just below the band in work, columns 0 to 439, as they
// were before this frame changed them.
uint32_t below[MORPH_COLUMNS + 1];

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

// Adds four bytes to four bytes, each wrapping on its own.
inline uint32_t add_bytes(uint32_t a, uint32_t b)
{
    return ((a & 0x7F7F7F7F) + (b & 0x7F7F7F7F)) ^ ((a ^ b) & 0x80808080);
}

// Aligned words of the working image, the prepared pictures and the screen,
// read and written in place (every pointer given to this form is a cell's or
// a pixel's). NOTE: may_alias lets a word stand for the bytes.
using Word = uint32_t __attribute__((may_alias));

inline uint32_t cell_at(const uint8_t *p)
{
    return *reinterpret_cast<const Word *>(p);
}

inline void put(uint8_t *p, uint32_t w)
{
    *reinterpret_cast<Word *>(p) = w;
}

// ---- one block of Morph, with the drift and the picture
//
// The sums of a pair of cells side by side: red and blue in the two 16-bit
// halves of rb, green in g at bits 8-16. NOTE: g is the whole words' sum less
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

// The drift as the lanes add it: red and blue in rb's halves, green in g's low byte.
struct DriftLanes {
    uint32_t rb, g;
};

// A new cell: red and blue in rb's halves, green in g's low byte; the bits
// above each channel's byte are carries and lie outside the cell.
// NOTE: after the shift by 2 blue's two remainder bits stay at bits 14-15 of
// rb; nothing is added there and the green byte goes over them.
struct Mix {
    uint32_t rb, g;
};

inline Mix mix(Lanes top, Lanes bottom, uint32_t picture, DriftLanes drift)
{
    return {((top.rb + bottom.rb) >> 2) + drift.rb + (picture & RB),
            ((top.g + bottom.g) >> 10) + drift.g + (picture >> 8)};
}

// ---- the screen's pixels

enum class Out {
    none,     // the image only
    same,     // 32-bit screen, red in the low byte
    reversed, // 32-bit screen, red in bits 16-23
};

constexpr int PITCH = SCREEN_W * 4; // the screen rows the pass writes: 16 rows of a band lie at fixed offsets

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

// Column x of the band at row y0 (its cells col, the right neighbour's at col
// + 1088, the picture's at pic), with the cells below the band in below_left
// and below_right; pixels go to out. In the last band row 271 gets only the
// picture.
template <Out O, bool Alpha, bool Picture, bool Last>
inline void morph_column(uint8_t *__restrict col, const uint8_t *__restrict pic, uint32_t below_left,
                         uint32_t below_right, Uint8 *__restrict out, DriftLanes drift, uint32_t alpha)
{
    constexpr int SMOOTHED = Last ? BAND - 1 : BAND;
    const uint8_t *right = col + COLUMN_BYTES;
    uint32_t cell = cell_at(col);
    Lanes top = pair(cell, cell_at(right));
#pragma GCC unroll 16
    for (int k = 0; k < SMOOTHED; ++k) {
        const uint32_t next = k + 1 < BAND ? cell_at(col + 4 * (k + 1)) : below_left;
        const Lanes bottom = pair(next, k + 1 < BAND ? cell_at(right + 4 * (k + 1)) : below_right);
        const Mix m = mix(top, bottom, Picture ? cell_at(pic + 4 * k) : 0, drift);
        const uint32_t colour = with_green(m.rb, m.g);
        put(col + 4 * k, with_colour(cell, colour));
        if constexpr (O != Out::none)
            put(out + k * PITCH, pixel_of<O, Alpha>(colour, alpha));
        cell = next, top = bottom;
        // NOTE: one row at a time; interleaving them needs more registers than
        // a MIPS processor has, and GCC then spills and loads cells twice.
        __asm__ __volatile__("" ::: "memory");
    }
    if constexpr (Last && Picture) {
        const uint32_t sum = add_bytes(cell, cell_at(pic + 4 * (BAND - 1)));
        put(col + 4 * (BAND - 1), sum);
        if constexpr (O != Out::none)
            put(out + (BAND - 1) * PITCH, pixel_of<O, Alpha>(sum, alpha));
    }
}

// Column x of a band that gets only the picture.
template <Out O, bool Alpha>
inline void add_column(uint8_t *__restrict col, const uint8_t *__restrict pic, Uint8 *__restrict out, uint32_t alpha)
{
#pragma GCC unroll 16
    for (int k = 0; k < BAND; ++k) {
        const uint32_t sum = add_bytes(cell_at(col + 4 * k), cell_at(pic + 4 * k));
        put(col + 4 * k, sum);
        put(out + k * PITCH, pixel_of<O, Alpha>(sum, alpha));
    }
}

// One band: Morph of columns 0 to 438 (when drifting) with the picture (when
// given); with a screen also the picture for the other columns, and every pixel.
template <Out O, bool Alpha, bool Picture, bool Last>
void band(int y0, const uint8_t *picture, bool drifting, DriftLanes drift, Uint8 *pixels, uint32_t alpha)
{
    uint8_t *col = back_buffer[0][y0];
    const uint8_t *pic = Picture ? picture + 4 * y0 : nullptr;
    Uint8 *out = O != Out::none ? pixels + y0 * PITCH : nullptr;
    const auto next = [&] { // one column on, for each pointer there is
        col += COLUMN_BYTES;
        if constexpr (Picture)
            pic += COLUMN_BYTES;
        if constexpr (O != Out::none)
            out += 4;
    };
    int x = 0;
    if (drifting) {
        for (; x < MORPH_COLUMNS; ++x, next()) {
            // below[x] serves this column and its left neighbour, now done: it
            // takes this band's top cell, which the band above needs.
            const uint32_t left = below[x], right = below[x + 1];
            below[x] = cell_at(col);
            morph_column<O, Alpha, Picture, Last>(col, pic, left, right, out, drift, alpha);
        }
        below[MORPH_COLUMNS] = cell_at(col);
    }
    if constexpr (O != Out::none)
        for (; x < SCREEN_W; ++x, next())
            add_column<O, Alpha>(col, pic, out, alpha);
}

template <Out O, bool Alpha, bool Picture>
void bands(const uint8_t *picture, Drift drift, Uint8 *pixels, uint32_t alpha)
{
    const DriftLanes lanes = {drift.word & RB, drift.word >> 8 & 0xFF};
    band<O, Alpha, Picture, true>(SCREEN_H - BAND, picture, drift.any, lanes, pixels, alpha);
    for (int y0 = SCREEN_H - 2 * BAND; y0 >= 0; y0 -= BAND)
        band<O, Alpha, Picture, false>(y0, picture, drift.any, lanes, pixels, alpha);
}

template <Out O>
void frame_as(const uint8_t *picture, Drift drift, Uint8 *pixels, Uint32 alpha)
{
    if (alpha)
        bands<O, true, true>(picture, drift, pixels, alpha);
    else
        bands<O, false, true>(picture, drift, pixels, 0);
}

// ---- the form's table

void morph(const uint8_t *picture, uint32_t drift)
{
    if (picture)
        bands<Out::none, false, true>(picture, {true, drift}, nullptr, 0);
    else
        bands<Out::none, false, false>(nullptr, {true, drift}, nullptr, 0);
}

void add(uint8_t *cells, const uint8_t *picture, int count)
{
    for (int i = 0; i < 4 * count; i += 4)
        put(cells + i, add_bytes(cell_at(cells + i), cell_at(picture + i)));
}

// Takes a screen whose rows are 480 whole words apart, which is every 480 x
// 272 32-bit surface SDL makes in memory; frame.cpp gives only word-aligned ones.
bool frame_words(const uint8_t *picture, Drift drift, Uint8 *pixels, int pitch, bool reversed, Uint32 alpha)
{
    if (pitch != PITCH)
        return false;
    if (reversed)
        frame_as<Out::reversed>(picture, drift, pixels, alpha);
    else
        frame_as<Out::same>(picture, drift, pixels, alpha);
    return true;
}

} // namespace

const Form portable_form = {"portable", nullptr, morph, add, nullptr, frame_words};

} // namespace frame
