// screen.cpp: the working image's colours in the screen's format, and the
// copy of the image into a surface of any depth.
//
// Without a palette SDL_MapRGB is the OR of its one-channel values (each
// carries the alpha mask) and depends on nothing but the format's fields, so
// three tables built from SDL_MapRGB give it exactly until those fields
// change. The two byte orders of 8-bit channels that screens use are
// recognised in the tables and done with whole words.
//
// With a palette SDL_MapRGB searches all of it for the nearest colour, per
// pixel. A table made once per palette narrows each 8 x 8 x 8 cell of colours
// to the entries that can be nearest anywhere in it; a colour nearest to two
// entries at once is left to SDL_MapRGB itself, whose ties are its own, and
// its answer kept in a small cache. So every pixel is what SDL_MapRGB gives.
#include "forms.h"

#include "pixelbuffer.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace frame {

namespace {

constexpr int STRIP = 16; // columns per strip of the copy: 64 bytes of a 32-bit row

ScreenMapping mapping; // for the last format mapped through

// ---- the nearest colour of a palette

constexpr int CELL_SHIFT = 3;                 // a cell: 8 x 8 x 8 colours
constexpr int SIDE = 256 >> CELL_SHIFT;       // 32 cells a channel
constexpr int COUNT_BITS = 9;                 // a cell's entry: first candidate << 9 | count (up to 256)
constexpr int TIES = 4096;                    // SDL_MapRGB's answers for colours at a tie, by hash

// The search for the palette last seen, made when its colours change.
struct Nearest {
    bool made;
    bool exact;                    // its answers agreed with SDL_MapRGB's; else SDL_MapRGB per pixel
    int count;                     // the palette it was made for
    SDL_Color colours[256];
    int r[256], g[256], b[256];
    std::vector<uint32_t> cells;   // SIDE^3, by red, green, blue cell
    std::vector<uint8_t> candidates; // each cell's entries that can be nearest, in palette order
    std::vector<uint32_t> ties;    // 1 << 24 | colour, 0 when empty
    std::vector<Uint8> tie_pixels;
    std::vector<uint32_t> near[3], far[3]; // for the making: kept, so a new palette allocates nothing more
};
Nearest nearest;

// Squared distances from entry values to the 8 values of each cell of one
// channel: the nearest of them and the farthest.
void spans(const int *entry, int count, std::vector<uint32_t> &near, std::vector<uint32_t> &far)
{
    for (int c = 0; c < SIDE; ++c)
        for (int i = 0; i < count; ++i) {
            const int lo = c << CELL_SHIFT, hi = lo + (1 << CELL_SHIFT) - 1, v = entry[i];
            const int in = v < lo ? lo - v : v > hi ? v - hi : 0;
            const int out = std::max(v - lo, hi - v);
            near[c * 256 + i] = static_cast<uint32_t>(in * in);
            far[c * 256 + i] = static_cast<uint32_t>(out * out);
        }
}

// An entry can be nearest somewhere in a cell only if its nearest point of
// the cell is no farther than the farthest point of the entry that is best
// everywhere in it: every entry that can win, or tie, stays a candidate.
void make_nearest(const SDL_Palette *palette)
{
    Nearest &n = nearest;
    n.count = palette->ncolors;
    std::memcpy(n.colours, palette->colors, sizeof(SDL_Color) * static_cast<size_t>(n.count));
    for (int i = 0; i < n.count; ++i)
        n.r[i] = n.colours[i].r, n.g[i] = n.colours[i].g, n.b[i] = n.colours[i].b;
    std::vector<uint32_t> *near = n.near, *far = n.far;
    const int *entry[3] = {n.r, n.g, n.b};
    for (int ch = 0; ch < 3; ++ch) {
        near[ch].resize(SIDE * 256), far[ch].resize(SIDE * 256);
        spans(entry[ch], n.count, near[ch], far[ch]);
    }
    n.cells.assign(SIDE * SIDE * SIDE, 0);
    n.candidates.clear();
    for (int cr = 0; cr < SIDE; ++cr)
        for (int cg = 0; cg < SIDE; ++cg)
            for (int cb = 0; cb < SIDE; ++cb) {
                const uint32_t *nr = &near[0][cr * 256], *ng = &near[1][cg * 256], *nb = &near[2][cb * 256];
                const uint32_t *fr = &far[0][cr * 256], *fg = &far[1][cg * 256], *fb = &far[2][cb * 256];
                uint32_t bound = UINT32_MAX;
                for (int i = 0; i < n.count; ++i)
                    bound = std::min(bound, fr[i] + fg[i] + fb[i]);
                const size_t first = n.candidates.size();
                for (int i = 0; i < n.count; ++i)
                    if (nr[i] + ng[i] + nb[i] <= bound)
                        n.candidates.push_back(static_cast<uint8_t>(i));
                n.cells[(cr * SIDE + cg) * SIDE + cb] =
                    static_cast<uint32_t>(first << COUNT_BITS | (n.candidates.size() - first));
            }
    n.ties.assign(TIES, 0);
    n.tie_pixels.assign(TIES, 0);
    n.made = true;
}

// A colour at equal distance from two entries: SDL_MapRGB decides, once.
Uint8 tie_pixel(SDL_PixelFormat *format, Uint8 r, Uint8 g, Uint8 b)
{
    const uint32_t key = 1u << 24 | static_cast<uint32_t>(r << 16 | g << 8 | b);
    const uint32_t slot = (key * 2654435761u) >> 20; // Fibonacci hash: 12 bits
    if (nearest.ties[slot] != key) {
        nearest.ties[slot] = key;
        nearest.tie_pixels[slot] = static_cast<Uint8>(SDL_MapRGB(format, r, g, b));
    }
    return nearest.tie_pixels[slot];
}

inline Uint8 nearest_pixel(SDL_PixelFormat *format, Uint8 r, Uint8 g, Uint8 b)
{
    const Nearest &n = nearest;
    const uint32_t cell = n.cells[static_cast<size_t>((r >> CELL_SHIFT) * SIDE + (g >> CELL_SHIFT)) * SIDE +
                                  (b >> CELL_SHIFT)];
    const uint8_t *c = n.candidates.data() + (cell >> COUNT_BITS);
    const int count = static_cast<int>(cell & ((1u << COUNT_BITS) - 1));
    if (count == 1)
        return c[0];
    int best = INT_MAX, best_i = 0;
    bool tie = false;
    for (int k = 0; k < count; ++k) {
        const int i = c[k];
        const int dr = n.r[i] - r, dg = n.g[i] - g, db = n.b[i] - b;
        const int d = dr * dr + dg * dg + db * db;
        tie = d == best || (tie && d > best);
        if (d < best)
            best = d, best_i = i;
    }
    return tie ? tie_pixel(format, r, g, b) : static_cast<Uint8>(best_i);
}

// Holds the search to SDL_MapRGB on every entry's own colour and on spread
// colours; any difference (a library that measures colours otherwise) leaves
// the palette to SDL_MapRGB per pixel.
bool agrees_with_sdl(SDL_PixelFormat *format)
{
    for (int i = 0; i < nearest.count; ++i) {
        const SDL_Color &c = nearest.colours[i];
        if (nearest_pixel(format, c.r, c.g, c.b) != SDL_MapRGB(format, c.r, c.g, c.b))
            return false;
    }
    uint32_t state = 1;
    for (int k = 0; k < 2048; ++k) {
        state = state * 1664525u + 1013904223u;
        const Uint8 r = static_cast<Uint8>(state >> 8), g = static_cast<Uint8>(state >> 16),
                    b = static_cast<Uint8>(state >> 24);
        if (nearest_pixel(format, r, g, b) != SDL_MapRGB(format, r, g, b))
            return false;
    }
    return true;
}

// The palette's search, remade only when its colours change.
void palette_search(SDL_PixelFormat *format)
{
    const SDL_Palette *p = format->palette;
    const bool usable = p->ncolors >= 1 && p->ncolors <= 256;
    if (nearest.made && usable && p->ncolors == nearest.count &&
        std::memcmp(p->colors, nearest.colours, sizeof(SDL_Color) * static_cast<size_t>(p->ncolors)) == 0)
        return;
    nearest.made = false;
    nearest.exact = false;
    if (!usable)
        return;
    make_nearest(p);
    nearest.exact = agrees_with_sdl(format);
}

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
        palette_search(format);
        mapping.built = false;
        mapping.kind = Mapping::palette;
        return mapping;
    }
    if (mapping.built && std::memcmp(&mapping.format, format, sizeof *format) == 0)
        return mapping;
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
    else if (m.kind == Mapping::palette && nearest.exact)
        copy_at_depth(bytes, pixels, pitch, w, h, [format](const uint8_t *cell) {
            return nearest_pixel(format, cell[0], cell[1], cell[2]);
        });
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
