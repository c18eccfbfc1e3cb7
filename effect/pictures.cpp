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
// like the working image, made by Init; prepared_from[i] is the surface copy i
// was made from. NOTE: the pictures must not change after Init.
alignas(64) uint8_t prepared[PICTURES][SCREEN_W][SCREEN_H][4];
SDL_Surface *prepared_from[PICTURES];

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

const uint8_t *prepared_copy(const SDL_Surface *picture)
{
    for (int i = 0; i < PICTURES; ++i)
        if (picture && picture == prepared_from[i])
            return prepared[i][0][0];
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
