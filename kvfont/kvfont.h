// kvfont.h: bitmap fonts in the ".kvf" format, and text drawn with them.
//
// A font holds 128 glyphs, codes 0 to 127, all width columns of height cells.
// A cell equal to the font's transparent value (always 0) is background, any
// other value is ink; text is drawn in the caller's colour, one pixel per cell.
//
// The ".kvf" file: 32-bit little-endian two's-complement integers, no gaps.
//   offset 0   magic, -100 (bytes 9C FF FF FF)
//   offset 4   width   (valid when, read unsigned, it is at most 250)
//   offset 8   height  (valid when, read signed, it is at most 250; 0 or less: no cells)
//   offset 12  default cell value, held by every cell before the data are read
//   offset 16  cells, glyph 0 to 127, column 0 to width-1, row 0 to height-1:
//              cell (g, c, r) starts at 16 + 4 * ((g * width + c) * height + r)
// Header bytes a short file lacks count as 0; cells it lacks keep the default
// value, and a cell it cuts through takes the bytes present as its low bytes.
//
// Errors: SDL_InitFont returns null for a file that can't be opened, a wrong
// magic, a size out of range (the one case that writes a message, to stderr:
// "Error invalid font file format!\n") or memory running out; nothing is left
// allocated then. Each sets SDL's error with the reason ("its width, 251, is
// over 250"). A file cut short still loads, and sets SDL's error to "cut
// short at N of M bytes": clear SDL's error before loading to tell.
#ifndef KVFONT_H
#define KVFONT_H

#include <SDL.h>

#include <cstdint>

constexpr int KVF_GLYPHS = 128;
constexpr int KVF_MAGIC = -100;
constexpr int KVF_MAX_SIZE = 250;

struct SDL_Font {
    int32_t width;                  // columns per glyph
    int32_t height;                 // cells per column
    int32_t transparent;            // the background cell value; 0
    int32_t **letters[KVF_GLYPHS];  // letters[g][c]: column c of glyph g, height cells, row 0 on top
};

// Loads a font; the caller owns it and gives it back to SDL_FreeFont.
SDL_Font *SDL_InitFont(const char *path);

// Builds the tables of a fresh record: width x height cells per glyph, every
// cell set to fill, transparent 0. Tables the record had are not released.
// When memory runs out the tables stay partly built (see SDL_InitFont).
void InitFont(SDL_Font *font, int width, int height, int fill);

// Prints every cell to stdout as "%d \n", in the file's order.
void dump_font(SDL_Font *font);

// Releases the font and all it owns; null does nothing.
void SDL_FreeFont(SDL_Font *font);

// Draws text at the font's own size with the top-left of its first glyph at
// (x, y). The cursor moves by the index of the last inked column met, a newline
// by the largest inked row met; a glyph that reaches the right edge sends the
// next to a new line at x. Pixels off the surface are cut. Returns 1 when it
// stopped after a line reached past the bottom edge, else 0. A null font
// draws nothing. Bytes 128 to 255 are glyphs without ink.
int SDL_PrintText(SDL_Surface *surface, SDL_Font *font, int x, int y, Uint32 colour, const char *text);

// Draws text on one line, every glyph resampled to drawn_width x drawn_height,
// each advancing by its last inked drawn column + 2: no wrap, no bottom stop.
void SDL_PrintTextScaled(SDL_Surface *surface, SDL_Font *font, int x, int y, int drawn_width, int drawn_height,
                         Uint32 colour, const char *text);

// The glyph column (row) that drawn column (row) samples: trunc(j * width /
// drawn size) in single precision; 0 for a drawn size of 0 or less, and never
// past the glyph's last column (row).
int SDL_GetFX(SDL_Font *font, int drawn_column, int drawn_width);
int SDL_GetFZ(SDL_Font *font, int drawn_row, int drawn_height);

#endif
