// pixels.h: the working image into a screen's pixels at any depth, a strip of
// columns at a time, and the pixel of a packed cell on a 32-bit screen: for
// the screen copies of screen.cpp, nearest.cpp and the portable form.
#ifndef EFFECT_PIXELS_H
#define EFFECT_PIXELS_H

#include "cells.h"

#include <SDL.h>
#include <cstdint>
#include <cstring>

namespace frame {

// Every pixel of the w x h top-left, a strip of columns at a time, row by row:
// each strip's rows are full cache lines of a 32-bit screen. map gives a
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

} // namespace frame

#endif
