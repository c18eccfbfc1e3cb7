// screen.cpp: the working image's colours in the screen's format, the frame
// step's plan for a screen, and the copy of the image into a surface of any
// depth.
//
// Without a palette SDL_MapRGB is the OR of its one-channel values (each
// carries the alpha mask) and depends on nothing but the format's fields, so
// three tables built from SDL_MapRGB give it exactly until those fields
// change. The two byte orders of 8-bit channels that screens use are
// recognised in the tables and done a packed word at a time. With a palette the
// nearest colours come from nearest.cpp's table.
#include "cells.h"
#include "forms.h"
#include "mapping.h"
#include "palette.h"
#include "pixels.h"

#include "pixelbuffer.h"

#include <algorithm>
#include <cstring>

namespace frame {

namespace {

ScreenMapping mapping; // for the last format mapped through, and the plan for the last screen

// ---- channels wider than 8 bits

// NOTE: SDL 1.2's format keeps a channel's loss as 8 minus its width, so a
// 10-bit channel (a 30-bit X display) has a loss of 254 and classic SDL's
// SDL_MapRGB, SDL_GetRGB and blits give 0 for it.
bool wide_channels(const SDL_PixelFormat *f)
{
    return !f->palette && (f->Rloss > 8 || f->Gloss > 8 || f->Bloss > 8);
}

int width_of(Uint32 mask)
{
    int bits = 0;
    for (; mask; mask &= mask - 1)
        ++bits;
    return bits;
}

// v widened to the channel's bits by repeating its own, so 255 is full.
Uint32 widened(Uint8 v, Uint32 mask, Uint8 shift)
{
    Uint32 x = 0;
    for (int k = width_of(mask) - 8; k > -8; k -= 8)
        x |= k >= 0 ? Uint32{v} << k : Uint32{v} >> -k;
    return (x << shift) & mask;
}

// The channel's top 8 bits.
Uint8 narrowed(Uint32 pixel, Uint32 mask, Uint8 shift)
{
    const int bits = width_of(mask);
    const Uint32 v = (pixel & mask) >> shift;
    return static_cast<Uint8>(bits >= 8 ? v >> (bits - 8) : bits ? v * 255 / ((1u << bits) - 1) : 0);
}

} // namespace

Uint32 map_rgb(SDL_PixelFormat *format, Uint8 r, Uint8 g, Uint8 b)
{
    if (!wide_channels(format))
        return SDL_MapRGB(format, r, g, b);
    return widened(r, format->Rmask, format->Rshift) | widened(g, format->Gmask, format->Gshift) |
           widened(b, format->Bmask, format->Bshift) | format->Amask;
}

SDL_Surface *snapshot_surface(SDL_Surface *screen)
{
    SDL_PixelFormat *f = screen->format;
    if (!wide_channels(f))
        return screen;
    SDL_Surface *copy = SDL_CreateRGBSurface(SDL_SWSURFACE, screen->w, screen->h, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0);
    if (!copy)
        return nullptr;
    Uint8 *to = lock(copy);
    if (lock(screen) && to) {
        for (int y = 0; y < screen->h; ++y)
            for (int x = 0; x < screen->w; ++x) {
                Uint8 components[3]; // NOTE: written only at 24 bits, which has no wide channels
                const Uint32 p = getpixel(screen, x, y, f->BitsPerPixel, screen->pitch, components);
                Uint8 *out = to + y * copy->pitch + 3 * x; // blue, green, red: as BMP rows hold them
                out[0] = narrowed(p, f->Bmask, f->Bshift);
                out[1] = narrowed(p, f->Gmask, f->Gshift);
                out[2] = narrowed(p, f->Rmask, f->Rshift);
            }
    }
    unlock(screen);
    unlock(copy);
    return copy;
}

const ScreenMapping &mapping_for(SDL_PixelFormat *format)
{
    if (format->palette) {
        mapping.built = false;
        mapping.form = nullptr;
        mapping.kind = nearest_table(format) ? Mapping::nearest : Mapping::palette;
        return mapping;
    }
    if (mapping.built && std::memcmp(&mapping.format, format, sizeof *format) == 0)
        return mapping;
    mapping.form = nullptr; // no plan for this format yet
    for (int v = 0; v < 256; ++v) {
        const Uint8 u = static_cast<Uint8>(v);
        mapping.r[v] = map_rgb(format, u, 0, 0);
        mapping.g[v] = map_rgb(format, 0, u, 0);
        mapping.b[v] = map_rgb(format, 0, 0, u);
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

bool takes_words(const SDL_Surface *surface, const ScreenMapping &m)
{
    return depth_bytes(surface->format->BitsPerPixel) == 4 && surface->w >= SCREEN_W && surface->h >= SCREEN_H &&
           (m.kind == Mapping::same_order || m.kind == Mapping::reversed_order);
}

const ScreenMapping &planned_for(const SDL_Surface *screen, const Uint8 *pixels, const Form *form)
{
    const ScreenMapping &m = mapping_for(screen->format);
    const uintptr_t offset = reinterpret_cast<uintptr_t>(pixels) % 4;
    if (m.built && m.w == screen->w && m.h == screen->h && m.pitch == screen->pitch && m.offset == offset &&
        m.form == form)
        return m;
    // NOTE: a paletted screen's mapping is never kept (its table is), so it is planned every time: cheaply.
    const bool word_rows = offset == 0 && screen->pitch % 4 == 0;
    mapping.plan = takes_words(screen, m) && (!form->word_rows || word_rows) ? Plan::one_pass : Plan::add_then_copy;
    mapping.w = screen->w, mapping.h = screen->h, mapping.pitch = screen->pitch;
    mapping.offset = offset, mapping.form = form;
    return mapping;
}


namespace {

// The w x h top-left of the working image into pixels (bytes per pixel, pitch),
// every pixel as m gives it for format: any depth, any mapping.
void copy_mapped(Uint8 *pixels, int pitch, int bytes, int w, int h, SDL_PixelFormat *format, const ScreenMapping &m)
{
    const Uint32 alpha = m.alpha;
    if (bytes == 4 && m.kind == Mapping::reversed_order)
        copy_strips<4>(pixels, pitch, w, h, [alpha](const uint8_t *cell) { return reversed_order_pixel(load(cell), alpha); });
    else if (bytes == 4 && m.kind == Mapping::same_order)
        copy_strips<4>(pixels, pitch, w, h, [alpha](const uint8_t *cell) { return same_order_pixel(load(cell), alpha); });
    else if (m.kind == Mapping::nearest)
        copy_nearest(pixels, pitch, bytes, w, h);
    else if (m.kind == Mapping::palette)
        copy_at_depth(bytes, pixels, pitch, w, h, [format](const uint8_t *cell) {
            return SDL_MapRGB(format, cell[0], cell[1], cell[2]);
        });
    else
        copy_at_depth(bytes, pixels, pitch, w, h, [&m](const uint8_t *cell) {
            return m.r[cell[0]] | m.g[cell[1]] | m.b[cell[2]];
        });
}

} // namespace

void copy_image(SDL_Surface *surface, Uint8 *pixels, SDL_PixelFormat *format, const ScreenMapping &m,
                const Form *form)
{
    if (takes_words(surface, m))
        form->copy_words(pixels, surface->pitch, m.kind == Mapping::reversed_order, m.alpha);
    else // NOTE: a larger surface gets the top-left 480 x 272: nothing outside the image is read
        copy_mapped(pixels, surface->pitch, depth_bytes(surface->format->BitsPerPixel),
                    std::min(surface->w, SCREEN_W), std::min(surface->h, SCREEN_H), format, m);
}

} // namespace frame
