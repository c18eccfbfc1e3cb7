// form_sse2.cpp: the frame step with SSE2 (x86, and the browser's SIMD).
// Morph walks a band of four rows across the columns, so the pair sums of a
// column serve both its own block and its left neighbour's. Red and blue are
// summed in the low bytes of 16-bit lanes, green and byte 3 in the high bytes
// shifted down; byte 3 is then taken from the cell itself. On a 32-bit screen
// Morph, the picture and the copy go in one pass: each group of four finished
// columns of a band is turned into four rows of the screen.
#include "cells.h"
#include "forms.h"

#ifndef __SSE2__
#error "form_sse2.cpp needs a compiler that targets SSE2"
#endif
#include <emmintrin.h>

namespace frame {
namespace {

static_assert(MORPH_ROWS == SCREEN_H - 1, "in the bands, only the last lane of the last one is not smoothed");
static_assert(MORPH_COLUMNS % 4 == 3, "Morph's region ends inside a group of four columns");

__m128i load16(const uint8_t *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); }
void store16(uint8_t *p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v); }

// The running state of a band walk: the column's cells and its pair sums.
struct Band4 {
    __m128i a, even, odd;
};

inline Band4 band_start(int y)
{
    const __m128i low = _mm_set1_epi16(0x00FF);
    const __m128i a = load16(back_buffer[0][y]), c = load16(back_buffer[0][y] + 4);
    return {a, _mm_add_epi16(_mm_and_si128(a, low), _mm_and_si128(c, low)),
            _mm_add_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(c, 8))};
}

// Morph of column x's four cells of the band at row y, with the drift, from
// the state of column x and the cells of column x + 1, which become the next
// state. In the last band (Last) the last lane is row 271, which keeps its
// value; the reads one row past a column's end fall on the next column's top
// and only feed that lane.
template <bool Last> inline __m128i morph4(Band4 &s, int x, int y, __m128i drift)
{
    const __m128i low = _mm_set1_epi16(0x00FF), g = _mm_set1_epi32(static_cast<int>(G));
    const __m128i x_byte = _mm_set1_epi32(static_cast<int>(X));
    const __m128i b = load16(back_buffer[x + 1][y]), d = load16(back_buffer[x + 1][y] + 4);
    const __m128i next_even = _mm_add_epi16(_mm_and_si128(b, low), _mm_and_si128(d, low));
    const __m128i next_odd = _mm_add_epi16(_mm_srli_epi16(b, 8), _mm_srli_epi16(d, 8));
    const __m128i rb = _mm_srli_epi16(_mm_add_epi16(s.even, next_even), 2);
    const __m128i green = _mm_and_si128(_mm_slli_epi16(_mm_add_epi16(s.odd, next_odd), 6), g);
    __m128i out = _mm_add_epi8(_mm_or_si128(_mm_or_si128(rb, green), _mm_and_si128(s.a, x_byte)), drift);
    if (Last) {
        const __m128i unchanged = _mm_set_epi32(-1, 0, 0, 0);
        out = _mm_or_si128(_mm_andnot_si128(unchanged, out), _mm_and_si128(unchanged, s.a));
    }
    s = {b, next_even, next_odd};
    return out;
}

// One band of rows y to y + 3 in columns 0 to 438, adding the picture's
// cells when given.
template <bool Picture, bool Last> void morph_band(int y, const uint8_t *picture, __m128i drift)
{
    Band4 state = band_start(y);
    for (int x = 0; x < MORPH_COLUMNS; ++x) {
        __m128i out = morph4<Last>(state, x, y, drift);
        if (Picture)
            out = _mm_add_epi8(out, load16(picture + x * COLUMN_BYTES + 4 * y));
        store16(back_buffer[x][y], out);
    }
}

// Turns four columns of four cells into four rows of four pixels of a 32-bit
// screen whose channels are bytes, and stores them.
template <bool Reversed> inline void rows_out(const __m128i (&c)[4], Uint8 *out, int pitch, __m128i alpha)
{
    const __m128i t0 = _mm_unpacklo_epi32(c[0], c[1]), t1 = _mm_unpacklo_epi32(c[2], c[3]);
    const __m128i t2 = _mm_unpackhi_epi32(c[0], c[1]), t3 = _mm_unpackhi_epi32(c[2], c[3]);
    const __m128i rows[4] = {_mm_unpacklo_epi64(t0, t1), _mm_unpackhi_epi64(t0, t1), _mm_unpacklo_epi64(t2, t3),
                             _mm_unpackhi_epi64(t2, t3)};
    const __m128i rb = _mm_set1_epi32(RB), g = _mm_set1_epi32(G), rgb = _mm_set1_epi32(0x00FFFFFF);
    for (int i = 0; i < 4; ++i) {
        __m128i v = rows[i];
        if (Reversed) { // red and blue trade places: the two halves of their 32-bit lanes
            const __m128i m = _mm_and_si128(v, rb);
            v = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(m, 16), _mm_srli_epi32(m, 16)), _mm_and_si128(v, g));
        } else {
            v = _mm_and_si128(v, rgb);
        }
        store16(out + i * pitch, _mm_or_si128(v, alpha));
    }
}

// The whole frame step for one band of four rows into such a screen: Morph
// with the drift and the picture for every column.
template <bool Reversed, bool Last>
void frame_band(int y, const uint8_t *picture, __m128i drift, Uint8 *pixels, int pitch, __m128i alpha)
{
    const uint8_t *p = picture + 4 * y;
    Uint8 *out = pixels + y * pitch;
    Band4 state = band_start(y);
    __m128i c[4];
    int x = 0;
    for (; x + 4 <= MORPH_COLUMNS; x += 4, out += 16) { // groups Morph covers whole
        for (int k = 0; k < 4; ++k) {
            c[k] = _mm_add_epi8(morph4<Last>(state, x + k, y, drift), load16(p + (x + k) * COLUMN_BYTES));
            store16(back_buffer[x + k][y], c[k]);
        }
        rows_out<Reversed>(c, out, pitch, alpha);
    }
    for (int k = 0; k < 4; ++k) { // the group it covers in part: three columns of four
        const __m128i cell = k < 3 ? morph4<Last>(state, x + k, y, drift) : load16(back_buffer[x + k][y]);
        c[k] = _mm_add_epi8(cell, load16(p + (x + k) * COLUMN_BYTES));
        store16(back_buffer[x + k][y], c[k]);
    }
    rows_out<Reversed>(c, out, pitch, alpha);
    x += 4, out += 16;
    for (; x < SCREEN_W; x += 4, out += 16) { // the picture only
        for (int k = 0; k < 4; ++k) {
            c[k] = _mm_add_epi8(load16(back_buffer[x + k][y]), load16(p + (x + k) * COLUMN_BYTES));
            store16(back_buffer[x + k][y], c[k]);
        }
        rows_out<Reversed>(c, out, pitch, alpha);
    }
}

void add(uint8_t *cells, const uint8_t *picture, int count)
{
    for (int i = 0; i < 4 * count; i += 16)
        store16(cells + i, _mm_add_epi8(load16(cells + i), load16(picture + i)));
}

void blend(const uint8_t *picture)
{
    add(back_buffer[0][0], picture, CELLS);
}

// All of the 480 x 272 into a 32-bit screen whose channels are bytes:
// 4 x 4 squares of cells turned from columns into rows, a strip at a time.
template <bool Reversed> void copy_words_as(Uint8 *pixels, int pitch, __m128i alpha)
{
    __m128i c[4];
    for (int x0 = 0; x0 < SCREEN_W; x0 += STRIP)
        for (int y = 0; y < SCREEN_H; y += 4)
            for (int x = x0; x < x0 + STRIP; x += 4) {
                for (int k = 0; k < 4; ++k)
                    c[k] = load16(back_buffer[x + k][y]);
                rows_out<Reversed>(c, pixels + y * pitch + 4 * x, pitch, alpha);
            }
}

void copy_words(Uint8 *pixels, int pitch, bool reversed, Uint32 alpha_word)
{
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(alpha_word));
    reversed ? copy_words_as<true>(pixels, pitch, alpha) : copy_words_as<false>(pixels, pitch, alpha);
}

void morph(const uint8_t *picture, uint32_t drift_word)
{
    const __m128i drift = _mm_set1_epi32(static_cast<int>(drift_word));
    for (int y = 0; y < SCREEN_H - 4; y += 4)
        picture ? morph_band<true, false>(y, picture, drift) : morph_band<false, false>(y, nullptr, drift);
    picture ? morph_band<true, true>(SCREEN_H - 4, picture, drift) : morph_band<false, true>(SCREEN_H - 4, nullptr, drift);
}

void frame_words(const uint8_t *picture, uint32_t drift_word, Uint8 *pixels, int pitch, bool reversed,
                 Uint32 alpha_word)
{
    using Band = void (*)(int, const uint8_t *, __m128i, Uint8 *, int, __m128i);
    const Band bands[2][2] = {{frame_band<false, false>, frame_band<false, true>}, // [reversed][last band]
                              {frame_band<true, false>, frame_band<true, true>}};
    const __m128i drift = _mm_set1_epi32(static_cast<int>(drift_word));
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(alpha_word));
    for (int y = 0; y < SCREEN_H; y += 4)
        bands[reversed][y == SCREEN_H - 4](y, picture, drift, pixels, pitch, alpha);
}

} // namespace

const Form sse2_form = {"sse2", nullptr, morph, add, blend, copy_words, frame_words, false, CellLayout::cells};

} // namespace frame
