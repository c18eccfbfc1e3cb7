// screen.cpp: the working image's colours in the screen's format, and the
// copy of the image into a surface of any depth.
//
// Without a palette SDL_MapRGB is the OR of its one-channel values (each
// carries the alpha mask) and depends on nothing but the format's fields, so
// three tables built from SDL_MapRGB give it exactly until those fields
// change. The two byte orders of 8-bit channels that screens use are
// recognised in the tables and done with whole words.
#include "forms.h"

#include "pixelbuffer.h"

#include <algorithm>

namespace frame {

namespace {

constexpr int STRIP = 16; // columns per strip of the copy: 64 bytes of a 32-bit row

ScreenMapping mapping; // for the last format mapped through

} // namespace

const ScreenMapping &mapping_for(SDL_PixelFormat *format)
{
    if (format->palette) { // SDL_MapRGB searches the palette: called per pixel
        mapping.built = false;
        mapping.kind = Mapping::palette;
        return mapping;
    }
    if (mapping.built && std::memcmp(&mapping.format, format, sizeof *format) == 0)
        return mapping;
    for (int v = 0; v < 256; ++v) {
        const Uint8 u = static_cast<Uint8>(v);
        mapping.r[v] = SDL_MapRGB(format, u, 0, 0);
        mapping.g[v] = SDL_MapRGB(format, 0, u, 0);
        mapping.b[v] = SDL_MapRGB(format, 0, 0, u);
    }
    const Uint32 alpha = mapping.r[0];
    bool same = true, reversed = true;
    for (Uint32 v = 0; v < 256; ++v) {
        same &= mapping.r[v] == (v | alpha) && mapping.g[v] == (v << 8 | alpha) && mapping.b[v] == (v << 16 | alpha);
        reversed &= mapping.r[v] == (v << 16 | alpha) && mapping.g[v] == (v << 8 | alpha) && mapping.b[v] == (v | alpha);
    }
    mapping.kind = same ? Mapping::same_order : reversed ? Mapping::reversed_order : Mapping::tables;
    mapping.alpha = alpha;
    std::memcpy(&mapping.format, format, sizeof *format); // padding too, for the comparison above
    mapping.built = true;
    return mapping;
}

bool whole_words(const SDL_Surface *surface, const ScreenMapping &m)
{
    return depth_bytes(surface->format->BitsPerPixel) == 4 &&
           (m.kind == Mapping::same_order || m.kind == Mapping::reversed_order);
}

namespace {

template <int Bytes> void store_pixel(Uint8 *p, Uint32 value)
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

// Every pixel of the w x h top-left, a strip of columns at a time, row by row.
template <int Bytes, class Map> void copy_strips(Uint8 *pixels, int pitch, int w, int h, Map map)
{
    int x0 = 0;
    for (; x0 + STRIP <= w; x0 += STRIP) // whole strips: a fixed count the compiler unrolls
        for (int y = 0; y < h; ++y) {
            Uint8 *out = pixels + y * pitch + x0 * Bytes;
            const uint8_t *cell = back_buffer[x0][y];
#pragma GCC unroll 16
            for (int i = 0; i < STRIP; ++i)
                store_pixel<Bytes>(out + i * Bytes, map(cell + i * SCREEN_H * 4));
        }
    for (; x0 < w; x0 += STRIP) {
        const int x1 = std::min(x0 + STRIP, w);
        for (int y = 0; y < h; ++y) {
            Uint8 *out = pixels + y * pitch + x0 * Bytes;
            for (int x = x0; x < x1; ++x, out += Bytes)
                store_pixel<Bytes>(out, map(back_buffer[x][y]));
        }
    }
}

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

} // namespace

void copy_mapped(Uint8 *pixels, int pitch, int bytes, int w, int h, SDL_PixelFormat *format, const ScreenMapping &m)
{
    const Uint32 alpha = m.alpha;
    if (bytes == 4 && m.kind == Mapping::reversed_order)
        copy_strips<4>(pixels, pitch, w, h, [alpha](const uint8_t *cell) {
            return (__builtin_bswap32(load(cell)) >> 8) | alpha;
        });
    else if (bytes == 4 && m.kind == Mapping::same_order)
        copy_strips<4>(pixels, pitch, w, h, [alpha](const uint8_t *cell) { return (load(cell) & ~X) | alpha; });
    else if (m.kind == Mapping::palette)
        copy_at_depth(bytes, pixels, pitch, w, h, [format](const uint8_t *cell) {
            return SDL_MapRGB(format, cell[0], cell[1], cell[2]);
        });
    else
        copy_at_depth(bytes, pixels, pitch, w, h, [&m](const uint8_t *cell) {
            return m.r[cell[0]] | m.g[cell[1]] | m.b[cell[2]];
        });
}

} // namespace frame
