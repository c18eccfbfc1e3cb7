// pictures.cpp: the four pictures: loading and checking them, their copies
// laid out like the working image, and Init, which seeds the working image.
#include "forms.h"

#include "pixelbuffer.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

SDL_Surface *img[PICTURES];

namespace frame {

namespace {

constexpr const char *picture_names[PICTURES] = {"img1.bmp", "img2.bmp", "img3.bmp", "img4.bmp"};

// The pictures' top-left 480 x 272 as cells (red, green, blue, 0), column-major
// like the working image, made by Init; prepared_from[i] is the surface copy i
// was made from. NOTE: the pictures must not change after Init.
alignas(64) uint8_t prepared[PICTURES][SCREEN_W][SCREEN_H][4];
SDL_Surface *prepared_from[PICTURES];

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

// Loads one picture as a 24-bit surface, or says on stderr why it can't be used.
SDL_Surface *load_picture(const char *name)
{
    SDL_Surface *picture = SDL_LoadBMP_RW(SDL_RWFromFile(name, "rb"), 1);
    if (!picture) {
        std::fprintf(stderr, "omss: couldn't load %s: %s\n", name, SDL_GetError());
        return nullptr;
    }
    if (!whole(picture)) {
        std::fprintf(stderr, "omss: couldn't load %s: its bits per pixel are none a BMP can have\n", name);
        SDL_FreeSurface(picture);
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
