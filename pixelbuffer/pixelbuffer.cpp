// pixelbuffer.cpp: lock, unlock and single-pixel reads and writes at every supported depth.
#include "pixelbuffer.h"

#include <cstring>

Uint8 *lock(SDL_Surface *surface)
{
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) < 0)
        return nullptr;
    if (depth_bytes(surface->format->BitsPerPixel) == 0)
        return nullptr; // NOTE: a lock taken above stays until the caller's unlock()
    return static_cast<Uint8 *>(surface->pixels); // read after locking: it may move
}

void unlock(SDL_Surface *surface)
{
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
}

void setpixel(Uint8 *pixels, int x, int y, Uint32 value, Uint8 depth, Uint16 pitch)
{
    if (!pixels)
        return;
    Uint8 *p = pixels + y * pitch;
    switch (depth_bytes(depth)) {
    case 1:
        p[x] = static_cast<Uint8>(value);
        break;
    case 2: {
        const Uint16 v = static_cast<Uint16>(value);
        std::memcpy(p + 2 * x, &v, 2);
        break;
    }
    case 3: // lowest-order byte first, whatever the format's masks say
        p += 3 * x;
        p[0] = static_cast<Uint8>(value);
        p[1] = static_cast<Uint8>(value >> 8);
        p[2] = static_cast<Uint8>(value >> 16);
        break;
    case 4:
        std::memcpy(p + 4 * x, &value, 4);
        break;
    default:
        break;
    }
}

Uint32 getpixel(SDL_Surface *surface, int x, int y, Uint8 depth, Uint16 pitch, Uint8 *rgb)
{
    const Uint8 *pixels = static_cast<const Uint8 *>(surface->pixels);
    const int r = y * pitch;
    switch (depth_bytes(depth)) {
    case 1:
        return pixels[r + x];
    case 2: {
        Uint16 v;
        std::memcpy(&v, pixels + 2 * (r / 2 + x), 2);
        return v;
    }
    case 3: {
        const SDL_PixelFormat *f = surface->format;
        const Uint8 *p = pixels + r + 3 * x;
        rgb[0] = p[f->Rshift / 8];
        rgb[1] = p[f->Gshift / 8];
        rgb[2] = p[f->Bshift / 8];
        return SDL_MapRGB(surface->format, rgb[0], rgb[1], rgb[2]);
    }
    case 4: {
        Uint32 v;
        std::memcpy(&v, pixels + 4 * (r / 4 + x), 4);
        return v;
    }
    default:
        return 0;
    }
}

Uint8 *slow_get(SDL_Surface *surface, int x, int y)
{
    static Uint8 c[4]; // red, green, blue of the last 24-bit read; byte 3 stays 0

    lock(surface);
    getpixel(surface, x, y, surface->format->BitsPerPixel, surface->pitch, c);
    unlock(surface);
    return c;
}
