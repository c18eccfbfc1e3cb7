// forms.h: what the frame step's files share inside the effect unit: packed
// cells, the prepared pictures, the screen mapping, and the table of functions
// that each form of the frame step (portable, SSE2, AVX2) fills in.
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
constexpr int MORPH_COLUMNS = 439;
constexpr int MORPH_ROWS = 271;
constexpr int CELLS = SCREEN_W * SCREEN_H;
constexpr int COLUMN_BYTES = SCREEN_H * 4; // from one column of cells to the next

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

// The drift of the first set selector: per channel +1 or -1 (255) as bytes of
// a packed cell, byte 3 zero. None set: Morph changes nothing.
struct Drift {
    bool any;
    uint32_t word;
};
Drift current_drift();

// ---- pictures.cpp

// The 480 x 272 cells that getpixel() gives for picture's top-left, laid out
// like the working image, when picture is one that Init prepared; else null.
const uint8_t *prepared_copy(const SDL_Surface *picture);

// ---- screen.cpp

// How the screen's format turns a cell into a pixel value (SDL_MapRGB's).
enum class Mapping {
    palette,        // SDL_MapRGB's palette search, or a table that gives its answers
    tables,         // the OR of three tables of one-channel values
    same_order,     // 8-bit channels, red lowest: the packed cell, byte 3 replaced by alpha
    reversed_order, // 8-bit channels, red in bits 16-23: red and blue trade places
};

struct ScreenMapping {
    SDL_PixelFormat format; // the fields the tables were built from
    bool built;
    Mapping kind;
    Uint32 alpha; // what SDL_MapRGB ORs into every pixel
    Uint32 r[256], g[256], b[256];
};

// The mapping for format, rebuilt only when its fields (or palette) change.
const ScreenMapping &mapping_for(SDL_PixelFormat *format);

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

// ---- the forms

// One form of the frame step's inner work. Every form gives the bytes the
// plain per-pixel algorithms give; the tests hold each against them.
struct Form {
    const char *name;
    bool (*usable)(); // the processor runs it; null: every one does
    // Morph of columns 0 to 438 with a drift, adding picture's prepared cells
    // in those columns on the way when picture is not null.
    void (*morph)(const uint8_t *picture, uint32_t drift);
    // Adds count prepared cells to as many cells, byte by byte, wrapping.
    void (*add)(uint8_t *cells, const uint8_t *picture, int count);
    // The whole image into a 480 x 272 32-bit screen that takes whole words
    // (red in bits 16-23 when reversed), each ORed with alpha; null: copy_mapped.
    void (*copy_words)(Uint8 *pixels, int pitch, bool reversed, Uint32 alpha);
    // Morph, the picture and the copy into such a screen, its rows starting on
    // a word, in one pass; false (having done nothing) for a screen it doesn't
    // take. Null: none.
    bool (*frame_words)(const uint8_t *picture, Drift drift, Uint8 *pixels, int pitch, bool reversed, Uint32 alpha);
};

// Each in its own file; a build that compiles the SSE2 or the AVX2 file says
// so with OMSS_FORM_SSE2 or OMSS_FORM_AVX2 (see sources.cmake).
extern const Form portable_form, sse2_form, avx2_form;

} // namespace frame

#endif
