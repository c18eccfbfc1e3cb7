// pictures.cpp: the four pictures: loading and checking them, their copies
// laid out like the working image, and Init, which seeds the working image.
#include "cells.h"
#include "copies.h"
#include "forms.h"

#include "files.h"
#include "pixelbuffer.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

SDL_Surface *img[PICTURES];

namespace frame {

namespace {

using files::le16;
using files::le32;


// The pictures' top-left 480 x 272 as cells (red, green, blue, 0), column-major
// like the working image, made by Init, Morph's region of each laid out as
// prepared_layout says; prepared_from[i] is the surface copy i was made from.
// NOTE: the pictures must not change after Init.
using Copy = uint8_t[SCREEN_W][SCREEN_H][4];
Copy *prepared[PICTURES]; // in copy_room, placed by place_copies()
CellLayout prepared_layout;
SDL_Surface *prepared_from[PICTURES];

// NOTE: copy i starts 2 + i KB past a multiple of 8 KB from the working
// image. In a 16 KB 2-way data cache (8 KB a way, the handheld's) the lines of
// 17 columns side by side in the image and of 16 in a copy then never share a
// set, whatever the row: the frame step's one pass keeps those of a tile in
// the cache while the screen's lines pass through. Nor do the four copies'
// lines of one cell share a set with each other or the image's, which Init's
// fill reads and writes together.
constexpr size_t WAY = 8192, SHIFT = 1024;
constexpr size_t COPY_BYTES = (sizeof(Copy) + WAY - 1) / WAY * WAY + SHIFT;
alignas(64) uint8_t copy_room[PICTURES * COPY_BYTES + WAY];

void place_copies()
{
    const uintptr_t image = reinterpret_cast<uintptr_t>(back_buffer), room = reinterpret_cast<uintptr_t>(copy_room);
    const size_t first = (image + 2 * SHIFT - room) % WAY;
    for (int i = 0; i < PICTURES; ++i)
        prepared[i] = reinterpret_cast<Copy *>(copy_room + first + i * COPY_BYTES);
}

constexpr std::size_t HEAD = 64; // enough of a BMP for its sizes: 14 bytes, then 40 of the picture's header

// Says what keeps a BMP from being a picture of at least 480 x 272, from its
// first bytes b (all of them, or HEAD) and its size, before SDL reads it:
// SDL's own words for a file cut short or damaged are misleading ("0-bpp BMP
// images are not supported" for 20 bytes).
bool check_bmp(const char *name, const unsigned char *b, std::size_t size)
{
    if (size == 0) {
        set_error("couldn't load %s: the file is empty", name);
        return false;
    }
    if (b[0] != 'B' || (size > 1 && b[1] != 'M')) {
        set_error("couldn't load %s: it is not a BMP picture (a BMP file starts with \"BM\")", name);
        return false;
    }
    constexpr std::size_t FILE_HEADER = 14;
    const uint32_t header = size >= FILE_HEADER + 4 ? le32(b + FILE_HEADER) : 0;
    const bool core = header == 12; // the oldest header: 16-bit sizes, no compression
    const std::size_t needed = FILE_HEADER + (core ? 12 : std::min<uint32_t>(std::max<uint32_t>(header, 16), 40));
    if (size < FILE_HEADER + 4 || size < needed) {
        set_error("couldn't load %s: the file is cut short at %zu bytes, inside its header", name, size);
        return false;
    }
    if ((!core && header < 16) || header > 1024) {
        set_error("couldn't load %s: its BMP header is damaged (it says it is %u bytes long)", name,
                  static_cast<unsigned>(header));
        return false;
    }
    const int32_t w = core ? static_cast<int32_t>(le16(b + 18)) : static_cast<int32_t>(le32(b + 18));
    const int32_t h = core ? static_cast<int32_t>(le16(b + 20)) : static_cast<int32_t>(le32(b + 22));
    const uint32_t bits = le16(b + (core ? 24 : 28));
    const uint32_t compression = !core && header >= 20 ? le32(b + 30) : 0;
    const uint32_t packed_size = !core && header >= 24 ? le32(b + 34) : 0;
    if (w <= 0 || h == 0 || h == INT32_MIN) { // a negative height is a picture stored top row first
        set_error("couldn't load %s: its BMP header is damaged (it gives %ld x %ld pixels)", name,
                  static_cast<long>(w), static_cast<long>(h));
        return false;
    }
    const uint32_t rows = static_cast<uint32_t>(h < 0 ? -h : h);
    if (w < SCREEN_W || rows < SCREEN_H) {
        set_error("%s is %ld x %lu pixels; it needs at least %d x %d", name, static_cast<long>(w),
                  static_cast<unsigned long>(rows), SCREEN_W, SCREEN_H);
        return false;
    }
    const uint64_t offset = le32(b + 10);
    uint64_t total = offset; // the bytes the header promises
    bool too_large = false;
    if (compression == 1 || compression == 2) { // RLE: only the packed size is known
        total += packed_size;
    } else {
        const uint64_t stride = (static_cast<uint64_t>(w) * bits + 31) / 32 * 4; // rows padded to 4 bytes
        too_large = stride > (UINT64_MAX - offset) / rows;
        total = too_large ? UINT64_MAX : offset + stride * rows;
    }
    if (size < total) {
        if (too_large)
            set_error("couldn't load %s: its header claims %ld x %lu pixels of %u bits, more than any file holds",
                      name, static_cast<long>(w), static_cast<unsigned long>(rows), static_cast<unsigned>(bits));
        else
            set_error("couldn't load %s: the file is cut short at %zu of the %llu bytes its header gives", name, size,
                      static_cast<unsigned long long>(total));
        return false;
    }
    return true;
}

bool run_length_encoded(const unsigned char *b, std::size_t got)
{
    return got >= 34 && le32(b + 14) >= 20 && (le32(b + 30) == 1 || le32(b + 30) == 2);
}

// NOTE: classic SDL 1.2 keeps a BMP's bit count in a byte: 65304 bits per
// pixel (0xFF18) comes back as 24 bits with rows of 0 bytes, 6152 (0x1808) as
// 8 bits without a palette. Only a surface whose format holds together can be
// read or converted: rows that hold its pixels, a palette where it has
// indices, colour masks inside its pixels.
bool intact(const SDL_Surface *s)
{
    const SDL_PixelFormat *f = s->format;
    const int bits = f->BitsPerPixel;
    if (f->BytesPerPixel != (bits + 7) / 8 || s->pitch < s->w * f->BytesPerPixel || !s->pixels)
        return false;
    if (bits <= 8)
        return f->palette && f->palette->colors;
    if (bits >= 32)
        return bits == 32;
    return ((f->Rmask | f->Gmask | f->Bmask | f->Amask) >> bits) == 0;
}

// Loads one picture as a 24-bit surface of at least 480 x 272, or sets SDL's
// error to why it can't be used.
SDL_Surface *load_picture(const char *name)
{
    unsigned char head[HEAD];
    std::size_t got = 0;
    long size = 0;
    if (!files::read_start(name, head, HEAD, &got, &size, nullptr) ||
        !check_bmp(name, head, static_cast<std::size_t>(size)))
        return nullptr;
    errno = 0;
    SDL_RWops *file = SDL_RWFromFile(name, "rb");
    if (!file) {
        set_error("couldn't load %s: %s", name, errno ? files::reason(errno) : SDL_GetError());
        return nullptr;
    }
    SDL_Surface *picture = SDL_LoadBMP_RW(file, 1);
    if (!picture) {
        set_error(run_length_encoded(head, got)
                      ? "couldn't load %s: %s (it is RLE-compressed, which only the SDL-2-based SDL 1.2 reads;"
                        " save it uncompressed, e.g. with ImageMagick's -compress none)"
                      : "couldn't load %s: %s",
                  name, SDL_GetError());
        return nullptr;
    }
    if (!intact(picture)) {
        set_error("couldn't load %s: its bits per pixel are none a BMP can have", name);
        SDL_FreeSurface(picture);
        return nullptr;
    }
    if (picture->w < SCREEN_W || picture->h < SCREEN_H) {
        set_error("%s is %d x %d pixels; it needs at least %d x %d", name, picture->w, picture->h, SCREEN_W,
                  SCREEN_H);
        SDL_FreeSurface(picture);
        return nullptr;
    }
    const SDL_PixelFormat *f = picture->format;
    if (f->BitsPerPixel == 24 && f->Rshift % 8 == 0 && f->Gshift % 8 == 0 && f->Bshift % 8 == 0)
        return picture;

    // Only 24-bit pixels carry their components through getpixel(), so
    // other depths are converted once, here, to the layout of a 24-bit BMP.
    SDL_Surface *bmp24 = SDL_CreateRGBSurface(SDL_SWSURFACE, 1, 1, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0);
    SDL_Surface *converted = bmp24 ? SDL_ConvertSurface(picture, bmp24->format, SDL_SWSURFACE) : nullptr;
    if (!converted)
        set_error("couldn't convert %s (%d bits per pixel) to 24 bits per pixel: %s", name, f->BitsPerPixel,
                  SDL_GetError());
    SDL_FreeSurface(bmp24);
    SDL_FreeSurface(picture);
    return converted;
}

constexpr int TILE_ROWS = 16; // rows of a tile of the copy: one cache line of each of its columns
// Columns laid out as Morph's region while a copy is made: the region's and
// one more, full groups of four; that column and row 271 are put back after.
constexpr int REGION_GROUPS = (MORPH_COLUMNS + 3) / 4;
static_assert(MORPH_COLUMNS % 4 == 3 && SCREEN_H - MORPH_ROWS == 1, "one column and one row to put back");

inline uint32_t rotate_right(uint32_t w, int bits)
{
    return w >> bits | w << (32 - bits);
}

// Four pixels of a 24-bit BMP row, blue, green, red each, from three aligned
// words, into four columns of a copy from cell on, laid out as L says.
template <CellLayout L> inline void four_cells(const Uint8 *p, uint8_t *cell)
{
    // From the lowest byte: B0 G0 R0 B1, G1 R1 B2 G2, R2 B3 G3 R3.
    const uint32_t w0 = cell_at(p), w1 = cell_at(p + 4), w2 = cell_at(p + 8);
    if constexpr (L == CellLayout::green_high) { // red, 0, blue, green
        put(cell, rotate_right(w0, 16) & ~G);
        put(cell + COLUMN_BYTES, (rotate_right(w1, 8) & 0xFF0000FF) | (w0 >> 24) << 16);
        put(cell + 2 * COLUMN_BYTES, (w1 & 0xFFFF0000) | (w2 & 0xFF));
        put(cell + 3 * COLUMN_BYTES, rotate_right(w2, 24) & ~G);
    } else { // red, green, blue, 0
        put(cell, __builtin_bswap32(w0) >> 8);
        put(cell + COLUMN_BYTES, (w1 >> 8 & 0xFF) | (w1 & 0xFF) << 8 | (w0 >> 24) << 16);
        put(cell + 2 * COLUMN_BYTES, (w2 & 0xFF) | (w1 >> 24) << 8 | (w1 >> 16 & 0xFF) << 16);
        put(cell + 3 * COLUMN_BYTES, __builtin_bswap32(w2) & 0x00FFFFFF);
    }
}

// Copy i of picture i: the bytes getpixel() gives for its top-left 480 x 272,
// Morph's region laid out as L says: a word of its rows at a time in SDL's
// 24-bit BMP order (blue first) on rows that start on a word, as SDL loads
// BMPs; else a byte at a time.
// NOTE: in tiles of 16 x 16 pixels: a tile's 16 rows of the picture and the
// 16 column lines of the copy it fills stay in a small cache, where row by row
// each line of the copy would be fetched 16 times. NOTE: not inlined: inside
// Init the loops' values spill to the stack.
template <CellLayout L> __attribute__((noinline)) void prepare(int i)
{
    static_assert(SCREEN_H % TILE_ROWS == 0, "tiles that fill the height");
    SDL_Surface *picture = img[i];
    lock(picture);
    const Uint8 *pixels = static_cast<const Uint8 *>(picture->pixels);
    const int pitch = picture->pitch;
    const SDL_PixelFormat *f = picture->format;
    const int r = f->Rshift / 8, g = f->Gshift / 8, b = f->Bshift / 8;
    const bool words = r == 2 && g == 1 && b == 0 && pitch % 4 == 0 && reinterpret_cast<uintptr_t>(pixels) % 4 == 0;
    Copy &copy = *prepared[i];
    for (int y0 = 0; y0 < SCREEN_H; y0 += TILE_ROWS)
        for (int x0 = 0; x0 < SCREEN_W; x0 += STRIP) {
            const int laid = std::min(std::max(REGION_GROUPS * 4 - x0, 0), STRIP); // of the strip's columns
            for (int y = y0; y < y0 + TILE_ROWS; ++y) {
                const Uint8 *p = pixels + y * pitch + 3 * x0;
                int x = 0;
                for (; words && x < laid; x += 4)
                    four_cells<L>(p + 3 * x, copy[x0 + x][y]);
                for (; words && x < STRIP; x += 4)
                    four_cells<CellLayout::cells>(p + 3 * x, copy[x0 + x][y]);
                for (; x < STRIP; ++x) {
                    const Uint8 *q = p + 3 * x;
                    const uint32_t cell = static_cast<uint32_t>(q[r] | q[g] << 8 | q[b] << 16);
                    put(copy[x0 + x][y], x < laid ? to_layout(cell, L) : cell);
                }
            }
        }
    if constexpr (L != CellLayout::cells) {
        for (int y = 0; y < SCREEN_H; ++y)
            put(copy[MORPH_COLUMNS][y], from_layout(cell_at(copy[MORPH_COLUMNS][y]), L));
        for (int x = 0; x < MORPH_COLUMNS; ++x)
            put(copy[x][MORPH_ROWS], from_layout(cell_at(copy[x][MORPH_ROWS]), L));
    }
    unlock(picture);
    prepared_from[i] = picture;
}

// Draws a picture for each component of count cells from byte at of the
// image on, in the order red, green, blue, taking green from byte green of
// the copies' cells.
// NOTE: the copies lie COPY_BYTES apart, so a draw gives its copy with a
// multiply, and only three pointers and green live across the calls. The
// pointers are to the images' bytes, not to a cell's four, which they leave.
void fill_cells(int at, int count, int green)
{
    uint8_t *cell = reinterpret_cast<uint8_t *>(back_buffer) + at;
    const uint8_t *from = reinterpret_cast<const uint8_t *>(prepared[0]) + at;
    const auto drawn = [] { return static_cast<unsigned>(std::rand()) % PICTURES * COPY_BYTES; };
    for (uint8_t *const end = cell + 4 * count; cell < end; cell += 4, from += 4) {
        cell[0] = from[drawn()];
        cell[1] = from[drawn() + green];
        cell[2] = from[drawn() + 2];
    }
}

// Each component of each cell comes from its own picture, drawn in the
// order x, y, red, green, blue: the same draws and bytes as reading every
// component through slow_get(), without locking once per read.
void fill()
{
    const int green = prepared_layout == CellLayout::green_high ? 3 : 1; // in Morph's region
    for (int x = 0; x < MORPH_COLUMNS; ++x) {
        fill_cells(x * COLUMN_BYTES, MORPH_ROWS, green);
        fill_cells(x * COLUMN_BYTES + MORPH_ROWS * 4, SCREEN_H - MORPH_ROWS, 1);
    }
    fill_cells(MORPH_COLUMNS * COLUMN_BYTES, (SCREEN_W - MORPH_COLUMNS) * SCREEN_H, 1);
}

} // namespace

const uint8_t *prepared_copy(const SDL_Surface *picture)
{
    for (int i = 0; i < PICTURES; ++i)
        if (picture && picture == prepared_from[i])
            return (*prepared[i])[0][0];
    return nullptr;
}

void lay_out_copies(CellLayout layout)
{
    if (layout == prepared_layout)
        return;
    for (int i = 0; i < PICTURES; ++i)
        if (prepared_from[i])
            for (int x = 0; x < MORPH_COLUMNS; ++x)
                for (int y = 0; y < MORPH_ROWS; ++y) {
                    uint8_t *cell = (*prepared[i])[x][y];
                    put(cell, to_layout(from_layout(cell_at(cell), prepared_layout), layout));
                }
    prepared_layout = layout;
}

} // namespace frame

using namespace frame;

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
    place_copies();
    prepared_layout = frame_form_in_use().layout;
    for (int i = 0; i < PICTURES; ++i) {
        prepared_from[i] = nullptr;
        if (!img[i]) // NOTE: one there already was made by the start-up, with no file
            img[i] = load_picture(PICTURE_NAMES[i]);
        if (!img[i])
            return false;
        if (prepared_layout == CellLayout::green_high)
            prepare<CellLayout::green_high>(i);
        else
            prepare<CellLayout::cells>(i);
    }
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    fill();
    return true;
}
