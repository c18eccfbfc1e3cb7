// form_sse2.cpp: the frame step with SSE2 (x86, and the browser's SIMD).
// Morph walks a band of four rows across the columns, so the pair sums of a
// column serve both its own block and its left neighbour's. Red and blue are
// summed in the low bytes of 16-bit lanes, green and byte 3 in the high bytes
// shifted down; byte 3 is then taken from the cell itself.
#include "forms.h"

#ifndef __SSE2__
#error "form_sse2.cpp needs a compiler that targets SSE2"
#endif
#include <emmintrin.h>

namespace frame {
namespace {

static_assert(MORPH_ROWS == SCREEN_H - 1, "in the bands, only the last lane of the last one is not smoothed");
constexpr int STRIP = 16; // columns per strip of the screen copy: 64 bytes of a 32-bit row

__m128i load16(const uint8_t *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); }
void store16(uint8_t *p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v); }

// One band of rows y to y + 3 in columns 0 to 438. In the last band the last
// lane is row 271, which keeps its value; the reads one row past a column's
// end fall on the next column's top and only feed that lane.
template <bool Picture> void morph_band(int y, const uint8_t *picture, __m128i drift)
{
    const __m128i low = _mm_set1_epi16(0x00FF), g = _mm_set1_epi32(static_cast<int>(G));
    const __m128i unchanged = _mm_set_epi32(-1, 0, 0, 0);
    const bool last = y == SCREEN_H - 4;
    const __m128i x_byte = _mm_set1_epi32(static_cast<int>(X));
    __m128i a = load16(back_buffer[0][y]), c = load16(back_buffer[0][y] + 4);
    __m128i even = _mm_add_epi16(_mm_and_si128(a, low), _mm_and_si128(c, low));
    __m128i odd = _mm_add_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(c, 8));
    for (int x = 0; x < MORPH_COLUMNS; ++x) {
        const __m128i b = load16(back_buffer[x + 1][y]), d = load16(back_buffer[x + 1][y] + 4);
        const __m128i next_even = _mm_add_epi16(_mm_and_si128(b, low), _mm_and_si128(d, low));
        const __m128i next_odd = _mm_add_epi16(_mm_srli_epi16(b, 8), _mm_srli_epi16(d, 8));
        const __m128i rb = _mm_srli_epi16(_mm_add_epi16(even, next_even), 2);
        const __m128i green = _mm_and_si128(_mm_slli_epi16(_mm_add_epi16(odd, next_odd), 6), g);
        __m128i out = _mm_add_epi8(_mm_or_si128(_mm_or_si128(rb, green), _mm_and_si128(a, x_byte)), drift);
        if (last)
            out = _mm_or_si128(_mm_andnot_si128(unchanged, out), _mm_and_si128(unchanged, a));
        if (Picture)
            out = _mm_add_epi8(out, load16(picture + (x * SCREEN_H + y) * 4));
        store16(back_buffer[x][y], out);
        a = b, even = next_even, odd = next_odd;
    }
}

void add(uint8_t *cells, const uint8_t *picture, int count)
{
    for (int i = 0; i < 4 * count; i += 16)
        store16(cells + i, _mm_add_epi8(load16(cells + i), load16(picture + i)));
}

// The whole 480 x 272 into a 32-bit screen whose channels are whole bytes:
// 4 x 4 blocks of cells turned from columns into rows.
void copy_words(Uint8 *pixels, int pitch, bool reversed, Uint32 alpha)
{
    const __m128i a = _mm_set1_epi32(static_cast<int>(alpha));
    const __m128i rb = _mm_set1_epi32(RB), g = _mm_set1_epi32(G), rgb = _mm_set1_epi32(0x00FFFFFF);
    for (int x0 = 0; x0 < SCREEN_W; x0 += STRIP)
        for (int y = 0; y < SCREEN_H; y += 4)
            for (int x = x0; x < x0 + STRIP; x += 4) {
                const __m128i c0 = load16(back_buffer[x][y]), c1 = load16(back_buffer[x + 1][y]);
                const __m128i c2 = load16(back_buffer[x + 2][y]), c3 = load16(back_buffer[x + 3][y]);
                const __m128i t0 = _mm_unpacklo_epi32(c0, c1), t1 = _mm_unpacklo_epi32(c2, c3);
                const __m128i t2 = _mm_unpackhi_epi32(c0, c1), t3 = _mm_unpackhi_epi32(c2, c3);
                const __m128i rows[4] = {_mm_unpacklo_epi64(t0, t1), _mm_unpackhi_epi64(t0, t1),
                                         _mm_unpacklo_epi64(t2, t3), _mm_unpackhi_epi64(t2, t3)};
                for (int i = 0; i < 4; ++i) {
                    __m128i v = rows[i];
                    if (reversed) { // red and blue trade places: the two halves of their 32-bit lanes
                        const __m128i m = _mm_and_si128(v, rb);
                        v = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(m, 16), _mm_srli_epi32(m, 16)), _mm_and_si128(v, g));
                    } else {
                        v = _mm_and_si128(v, rgb);
                    }
                    store16(pixels + (y + i) * pitch + 4 * x, _mm_or_si128(v, a));
                }
            }
}

void morph(const uint8_t *picture, uint32_t drift_word)
{
    const __m128i drift = _mm_set1_epi32(static_cast<int>(drift_word));
    for (int y = 0; y < SCREEN_H; y += 4)
        picture ? morph_band<true>(y, picture, drift) : morph_band<false>(y, nullptr, drift);
}

} // namespace

const Form sse2_form = {"sse2", nullptr, morph, add, copy_words, nullptr};

} // namespace frame
