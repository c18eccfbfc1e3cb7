// look_pictures.cpp: a look's computed pictures as 24-bit SDL surfaces.
#include "look_pictures.h"

#include "looks.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

// Turns a named look's computed bytes into four SDL surfaces, and checks such surfaces for
// flashing. Making fills one temporary buffer with all four pictures, then copies each into its
// own surface in blue, green, red order. The check copies no pixels: it passes on pointers,
// pitches and channel offsets.
bool make_look_pictures(const char *name, SDL_Surface *pictures[4])
{
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[4 * looks::PICTURE_BYTES]);
    if (!bytes) {
        SDL_SetError("no memory to make the look %s", name);
        return false;
    }
    uint8_t *const rgb[4] = {&bytes[0], &bytes[looks::PICTURE_BYTES], &bytes[2 * looks::PICTURE_BYTES],
                             &bytes[3 * looks::PICTURE_BYTES]};
    if (!looks::make_look(name, rgb)) {
        SDL_SetError("there is no look called \"%s\"", name);
        return false;
    }
    for (int i = 0; i < 4; ++i) {
        // NOTE: a 24-bit BMP's masks, as SDL_LoadBMP gives them: each pixel blue, green, red.
        pictures[i] = SDL_CreateRGBSurface(SDL_SWSURFACE, looks::W, looks::H, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0);
        if (!pictures[i]) {
            SDL_SetError("no memory for the look %s's pictures", name);
            // pictures[i] is already null here, so only the surfaces made before it need freeing.
            for (int j = 0; j < i; ++j) {
                SDL_FreeSurface(pictures[j]);
                pictures[j] = nullptr;
            }
            return false;
        }
        const uint8_t *from = rgb[i];
        for (int y = 0; y < looks::H; ++y) {
            Uint8 *row = static_cast<Uint8 *>(pictures[i]->pixels) + y * pictures[i]->pitch;
            for (int x = 0; x < looks::W; ++x, from += 3) {
                const Uint32 v = SDL_MapRGB(pictures[i]->format, from[0], from[1], from[2]);
                // Stores the low byte first: red 1, green 2, blue 3 map to 0x010203 and land as 3,
                // 2, 1.
                row[3 * x] = static_cast<Uint8>(v), row[3 * x + 1] = static_cast<Uint8>(v >> 8),
                        row[3 * x + 2] = static_cast<Uint8>(v >> 16);
            }
        }
    }
    return true;
}

bool surfaces_flash(SDL_Surface *const pictures[4])
{
    looks::PictureBytes bytes[4];
    for (int i = 0; i < 4; ++i) {
        SDL_Surface *s = pictures[i];
        SDL_LockSurface(s);
        const SDL_PixelFormat *f = s->format;
        // A channel's shift over 8 is its byte offset in the pixel: 16, 8 and 0 give 2, 1 and 0.
        bytes[i] = {static_cast<const uint8_t *>(s->pixels), static_cast<std::size_t>(s->pitch), f->Rshift / 8,
                    f->Gshift / 8, f->Bshift / 8};
    }
    // Reads through the pointers taken above, so the unlocking has to wait until it returns.
    const bool flashing = looks::pictures_flash(bytes);
    for (int i = 0; i < 4; ++i)
        SDL_UnlockSurface(pictures[i]);
    return flashing;
}
