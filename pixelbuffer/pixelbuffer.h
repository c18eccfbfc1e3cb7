// pixelbuffer.h: single-pixel access to SDL 1.2 surfaces.
//
// lock() and unlock() bracket direct access to a surface's pixel memory;
// setpixel() stores one pixel value, getpixel() reads one (and, for 24-bit
// pixels, its red, green and blue bytes), slow_get() is a self-contained
// locked read of one pixel's components.
//
// Depth code: how a pixel is held, given as bytes or bits per pixel, each pair
// alike: 1/8 one byte, 2/16 one 16-bit unit, 3/24 three bytes (lowest-order
// byte first), 4/32 one 32-bit unit, both units in the machine's byte order.
// Every other code is unsupported, 15 too: lock() returns null, setpixel()
// stores nothing, getpixel() returns 0. Callers pass the format's BitsPerPixel.
//
// No routine checks x and y against the surface's size: callers keep
// 0 <= x < w and 0 <= y < h. Pixel (x, y) starts y * pitch + x * bytes after
// the start of the pixel memory.
#ifndef PIXELBUFFER_H
#define PIXELBUFFER_H

#include <SDL.h>
#include <cstdint>

// Bytes per pixel for a depth code, 0 when the code is unsupported.
constexpr int depth_bytes(Uint8 depth)
{
    switch (depth) {
    case 1: case 8: return 1;
    case 2: case 16: return 2;
    case 3: case 24: return 3;
    case 4: case 32: return 4;
    default: return 0;
    }
}

// Locks the surface when SDL says it must be locked. Returns its pixel memory,
// or null when locking failed or the depth is unsupported; call unlock()
// whatever it returned.
Uint8 *lock(SDL_Surface *surface);
void unlock(SDL_Surface *surface);

// Stores the low bits of value that the depth holds; a null pixels stores nothing.
void setpixel(Uint8 *pixels, int x, int y, Uint32 value, Uint8 depth, Uint16 pitch);

// Reads pixel (x, y) through surface->pixels (lock first). For depth 3/24 it
// also writes red, green, blue into rgb[0..2], found through the format's
// shifts, and returns SDL_MapRGB of them; other depths leave rgb alone.
Uint32 getpixel(SDL_Surface *surface, int x, int y, Uint8 depth, Uint16 pitch, Uint8 *rgb);

// Locks, reads pixel (x, y) at the surface's own depth, unlocks. Returns one
// static 4-byte buffer shared by all calls (red, green, blue, 0); it changes
// only on a 24-bit read, so it starts all zero.
Uint8 *slow_get(SDL_Surface *surface, int x, int y);

#endif
