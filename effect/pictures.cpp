// pictures.cpp: the four pictures: loading and checking them, their copies
// laid out like the working image, and Init, which seeds the working image.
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
using files::set_error;

constexpr const char *picture_names[PICTURES] = {"img1.bmp", "img2.bmp", "img3.bmp", "img4.bmp"};

// The pictures' top-left 480 x 272 as cells (red, green, blue, 0), column-major
// like the working image, made by Init, with prepared_drift[i] added to copy
// i in Morph's block and laid out there as prepared_block[i] says;
// prepared_from[i] is the surface copy i was made from. NOTE: the pictures
// must not change after Init.
using Copy = uint8_t[SCREEN_W][SCREEN_H][4];
Copy *prepared[PICTURES]; // in copy_room, placed by place_copies()
uint32_t prepared_drift[PICTURES];
Block prepared_block[PICTURES];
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
bool whole(const SDL_Surface *s)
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
    if (!whole(picture)) {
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
    SDL_Surface *layout = SDL_CreateRGBSurface(SDL_SWSURFACE, 1, 1, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0);
    SDL_Surface *converted = layout ? SDL_ConvertSurface(picture, layout->format, SDL_SWSURFACE) : nullptr;
    if (!converted)
        set_error("couldn't convert %s (%d bits per pixel) to 24 bits per pixel: %s", name, f->BitsPerPixel,
                  SDL_GetError());
    SDL_FreeSurface(layout);
    SDL_FreeSurface(picture);
    return converted;
}

constexpr int TILE_ROWS = 16; // rows of a tile of the copy: one cache line of each of its columns

// Copy i of picture i: the bytes getpixel() gives for its top-left 480 x 272.
// NOTE: in tiles of 16 x 16 pixels: a tile's 16 rows of the picture and the
// 16 column lines of the copy it fills stay in a small cache, where row by row
// each line of the copy would be fetched 16 times.
void prepare(int i)
{
    static_assert(SCREEN_H % TILE_ROWS == 0, "whole tiles");
    SDL_Surface *picture = img[i];
    lock(picture);
    const SDL_PixelFormat *f = picture->format;
    const int r = f->Rshift / 8, g = f->Gshift / 8, b = f->Bshift / 8;
    const bool bmp_order = r == 2 && g == 1 && b == 0; // as SDL loads 24-bit BMPs: blue first
    const Uint8 *pixels = static_cast<const Uint8 *>(picture->pixels);
    const int pitch = picture->pitch;
    for (int y0 = 0; y0 < SCREEN_H; y0 += TILE_ROWS)
        for (int x0 = 0; x0 < SCREEN_W; x0 += STRIP)
            for (int x = x0; x < x0 + STRIP; ++x) {
                const Uint8 *p = pixels + y0 * pitch + 3 * x;
                uint8_t *cell = (*prepared[i])[x][y0];
                // A word from each pixel: blue, green, red and the next pixel's first byte.
                if (bmp_order && x < SCREEN_W - 1)
#pragma GCC unroll 16
                    for (int k = 0; k < TILE_ROWS; ++k)
                        put(cell + 4 * k, __builtin_bswap32(load(p + k * pitch)) >> 8);
                else
                    for (int k = 0; k < TILE_ROWS; ++k, p += pitch)
                        put(cell + 4 * k, static_cast<uint32_t>(p[r] | p[g] << 8 | p[b] << 16));
            }
    unlock(picture);
    prepared_from[i] = picture;
    prepared_drift[i] = 0;
    prepared_block[i] = Block::cells;
}

// The four bytes of a less b, each wrapping on its own.
uint32_t less_bytes(uint32_t a, uint32_t b)
{
    return add_bytes(a, add_bytes(~b, 0x01010101));
}

// Each component of each cell comes from its own picture, drawn in the
// order x, y, red, green, blue: the same draws and bytes as reading every
// component through slow_get(), without locking once per read. Behind the
// fill of each column the copies' cells of it in Morph's block take the drift
// and the layout that the first frames will ask for, while their lines are at
// hand.
template <Block B> void fill(uint32_t drift)
{
    uint8_t *const copies[PICTURES] = {(*prepared[0])[0][0], (*prepared[1])[0][0], (*prepared[2])[0][0],
                                       (*prepared[3])[0][0]};
    const bool change = drift || B != Block::cells;
    uint8_t *const cells = back_buffer[0][0];
    for (int x = 0; x < SCREEN_W; ++x) {
        const int column = x * COLUMN_BYTES;
        for (int at = column; at < column + COLUMN_BYTES; at += 4)
            for (int channel = 0; channel < 3; ++channel)
                cells[at + channel] = copies[static_cast<unsigned>(std::rand()) % PICTURES][at + channel];
        if (change && x < MORPH_COLUMNS)
            for (uint8_t *copy : copies)
                for (int at = column; at < column + MORPH_ROWS * 4; at += 4)
                    put(copy + at, to_block(add_bytes(cell_at(copy + at), drift), B));
    }
    for (int i = 0; i < PICTURES; ++i)
        prepared_drift[i] = drift, prepared_block[i] = B;
}

} // namespace

const uint8_t *prepared_copy(const SDL_Surface *picture, uint32_t drift, Block block)
{
    for (int i = 0; i < PICTURES; ++i)
        if (picture && picture == prepared_from[i]) {
            if (prepared_drift[i] != drift || prepared_block[i] != block) {
                const uint32_t change = less_bytes(drift, prepared_drift[i]);
                const Block was = prepared_block[i];
                for (int x = 0; x < MORPH_COLUMNS; ++x)
                    for (int y = 0; y < MORPH_ROWS; ++y) {
                        uint8_t *cell = (*prepared[i])[x][y];
                        if (was == block) // the bytes only move; they add as well in their places
                            put(cell, add_bytes(cell_at(cell), to_block(change, block)));
                        else
                            put(cell, to_block(add_bytes(from_block(cell_at(cell), was), change), block));
                    }
                prepared_drift[i] = drift;
                prepared_block[i] = block;
            }
            return (*prepared[i])[0][0];
        }
    return nullptr;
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
    for (int i = 0; i < PICTURES; ++i) {
        prepared_from[i] = nullptr;
        if (!img[i]) // NOTE: one there already was made by the start-up, with no file
            img[i] = load_picture(picture_names[i]);
        if (!img[i])
            return false;
        prepare(i);
    }
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    const Drift drift = current_drift();
    if (!drift.any)
        fill<Block::cells>(0);
    else if (frame_form_in_use().block == Block::green_high)
        fill<Block::green_high>(drift.word);
    else
        fill<Block::cells>(drift.word);
    return true;
}
