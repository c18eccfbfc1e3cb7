// form_avx2.cpp: the frame step with AVX2, on x86-64 processors that have it
// (checked at run time; the rest of the program needs no more than SSE2): the
// SSE2 form's bands and one pass with eight rows at a time.
#include "cells.h"
#include "forms.h"

#include <immintrin.h>

namespace frame {
namespace {

#define OMSS_TARGET_AVX2 __attribute__((target("avx2")))
#define load32(p) _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p))
#define store32(p, v) _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), v)

bool usable()
{
    __builtin_cpu_init(); // NOTE: this may run before the C library's constructors
    return __builtin_cpu_supports("avx2");
}

// The running state of a band walk: the column's cells and its pair sums.
struct Band8 {
    __m256i a, even, odd;
};

// Morph of column x's eight cells of the band at row y, from the state of
// column x and the cells of column x + 1, which become the next state. In the
// last band (Last) row 271 keeps its value.
template <bool Last> OMSS_TARGET_AVX2 inline __m256i morph8(Band8 &s, int x, int y, __m256i drift)
{
    const __m256i low = _mm256_set1_epi16(0x00FF), g = _mm256_set1_epi32(static_cast<int>(G));
    const __m256i kept = Last ? _mm256_set_epi32(-1, static_cast<int>(X), static_cast<int>(X), static_cast<int>(X),
                                                 static_cast<int>(X), static_cast<int>(X), static_cast<int>(X),
                                                 static_cast<int>(X))
                              : _mm256_set1_epi32(static_cast<int>(X));
    const __m256i b = load32(back_buffer[x + 1][y]), d = load32(back_buffer[x + 1][y] + 4);
    const __m256i next_even = _mm256_add_epi16(_mm256_and_si256(b, low), _mm256_and_si256(d, low));
    const __m256i next_odd = _mm256_add_epi16(_mm256_srli_epi16(b, 8), _mm256_srli_epi16(d, 8));
    const __m256i rb = _mm256_srli_epi16(_mm256_add_epi16(s.even, next_even), 2);
    const __m256i green = _mm256_and_si256(_mm256_slli_epi16(_mm256_add_epi16(s.odd, next_odd), 6), g);
    const __m256i out = _mm256_blendv_epi8(_mm256_add_epi8(_mm256_or_si256(rb, green), drift), s.a, kept);
    s = {b, next_even, next_odd};
    return out;
}

OMSS_TARGET_AVX2 inline Band8 band_start(int y)
{
    const __m256i low = _mm256_set1_epi16(0x00FF);
    const __m256i a = load32(back_buffer[0][y]), c = load32(back_buffer[0][y] + 4);
    return {a, _mm256_add_epi16(_mm256_and_si256(a, low), _mm256_and_si256(c, low)),
            _mm256_add_epi16(_mm256_srli_epi16(a, 8), _mm256_srli_epi16(c, 8))};
}

// Morph with the drift, adding the picture's cells when given.
template <bool Picture> OMSS_TARGET_AVX2 void morph_band(int y, const uint8_t *picture, uint32_t drift_word)
{
    const __m256i drift = _mm256_set1_epi32(static_cast<int>(drift_word));
    Band8 state = band_start(y);
    for (int x = 0; x < MORPH_COLUMNS; ++x) {
        __m256i out = y == SCREEN_H - 8 ? morph8<true>(state, x, y, drift) : morph8<false>(state, x, y, drift);
        if (Picture)
            out = _mm256_add_epi8(out, load32(picture + x * COLUMN_BYTES + 4 * y));
        store32(back_buffer[x][y], out);
    }
}

// Turns four columns of eight cells into eight rows of four pixels and stores
// them in a 32-bit screen whose channels are bytes: a 4 x 4 turn in each
// 128-bit half gives rows 0-3 in the low halves and rows 4-7 in the high ones.
template <bool Reversed>
OMSS_TARGET_AVX2 inline void rows_out(const __m256i (&r)[4], Uint8 *out, int pitch, __m256i alpha)
{
    const __m256i t0 = _mm256_unpacklo_epi32(r[0], r[1]), t1 = _mm256_unpackhi_epi32(r[0], r[1]);
    const __m256i t2 = _mm256_unpacklo_epi32(r[2], r[3]), t3 = _mm256_unpackhi_epi32(r[2], r[3]);
    const __m256i u[4] = {_mm256_unpacklo_epi64(t0, t2), _mm256_unpackhi_epi64(t0, t2), _mm256_unpacklo_epi64(t1, t3),
                          _mm256_unpackhi_epi64(t1, t3)};
    const __m256i swap = _mm256_setr_epi8(2, 1, 0, -128, 6, 5, 4, -128, 10, 9, 8, -128, 14, 13, 12, -128, 2, 1, 0,
                                          -128, 6, 5, 4, -128, 10, 9, 8, -128, 14, 13, 12, -128);
    const __m256i rgb = _mm256_set1_epi32(0x00FFFFFF);
    for (int i = 0; i < 4; ++i) {
        const __m256i v = _mm256_or_si256(Reversed ? _mm256_shuffle_epi8(u[i], swap) : _mm256_and_si256(u[i], rgb), alpha);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i * pitch), _mm256_castsi256_si128(v));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + (i + 4) * pitch), _mm256_extracti128_si256(v, 1));
    }
}

// The whole frame step for one band of eight rows into such a screen: Morph
// with the drift and the picture for every column, each group of four
// finished columns then turned into rows for the screen.
template <bool Reversed, bool Last>
OMSS_TARGET_AVX2 void frame_band(int y, const uint8_t *picture, Uint32 drift_word, Uint8 *pixels, int pitch,
                                 Uint32 alpha_word)
{
    const __m256i drift = _mm256_set1_epi32(static_cast<int>(drift_word));
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(alpha_word));
    const uint8_t *p = picture + y * 4;
    Uint8 *out = pixels + y * pitch;
    Band8 state = band_start(y);
    __m256i r[4];
    int x = 0;
    for (; x + 4 <= MORPH_COLUMNS; x += 4, out += 16) { // groups Morph covers whole
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) {
            r[k] = _mm256_add_epi8(morph8<Last>(state, x + k, y, drift), load32(p + (x + k) * COLUMN_BYTES));
            store32(back_buffer[x + k][y], r[k]);
        }
        rows_out<Reversed>(r, out, pitch, alpha);
    }
    for (int k = 0; k < 4; ++k) { // the group Morph covers in part
        const __m256i cell =
            x + k < MORPH_COLUMNS ? morph8<Last>(state, x + k, y, drift) : load32(back_buffer[x + k][y]);
        r[k] = _mm256_add_epi8(cell, load32(p + (x + k) * COLUMN_BYTES));
        store32(back_buffer[x + k][y], r[k]);
    }
    rows_out<Reversed>(r, out, pitch, alpha);
    x += 4, out += 16;
    for (; x < SCREEN_W; x += 4, out += 16) { // the picture only
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) {
            r[k] = _mm256_add_epi8(load32(back_buffer[x + k][y]), load32(p + (x + k) * COLUMN_BYTES));
            store32(back_buffer[x + k][y], r[k]);
        }
        rows_out<Reversed>(r, out, pitch, alpha);
    }
}

OMSS_TARGET_AVX2 void add(uint8_t *cells, const uint8_t *picture, int count)
{
    for (int i = 0; i < 4 * count; i += 32)
        store32(cells + i, _mm256_add_epi8(load32(cells + i), load32(picture + i)));
}

void blend(const uint8_t *picture)
{
    add(back_buffer[0][0], picture, CELLS);
}

// The SSE2 form's copy with four columns of eight cells at a time.
template <bool Reversed> OMSS_TARGET_AVX2 void copy_words_as(Uint8 *pixels, int pitch, Uint32 alpha_word)
{
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(alpha_word));
    __m256i r[4];
    for (int x0 = 0; x0 < SCREEN_W; x0 += STRIP)
        for (int y = 0; y < SCREEN_H; y += 8)
            for (int x = x0; x < x0 + STRIP; x += 4) {
                for (int k = 0; k < 4; ++k)
                    r[k] = load32(back_buffer[x + k][y]);
                rows_out<Reversed>(r, pixels + y * pitch + 4 * x, pitch, alpha);
            }
}

void morph(const uint8_t *picture, uint32_t drift)
{
    for (int y = 0; y < SCREEN_H; y += 8)
        picture ? morph_band<true>(y, picture, drift) : morph_band<false>(y, nullptr, drift);
}

void copy_words(Uint8 *pixels, int pitch, bool reversed, Uint32 alpha)
{
    reversed ? copy_words_as<true>(pixels, pitch, alpha) : copy_words_as<false>(pixels, pitch, alpha);
}

void frame_words(const uint8_t *picture, uint32_t drift, Uint8 *pixels, int pitch, bool reversed, Uint32 alpha)
{
    using Band = void (*)(int, const uint8_t *, Uint32, Uint8 *, int, Uint32);
    const Band bands[2][2] = {{frame_band<false, false>, frame_band<false, true>}, // [reversed][last band]
                              {frame_band<true, false>, frame_band<true, true>}};
    for (int y = 0; y < SCREEN_H; y += 8)
        bands[reversed][y == SCREEN_H - 8](y, picture, drift, pixels, pitch, alpha);
}

} // namespace

const Form avx2_form = {"avx2", usable, morph, add, blend, copy_words, frame_words, false, CellLayout::cells};

} // namespace frame
