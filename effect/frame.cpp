// frame.cpp: the working image, the four pictures and the frame step.
//
// The per-frame work reads and writes packed 32-bit cells: Morph's block sums
// in 16-bit lanes of a word, or of an SSE2 or AVX2 register, the picture added
// from a copy laid out like the working image, and the screen written in
// strips of 16 columns so that the column-major image and the row-major screen
// both stay in a small data cache. With AVX2 and a 32-bit screen the three
// steps go in one pass. Every byte equals what the plain per-pixel algorithms
// give; the tests hold each of these forms against a plain one.
#include "effect.h"

#include "pixelbuffer.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#if defined(__SSE2__) && !defined(OMSS_NO_SIMD)
#define OMSS_SSE2 1
#include <emmintrin.h>
#if !defined(OMSS_NO_AVX2) && (defined(__GNUC__) || defined(__clang__))
#define OMSS_AVX2 1 // chosen at run time, on processors that have it
#include <immintrin.h>
#endif
#endif

static_assert(SDL_BYTEORDER == SDL_LIL_ENDIAN, "the packed cells assume red in the word's lowest byte");

alignas(16) uint8_t back_buffer[SCREEN_W][SCREEN_H][4];
SDL_Surface *img[PICTURES];
int32_t fade_r = 1, fade_g = 0, fade_b = 0;

namespace {

constexpr const char *picture_names[PICTURES] = {"img1.bmp", "img2.bmp", "img3.bmp", "img4.bmp"};

// Morph's block: columns 0 to 438 and rows 0 to 270 are smoothed; the rest
// of the image changes only through Blend.
constexpr int MORPH_COLUMNS = 439;
constexpr int MORPH_ROWS = 271;
constexpr int CELLS = SCREEN_W * SCREEN_H;
constexpr int STRIP = 16; // columns per strip of the screen copy: 64 bytes of a 32-bit row

// The pictures' top-left 480 x 272 as cells (red, green, blue, 0), column-major
// like the working image, made by Init; prepared_from[i] is the surface copy i
// was made from. NOTE: the pictures must not change after Init.
alignas(16) uint8_t prepared[PICTURES][SCREEN_W][SCREEN_H][4];
SDL_Surface *prepared_from[PICTURES];

// Byte lanes of a packed cell: red and blue summed in the two 16-bit halves,
// green in place (its sums stay below bit 18), byte 3 kept.
constexpr uint32_t RB = 0x00FF00FF, G = 0x0000FF00, X = 0xFF000000;

uint32_t load(const uint8_t *p)
{
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

// The drift of the first set selector, per channel +1 or -1 (255); none: no drift.
struct Drift {
    bool any;
    uint8_t bytes[4];
};

Drift current_drift()
{
    if (fade_r == 1)
        return {true, {1, 255, 255, 0}};
    if (fade_g == 1)
        return {true, {255, 1, 255, 0}};
    if (fade_b == 1)
        return {true, {255, 255, 1, 0}};
    return {false, {0, 0, 0, 0}};
}

const uint8_t *prepared_copy(const SDL_Surface *picture)
{
    for (int i = 0; i < PICTURES; ++i)
        if (picture && picture == prepared_from[i])
            return prepared[i][0][0];
    return nullptr;
}

// ---- portable forms

void store(uint8_t *p, uint32_t w)
{
    std::memcpy(p, &w, 4);
}

#if !OMSS_SSE2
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

void add_cells(uint8_t *cells, const uint8_t *picture, int count)
{
    for (int i = 0; i < 4 * count; i += 4)
        store(cells + i, add_bytes(load(cells + i), load(picture + i)));
}
#endif

#if OMSS_SSE2
static_assert(MORPH_ROWS == SCREEN_H - 1, "in the bands, only the last lane of the last one is not smoothed");

// ---- SSE2 forms. Morph walks a band of four rows across the columns, so the
// pair sums of a column serve both its own block and its left neighbour's.
// Red and blue are summed in the low bytes of 16-bit lanes, green and byte 3
// in the high bytes shifted down; byte 3 is then taken from the cell itself.

__m128i load16(const uint8_t *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); }
void store16(uint8_t *p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v); }

// One band of rows y to y + 3 in columns 0 to 438. In the last band the last
// lane is row 271, which keeps its value; the reads one row past a column's
// end fall on the next column's top and only feed that lane.
template <bool Picture> void morph_band_sse2(int y, const uint8_t *picture, __m128i drift)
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

void add_cells_sse2(uint8_t *cells, const uint8_t *picture, int count)
{
    for (int i = 0; i < 4 * count; i += 16)
        store16(cells + i, _mm_add_epi8(load16(cells + i), load16(picture + i)));
}

// The whole 480 x 272 into a 32-bit screen whose channels are whole bytes:
// 4 x 4 blocks of cells turned from columns into rows.
void copy_sse2(Uint8 *pixels, int pitch, bool reversed, Uint32 alpha)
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
#endif

#if OMSS_AVX2
// ---- AVX2 forms: the SSE2 ones with eight rows (or pixels) at a time.

#define OMSS_TARGET_AVX2 __attribute__((target("avx2")))
#define load32(p) _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p))
#define store32(p, v) _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), v)

bool have_avx2()
{
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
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

template <bool Picture> OMSS_TARGET_AVX2 void morph_band_avx2(int y, const uint8_t *picture, uint32_t drift_word)
{
    const __m256i drift = _mm256_set1_epi32(static_cast<int>(drift_word));
    Band8 state = band_start(y);
    for (int x = 0; x < MORPH_COLUMNS; ++x) {
        __m256i out = y == SCREEN_H - 8 ? morph8<true>(state, x, y, drift) : morph8<false>(state, x, y, drift);
        if (Picture)
            out = _mm256_add_epi8(out, load32(picture + (x * SCREEN_H + y) * 4));
        store32(back_buffer[x][y], out);
    }
}

// Turns four columns of eight cells into eight rows of four pixels and stores
// them in a 32-bit screen whose channels are whole bytes: a 4 x 4 turn in each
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
// (when a selector is set) and the picture for every column, each group of
// eight finished columns then turned into rows for the screen.
template <bool Drifting, bool Reversed, bool Last>
OMSS_TARGET_AVX2 void frame_band_avx2(int y, const uint8_t *picture, uint32_t drift_word, Uint8 *pixels, int pitch,
                                      Uint32 alpha_word)
{
    const __m256i drift = _mm256_set1_epi32(static_cast<int>(drift_word));
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(alpha_word));
    constexpr int COLUMN = SCREEN_H * 4; // bytes from one column to the next
    const uint8_t *p = picture + y * 4;
    Uint8 *out = pixels + y * pitch;
    Band8 state = band_start(y);
    __m256i r[4];
    int x = 0;
    for (; x + 4 <= (Drifting ? MORPH_COLUMNS : 0); x += 4, out += 16) { // groups Morph covers whole
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) {
            r[k] = _mm256_add_epi8(morph8<Last>(state, x + k, y, drift), load32(p + (x + k) * COLUMN));
            store32(back_buffer[x + k][y], r[k]);
        }
        rows_out<Reversed>(r, out, pitch, alpha);
    }
    if (Drifting) { // the group Morph covers in part
        for (int k = 0; k < 4; ++k) {
            const __m256i cell = x + k < MORPH_COLUMNS ? morph8<Last>(state, x + k, y, drift) : load32(back_buffer[x + k][y]);
            r[k] = _mm256_add_epi8(cell, load32(p + (x + k) * COLUMN));
            store32(back_buffer[x + k][y], r[k]);
        }
        rows_out<Reversed>(r, out, pitch, alpha);
        x += 4, out += 16;
    }
    for (; x < SCREEN_W; x += 4, out += 16) { // the picture only
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) {
            r[k] = _mm256_add_epi8(load32(back_buffer[x + k][y]), load32(p + (x + k) * COLUMN));
            store32(back_buffer[x + k][y], r[k]);
        }
        rows_out<Reversed>(r, out, pitch, alpha);
    }
}

OMSS_TARGET_AVX2 void add_cells_avx2(uint8_t *cells, const uint8_t *picture, int count)
{
    for (int i = 0; i < 4 * count; i += 32)
        store32(cells + i, _mm256_add_epi8(load32(cells + i), load32(picture + i)));
}

// As copy_sse2 with eight columns of eight cells at a time.
template <bool Reversed> OMSS_TARGET_AVX2 void copy_avx2(Uint8 *pixels, int pitch, Uint32 alpha_word)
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
#endif

// ---- choosing a form

// Adds a prepared picture's cells to count cells.
void add_all(uint8_t *cells, const uint8_t *picture, int count)
{
#if OMSS_AVX2
    if (have_avx2())
        return add_cells_avx2(cells, picture, count);
#endif
#if OMSS_SSE2
    add_cells_sse2(cells, picture, count);
#else
    add_cells(cells, picture, count);
#endif
}

// Morph over the whole image, adding the picture's cells on the way when given.
void morph_and_add(const uint8_t *picture)
{
    const Drift drift = current_drift();
    if (!drift.any) { // no selector set: Morph changes nothing
        if (picture)
            add_all(back_buffer[0][0], picture, CELLS);
        return;
    }
    const uint32_t d = load(drift.bytes);
#if OMSS_AVX2
    if (have_avx2()) {
        for (int y = 0; y < SCREEN_H; y += 8)
            picture ? morph_band_avx2<true>(y, picture, d) : morph_band_avx2<false>(y, nullptr, d);
    } else
#endif
    {
#if OMSS_SSE2
        for (int y = 0; y < SCREEN_H; y += 4)
            picture ? morph_band_sse2<true>(y, picture, _mm_set1_epi32(static_cast<int>(d)))
                    : morph_band_sse2<false>(y, nullptr, _mm_set1_epi32(static_cast<int>(d)));
#else
        for (int x = 0; x < MORPH_COLUMNS; ++x) {
            if (picture)
                morph_column<true>(back_buffer[x][0], back_buffer[x + 1][0], picture + x * SCREEN_H * 4, d);
            else
                morph_column<false>(back_buffer[x][0], back_buffer[x + 1][0], nullptr, d);
        }
#endif
    }
    if (picture) // the columns Morph doesn't reach
        add_all(back_buffer[MORPH_COLUMNS][0], picture + MORPH_COLUMNS * SCREEN_H * 4,
                (SCREEN_W - MORPH_COLUMNS) * SCREEN_H);
}

// ---- the screen copy

// A cell's colour in the screen's format. Without a palette SDL_MapRGB is the
// OR of its one-channel values (each carries the alpha mask) and depends on
// nothing but the format's fields, so three tables built from SDL_MapRGB give
// it exactly until those fields change. The two byte orders of 8-bit channels
// that screens use are recognised in the tables and done with whole words.
enum class Mapping { palette, tables, same_order, reversed_order };

struct ScreenMapping {
    SDL_PixelFormat format; // the fields the tables were built from
    bool built;
    Mapping kind;
    Uint32 alpha;
    Uint32 r[256], g[256], b[256];
};
ScreenMapping mapping; // CopyBuffer's, rebuilt when it maps through another format

const ScreenMapping &mapping_for(SDL_PixelFormat *format)
{
    if (format->palette) { // SDL_MapRGB searches the palette: called per pixel
        mapping.built = false;
        mapping.kind = Mapping::palette;
        return mapping;
    }
    if (mapping.built && std::memcmp(&mapping.format, format, sizeof *format) == 0)
        return mapping;
    for (int v = 0; v < 256; ++v) {
        const Uint8 u = static_cast<Uint8>(v);
        mapping.r[v] = SDL_MapRGB(format, u, 0, 0);
        mapping.g[v] = SDL_MapRGB(format, 0, u, 0);
        mapping.b[v] = SDL_MapRGB(format, 0, 0, u);
    }
    const Uint32 alpha = mapping.r[0];
    bool same = true, reversed = true;
    for (Uint32 v = 0; v < 256; ++v) {
        same &= mapping.r[v] == (v | alpha) && mapping.g[v] == (v << 8 | alpha) && mapping.b[v] == (v << 16 | alpha);
        reversed &= mapping.r[v] == (v << 16 | alpha) && mapping.g[v] == (v << 8 | alpha) && mapping.b[v] == (v | alpha);
    }
    mapping.kind = same ? Mapping::same_order : reversed ? Mapping::reversed_order : Mapping::tables;
    mapping.alpha = alpha;
    std::memcpy(&mapping.format, format, sizeof *format); // padding too, for the comparison above
    mapping.built = true;
    return mapping;
}

// A 32-bit surface that takes the mapping's pixels as whole words.
bool whole_words(const SDL_Surface *surface, const ScreenMapping &m)
{
    return depth_bytes(surface->format->BitsPerPixel) == 4 &&
           (m.kind == Mapping::same_order || m.kind == Mapping::reversed_order);
}

template <int Bytes> void store_pixel(Uint8 *p, Uint32 value)
{
    if constexpr (Bytes == 1) {
        *p = static_cast<Uint8>(value);
    } else if constexpr (Bytes == 2) {
        const Uint16 v = static_cast<Uint16>(value);
        std::memcpy(p, &v, 2);
    } else if constexpr (Bytes == 3) { // lowest-order byte first, as setpixel()
        p[0] = static_cast<Uint8>(value);
        p[1] = static_cast<Uint8>(value >> 8);
        p[2] = static_cast<Uint8>(value >> 16);
    } else {
        std::memcpy(p, &value, 4);
    }
}

// Every pixel of the w x h top-left, a strip of columns at a time, row by row.
template <int Bytes, class Map> void copy_strips(Uint8 *pixels, int pitch, int w, int h, Map map)
{
    int x0 = 0;
    for (; x0 + STRIP <= w; x0 += STRIP) // whole strips: a fixed count the compiler unrolls
        for (int y = 0; y < h; ++y) {
            Uint8 *out = pixels + y * pitch + x0 * Bytes;
            const uint8_t *cell = back_buffer[x0][y];
#pragma GCC unroll 16
            for (int i = 0; i < STRIP; ++i)
                store_pixel<Bytes>(out + i * Bytes, map(cell + i * SCREEN_H * 4));
        }
    for (; x0 < w; x0 += STRIP) {
        const int x1 = std::min(x0 + STRIP, w);
        for (int y = 0; y < h; ++y) {
            Uint8 *out = pixels + y * pitch + x0 * Bytes;
            for (int x = x0; x < x1; ++x, out += Bytes)
                store_pixel<Bytes>(out, map(back_buffer[x][y]));
        }
    }
}

template <class Map> void copy_at_depth(int bytes, Uint8 *pixels, int pitch, int w, int h, Map map)
{
    switch (bytes) {
    case 1: copy_strips<1>(pixels, pitch, w, h, map); break;
    case 2: copy_strips<2>(pixels, pitch, w, h, map); break;
    case 3: copy_strips<3>(pixels, pitch, w, h, map); break;
    case 4: copy_strips<4>(pixels, pitch, w, h, map); break;
    default: break;
    }
}

// Loads one picture as a 24-bit surface, or says on stderr why it can't be used.
SDL_Surface *load_picture(const char *name)
{
    SDL_Surface *picture = SDL_LoadBMP_RW(SDL_RWFromFile(name, "rb"), 1);
    if (!picture) {
        std::fprintf(stderr, "omss: couldn't load %s: %s\n", name, SDL_GetError());
        return nullptr;
    }
    if (picture->w < SCREEN_W || picture->h < SCREEN_H) {
        std::fprintf(stderr, "omss: %s is %d x %d pixels; it needs at least %d x %d\n", name, picture->w,
                     picture->h, SCREEN_W, SCREEN_H);
        SDL_FreeSurface(picture);
        return nullptr;
    }
    const SDL_PixelFormat *f = picture->format;
    if (f->BitsPerPixel == 24 && f->Rshift % 8 == 0 && f->Gshift % 8 == 0 && f->Bshift % 8 == 0)
        return picture;

    // Only 24-bit pixels carry their components through getpixel(), so
    // other depths are converted once, here, to the layout of a 24-bit BMP.
    SDL_Surface *layout = SDL_CreateRGBSurface(SDL_SWSURFACE, 1, 1, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0);
    SDL_Surface *converted = layout ? SDL_ConvertSurface(picture, layout->format, SDL_SWSURFACE) : nullptr;
    if (!converted)
        std::fprintf(stderr, "omss: couldn't convert %s (%d bits per pixel) to 24 bits per pixel: %s\n", name,
                     f->BitsPerPixel, SDL_GetError());
    SDL_FreeSurface(layout);
    SDL_FreeSurface(picture);
    return converted;
}

// Copy i of picture i: the bytes getpixel() gives for its top-left 480 x 272.
void prepare(int i)
{
    SDL_Surface *picture = img[i];
    lock(picture);
    const SDL_PixelFormat *f = picture->format;
    const int r = f->Rshift / 8, g = f->Gshift / 8, b = f->Bshift / 8;
    const bool bmp_order = r == 2 && g == 1 && b == 0; // as SDL loads 24-bit BMPs: blue first
    for (int y = 0; y < SCREEN_H; ++y) {
        const Uint8 *row = static_cast<const Uint8 *>(picture->pixels) + y * picture->pitch;
        int x = 0;
        if (bmp_order) // a word from each pixel: blue, green, red and the next pixel's first byte
#pragma GCC unroll 4
            for (; x < SCREEN_W - 1; ++x)
                store(prepared[i][x][y], __builtin_bswap32(load(row + 3 * x)) >> 8);
        for (; x < SCREEN_W; ++x) {
            const Uint8 *p = row + 3 * x;
            store(prepared[i][x][y], static_cast<uint32_t>(p[r] | p[g] << 8 | p[b] << 16));
        }
    }
    unlock(picture);
    prepared_from[i] = picture;
}

} // namespace

void release_pictures()
{
    for (int i = 0; i < PICTURES; ++i) {
        SDL_FreeSurface(img[i]);
        img[i] = nullptr;
        prepared_from[i] = nullptr;
    }
}

bool Init()
{
    for (int i = 0; i < PICTURES; ++i) {
        prepared_from[i] = nullptr;
        img[i] = load_picture(picture_names[i]);
        if (!img[i])
            return false;
        prepare(i);
    }
    std::srand(static_cast<unsigned>(std::time(nullptr)));

    // Each component of each cell comes from its own picture, drawn in the
    // order x, y, red, green, blue: the same draws and bytes as reading every
    // component through slow_get(), without locking once per read.
    const uint8_t *const copies[PICTURES] = {prepared[0][0][0], prepared[1][0][0], prepared[2][0][0],
                                             prepared[3][0][0]};
    uint8_t *cell = back_buffer[0][0];
    for (int at = 0; at < CELLS * 4; at += 4)
        for (int channel = 0; channel < 3; ++channel)
            cell[at + channel] = copies[static_cast<unsigned>(std::rand()) % PICTURES][at + channel];
    return true;
}

void Morph()
{
    morph_and_add(nullptr);
}

void Blend(SDL_Surface *picture)
{
    lock(picture);
    if (const uint8_t *copy = prepared_copy(picture)) {
        add_all(back_buffer[0][0], copy, CELLS);
    } else if (depth_bytes(picture->format->BitsPerPixel) == 3) { // only 24-bit pixels give components
        assert(picture->w >= SCREEN_W && picture->h >= SCREEN_H);
        const SDL_PixelFormat *f = picture->format;
        const int r = f->Rshift / 8, g = f->Gshift / 8, b = f->Bshift / 8;
        // NOTE: the blend factor is 1.0, so old + component * 1.0f in single
        // precision is exact and an integer add gives the same wrapped byte.
        for (int y = 0; y < SCREEN_H; ++y) {
            const Uint8 *p = static_cast<const Uint8 *>(picture->pixels) + y * picture->pitch;
            for (int x = 0; x < SCREEN_W; ++x, p += 3) {
                uint8_t *cell = back_buffer[x][y];
                cell[0] = static_cast<uint8_t>(cell[0] + p[r]);
                cell[1] = static_cast<uint8_t>(cell[1] + p[g]);
                cell[2] = static_cast<uint8_t>(cell[2] + p[b]);
            }
        }
    }
    unlock(picture);
}

void CopyBuffer(SDL_Surface *surface)
{
    assert(front);
    Uint8 *pixels = lock(surface);
    if (pixels) {
        // A larger destination gets the top-left 480 x 272: nothing outside the image is read.
        const int w = std::min(surface->w, SCREEN_W), h = std::min(surface->h, SCREEN_H);
        const int bytes = depth_bytes(surface->format->BitsPerPixel);
        const int pitch = surface->pitch;
        SDL_PixelFormat *format = front->format; // NOTE: the screen's format, whatever the destination
        const ScreenMapping &m = mapping_for(format);
        const Uint32 alpha = m.alpha;
        const bool words = whole_words(surface, m), reversed = m.kind == Mapping::reversed_order;
#if OMSS_SSE2
        if (words && w == SCREEN_W && h == SCREEN_H) {
#if OMSS_AVX2
            if (have_avx2())
                reversed ? copy_avx2<true>(pixels, pitch, alpha) : copy_avx2<false>(pixels, pitch, alpha);
            else
#endif
                copy_sse2(pixels, pitch, reversed, alpha);
            unlock(surface);
            return;
        }
#endif
        if (words && reversed)
            copy_strips<4>(pixels, pitch, w, h, [alpha](const uint8_t *cell) {
                return (__builtin_bswap32(load(cell)) >> 8) | alpha;
            });
        else if (words)
            copy_strips<4>(pixels, pitch, w, h, [alpha](const uint8_t *cell) { return (load(cell) & ~X) | alpha; });
        else if (m.kind == Mapping::palette)
            copy_at_depth(bytes, pixels, pitch, w, h, [format](const uint8_t *cell) {
                return SDL_MapRGB(format, cell[0], cell[1], cell[2]);
            });
        else
            copy_at_depth(bytes, pixels, pitch, w, h, [&m](const uint8_t *cell) {
                return m.r[cell[0]] | m.g[cell[1]] | m.b[cell[2]];
            });
    }
    unlock(surface);
}

void VennickSaysOmbrelIt(SDL_Surface *)
{
    // NOTE: Morph draws no random number, so drawing the picture first keeps the sequence.
    SDL_Surface *picture = img[std::rand() % PICTURES];
    const uint8_t *copy = prepared_copy(picture);
    if (!copy) {
        Morph();
        Blend(picture);
        CopyBuffer(front);
        return;
    }
    lock(picture);
#if OMSS_AVX2
    // On a whole 32-bit screen of whole-byte channels the three steps go in one pass.
    const ScreenMapping &m = mapping_for(front->format);
    if (have_avx2() && front->w == SCREEN_W && front->h == SCREEN_H && whole_words(front, m)) {
        if (Uint8 *pixels = lock(front)) {
            const Drift drift = current_drift();
            const bool reversed = m.kind == Mapping::reversed_order;
            using Band = void (*)(int, const uint8_t *, uint32_t, Uint8 *, int, Uint32);
            const Band bands[2][2][2] = {
                {{frame_band_avx2<false, false, false>, frame_band_avx2<false, false, true>},
                 {frame_band_avx2<false, true, false>, frame_band_avx2<false, true, true>}},
                {{frame_band_avx2<true, false, false>, frame_band_avx2<true, false, true>},
                 {frame_band_avx2<true, true, false>, frame_band_avx2<true, true, true>}}};
            for (int y = 0; y < SCREEN_H; y += 8)
                bands[drift.any][reversed][y == SCREEN_H - 8](y, copy, load(drift.bytes), pixels, front->pitch,
                                                              m.alpha);
        } else {
            morph_and_add(copy); // the image goes on even when the screen can't be drawn
        }
        unlock(front);
        unlock(picture);
        return;
    }
#endif
    morph_and_add(copy); // Morph and Blend in one pass over the image
    unlock(picture);
    CopyBuffer(front);
}
