// forms.h: what the frame step's files share inside the effect unit: packed
// cells, the prepared pictures, the screen mapping with the frame step's plan
// for a screen, the palette's table, and the table of functions that each form
// of the frame step (portable, SSE2, AVX2) fills in.
//
// A packed cell is a cell of the working image read as one 32-bit word on a
// little-endian machine: red in the lowest byte, then green, blue and byte 3.
#ifndef EFFECT_FORMS_H
#define EFFECT_FORMS_H

#include "effect.h"

#include <SDL.h>
#include <cstdint>
#include <cstring>

static_assert(SDL_BYTEORDER == SDL_LIL_ENDIAN, "the packed cells assume red in the word's lowest byte");

namespace frame {

// Morph's block: columns 0 to 438 and rows 0 to 270 are smoothed; the rest
// of the image changes only through Blend.
constexpr int MORPH_COLUMNS = SMOOTHED_W;
constexpr int MORPH_ROWS = SMOOTHED_H;
constexpr int CELLS = SCREEN_W * SCREEN_H;
constexpr int COLUMN_BYTES = SCREEN_H * 4; // from one column of cells to the next
// Columns per strip of a screen copy: 64 bytes, one cache line, of a 32-bit row.
constexpr int STRIP = 16;
static_assert(SCREEN_W % STRIP == 0, "whole strips");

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

// ---- pictures.cpp

// How a form takes the prepared cells of Morph's block: as the picture's
// cells, or with green moved to byte 3 (red, 0, blue, green), which the
// portable form adds to both of its lane sums without masking them.
enum class Block {
    cells,
    green_high,
};

// The 480 x 272 cells that getpixel() gives for picture's top-left, laid out
// like the working image, when picture is one that Init prepared; else null.
// In Morph's block they are laid out as the form in use takes them
// (Form::block). NOTE: the copies hold no drift, so that a press of a button
// changes nothing in them.
const uint8_t *prepared_copy(const SDL_Surface *picture);

// Lays Morph's block of every prepared copy out as block says, when it
// isn't already: for a new form (frame.cpp's use_frame_form()).
void lay_out_copies(Block block);

// A packed cell in a block layout, and back.
inline uint32_t to_block(uint32_t cell, Block block)
{
    return block == Block::green_high ? (cell & RB) | (cell & G) << 16 : cell;
}
inline uint32_t from_block(uint32_t cell, Block block)
{
    return block == Block::green_high ? (cell & RB) | (cell >> 16 & G) : cell;
}

// ---- screen.cpp

// How the screen's format turns a cell into a pixel value (SDL_MapRGB's).
enum class Mapping {
    nearest,        // a palette: a table that gives SDL_MapRGB's answers (nearest.cpp)
    palette,        // a palette: SDL_MapRGB's search, per pixel
    tables,         // the OR of three tables of one-channel values
    same_order,     // 8-bit channels, red lowest: the packed cell, byte 3 replaced by alpha
    reversed_order, // 8-bit channels, red in bits 16-23: red and blue trade places
};

// How a frame step draws into a screen, chosen once per screen and form.
enum class Plan {
    one_pass,      // Morph, the picture and the copy together (Form::frame_words), when drifting
    add_then_copy, // Morph with the picture over the image, then whole words to the screen (Form::copy_words)
    mapped_copy,   // Morph with the picture, then every pixel through the mapping (copy_mapped)
};

struct Form;

struct ScreenMapping {
    SDL_PixelFormat format; // the fields the tables were built from
    bool built;
    Mapping kind;
    Uint32 alpha; // what SDL_MapRGB ORs into every pixel
    Uint32 r[256], g[256], b[256];
    // The frame step's plan for the screen it was last made for: its size,
    // its pitch, where its pixels start within a word, and the form.
    Plan plan;
    int w, h, pitch;
    uintptr_t offset;
    const Form *form;
};

// The mapping for format, rebuilt only when its fields (or palette) change.
const ScreenMapping &mapping_for(SDL_PixelFormat *format);

// The mapping for screen's format with the plan for screen (its pixels, as
// locked, at pixels) in form, each made again only when what it depends on changes.
const ScreenMapping &planned_for(const SDL_Surface *screen, const Uint8 *pixels, const Form *form);

// SDL_MapRGB, and from the masks where SDL 1.2 can't (channels over 8 bits).
Uint32 map_rgb(SDL_PixelFormat *format, Uint8 r, Uint8 g, Uint8 b);

// What to hand SDL's BMP writer for screen: screen itself, or a new 24-bit
// copy when SDL can't convert its channels (the caller frees it); null when
// that can't be made, with SDL's error set.
SDL_Surface *snapshot_surface(SDL_Surface *screen);

// A 32-bit surface that takes the mapping's pixels as whole packed words.
bool whole_words(const SDL_Surface *surface, const ScreenMapping &m);

// The w x h top-left of the working image into pixels (bytes per pixel, pitch),
// every pixel as m gives it for format: any depth, any mapping.
void copy_mapped(Uint8 *pixels, int pitch, int bytes, int w, int h, SDL_PixelFormat *format, const ScreenMapping &m);

// Every pixel of the w x h top-left, a strip of columns at a time, row by row:
// each strip's rows are whole cache lines of a 32-bit screen. map gives a
// pixel value for a cell; store puts a value of Bytes bytes, lowest first.
template <int Bytes> inline void store_pixel(Uint8 *p, Uint32 value)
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

// One strip of 16 columns from x0, h rows: a fixed count the compiler unrolls.
template <int Bytes, class Map> inline void copy_strip(Uint8 *pixels, int pitch, int x0, int h, Map map)
{
    for (int y = 0; y < h; ++y) {
        Uint8 *out = pixels + y * pitch + x0 * Bytes;
        const uint8_t *cell = back_buffer[x0][y];
#pragma GCC unroll 16
        for (int i = 0; i < STRIP; ++i)
            store_pixel<Bytes>(out + i * Bytes, map(cell + i * COLUMN_BYTES));
    }
}

template <int Bytes, class Map> void copy_strips(Uint8 *pixels, int pitch, int w, int h, Map map)
{
    int x0 = 0;
    for (; x0 + STRIP <= w; x0 += STRIP)
        copy_strip<Bytes>(pixels, pitch, x0, h, map);
    for (int y = 0; y < h && x0 < w; ++y) { // the columns of a part strip
        Uint8 *out = pixels + y * pitch + x0 * Bytes;
        for (int x = x0; x < w; ++x, out += Bytes)
            store_pixel<Bytes>(out, map(back_buffer[x][y]));
    }
}

// copy_strips at a depth of 1 to 4 bytes a pixel, chosen once; any other stores nothing.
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

// The pixel of a packed cell on a 32-bit screen of 8-bit channels, red lowest
// or (reversed) in bits 16-23, with alpha ORed in.
inline Uint32 same_order_pixel(uint32_t cell, Uint32 alpha)
{
    return (cell & ~X) | alpha;
}
inline Uint32 reversed_order_pixel(uint32_t cell, Uint32 alpha)
{
    return (__builtin_bswap32(cell) >> 8) | alpha;
}

// ---- nearest.cpp: the palette's nearest colours

// Makes the table of SDL_MapRGB's answers for format's palette when its
// colours changed since the last one; true when that table gives them for
// every colour.
bool nearest_table(SDL_PixelFormat *format);

// The w x h top-left of the working image into an 8-, 16-, 24- or 32-bit
// surface's pixels as palette entries, through the table.
void copy_nearest(Uint8 *pixels, int pitch, int bytes, int w, int h);

// ---- the forms

// One form of the frame step's inner work. Every form gives the bytes the
// plain per-pixel algorithms give; the tests hold each against them. drift is
// the current_drift() word of a set selector.
struct Form {
    const char *name;
    bool (*usable)(); // the processor runs it; null: every one does
    // Morph of columns 0 to 438 with drift, adding picture's prepared cells
    // in those columns on the way when given.
    void (*morph)(const uint8_t *picture, uint32_t drift);
    // Adds count cells of a prepared copy outside Morph's block to as many
    // cells, byte by byte, wrapping.
    void (*add)(uint8_t *cells, const uint8_t *picture, int count);
    // Adds a whole prepared copy, laid out as block says, to the image.
    void (*blend)(const uint8_t *picture);
    // The whole image into a 480 x 272 32-bit screen that takes whole words
    // (red in bits 16-23 when reversed), each ORed with alpha, its rows pitch
    // bytes apart.
    void (*copy_words)(Uint8 *pixels, int pitch, bool reversed, Uint32 alpha);
    // Morph with drift, the picture and the copy into such a screen in one
    // pass. Byte 3 of the cells it writes may come out 0 whatever it was: it
    // stays 0 in the program.
    void (*frame_words)(const uint8_t *picture, uint32_t drift, Uint8 *pixels, int pitch, bool reversed, Uint32 alpha);
    // frame_words takes only rows that start on a word (pixels and pitch
    // multiples of 4); else rows that start anywhere.
    bool word_rows;
    Block block; // how morph, blend and frame_words take a copy's block cells
};

// The form in use (frame.cpp).
const Form &frame_form_in_use();

// Each in its own file; a build that compiles the SSE2 or the AVX2 file says
// so with OMSS_FORM_SSE2 or OMSS_FORM_AVX2 (see sources.cmake).
extern const Form portable_form, sse2_form, avx2_form;

} // namespace frame

#endif
