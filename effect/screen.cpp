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
// pixel, the first entry of the smallest distance winning. Once per palette a
// table narrows each 8 x 8 x 8 cell of colours to the entries that can be
// that answer somewhere in it, and the same search over those gives the same
// entry: up to two are searched per pixel without a branch, and a cell with
// more keeps every colour's answer. The table is held to SDL_MapRGB on the
// palette's own colours, on colours halfway between entries (ties) and on
// spread colours. Where SDL may decide ties otherwise (entries whose fourth
// byte differs, which the SDL-2-based library may weigh, or a table that
// disagreed), every tie is SDL_MapRGB's own answer; a table that still
// disagrees is not used.
#include "forms.h"

#include "pixelbuffer.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace frame {

namespace {

constexpr int STRIP = 16; // columns per strip of the copy: 64 bytes of a 32-bit row

ScreenMapping mapping; // for the last format mapped through

// ---- the nearest colour of a palette

constexpr int CELL_SHIFT = 3;           // a cell: 8 x 8 x 8 colours
constexpr int SIDE = 256 >> CELL_SHIFT; // 32 cells a channel
constexpr int CELL_COLOURS = 1 << (3 * CELL_SHIFT);
constexpr uint32_t LOW = (1u << CELL_SHIFT) - 1;

// The table for the palette last seen, made when its colours change.
struct Nearest {
    bool made;
    bool exact;      // it agreed with SDL_MapRGB; else SDL_MapRGB per pixel
    bool first_wins; // a tie went to the first entry; else to SDL_MapRGB
    int count;       // the palette it was made for
    SDL_Color colours[256];
    int r[256], g[256], b[256];
    int rgb[256][4];        // the same, side by side, for the per-pixel search
    // Per cell (red, green, blue cell): two candidates in palette order in
    // the low bytes, the one repeated when there is one; or, in the high 16
    // bits, 1 + the number of its block.
    std::vector<uint32_t> cells;
    std::vector<Uint8> blocks;             // a block: every colour of a cell, red, green, blue
    std::vector<uint32_t> near[3], far[3]; // for the making: kept, so a new palette allocates nothing more
    std::vector<uint8_t> candidates;
};
Nearest nearest;

inline uint32_t cell_of(Uint8 r, Uint8 g, Uint8 b)
{
    return ((uint32_t{r} >> CELL_SHIFT) * SIDE + (g >> CELL_SHIFT)) * SIDE + (b >> CELL_SHIFT);
}

inline uint32_t place_in_cell(Uint8 r, Uint8 g, Uint8 b)
{
    return (r & LOW) << (2 * CELL_SHIFT) | (g & LOW) << CELL_SHIFT | (b & LOW);
}

inline int distance(const Nearest &n, uint32_t i, int r, int g, int b)
{
    const int dr = n.r[i] - r, dg = n.g[i] - g, db = n.b[i] - b;
    return dr * dr + dg * dg + db * db;
}

// Candidate slot k of a cell entry as distance << 8 | entry: the smaller of
// the two is the nearer, or of equally near ones the first in the palette,
// as SDL's search gives it (the slots hold entries in palette order).
inline int key(const int (*rgb)[4], uint32_t e, int k, int r, int g, int b)
{
    const uint32_t i = e >> (8 * k) & 255;
    const int dr = rgb[i][0] - r, dg = rgb[i][1] - g, db = rgb[i][2] - b;
    return (dr * dr + dg * dg + db * db) << 8 | static_cast<int>(i);
}

// SDL's answer for a colour, from the cell's two slots or its block. The
// table's parts come as pointers: stores into the screen's bytes could
// otherwise be any of them.
inline Uint8 table_pixel(const uint32_t *cells, const Uint8 *blocks, const int (*rgb)[4], Uint8 r, Uint8 g, Uint8 b)
{
    const uint32_t e = cells[cell_of(r, g, b)];
    if (e >> 16)
        return blocks[((e >> 16) - 1) * CELL_COLOURS + place_in_cell(r, g, b)];
    const int k0 = key(rgb, e, 0, r, g, b), k1 = key(rgb, e, 1, r, g, b);
    const int d = k1 - k0; // NOTE: without a branch (keys are below 2^26): random colours would miss half the time
    return static_cast<Uint8>(k0 + (d & (d >> 31)));
}

inline Uint8 table_pixel(const Nearest &n, Uint8 r, Uint8 g, Uint8 b)
{
    return table_pixel(n.cells.data(), n.blocks.data(), n.rgb, r, g, b);
}

// Squared distances from entry values to the 8 values of each cell of one
// channel: the nearest of them and the farthest.
void spans(const int *entry, int count, std::vector<uint32_t> &near, std::vector<uint32_t> &far)
{
    for (int c = 0; c < SIDE; ++c)
        for (int i = 0; i < count; ++i) {
            const int lo = c << CELL_SHIFT, hi = lo + int{LOW}, v = entry[i];
            const int in = v < lo ? lo - v : v > hi ? v - hi : 0;
            const int out = std::max(v - lo, hi - v);
            near[c * 256 + i] = static_cast<uint32_t>(in * in);
            far[c * 256 + i] = static_cast<uint32_t>(out * out);
        }
}

// The least, over the cell, of entry j's squared distance less entry i's:
// linear in the colour, so least at one end of each channel.
int least_margin(const Nearest &n, int j, int i, const int lo[3])
{
    const int ej[3] = {n.r[j], n.g[j], n.b[j]}, ei[3] = {n.r[i], n.g[i], n.b[i]};
    int sum = 0;
    for (int ch = 0; ch < 3; ++ch) {
        const int q = ei[ch] > ej[ch] ? lo[ch] : lo[ch] + int{LOW}; // (q-j)^2 - (q-i)^2 = (i-j)(2q-i-j)
        sum += (ei[ch] - ej[ch]) * (2 * q - ei[ch] - ej[ch]);
    }
    return sum;
}

// The entries that can be SDL's answer somewhere in the cell. An entry is
// left out when its nearest point of the cell is farther than the farthest
// point of the entry best everywhere in it, or when another entry is always
// nearer (or as near and first, when the first wins ties).
void cell_candidates(int cr, int cg, int cb)
{
    Nearest &n = nearest;
    const uint32_t *nr = &n.near[0][cr * 256], *ng = &n.near[1][cg * 256], *nb = &n.near[2][cb * 256];
    const uint32_t *fr = &n.far[0][cr * 256], *fg = &n.far[1][cg * 256], *fb = &n.far[2][cb * 256];
    uint32_t bound = UINT32_MAX;
    for (int i = 0; i < n.count; ++i)
        bound = std::min(bound, fr[i] + fg[i] + fb[i]);
    n.candidates.clear();
    for (int i = 0; i < n.count; ++i)
        if (nr[i] + ng[i] + nb[i] <= bound)
            n.candidates.push_back(static_cast<uint8_t>(i));
    const int lo[3] = {cr << CELL_SHIFT, cg << CELL_SHIFT, cb << CELL_SHIFT};
    size_t kept = 0;
    for (size_t a = 0; a < n.candidates.size(); ++a) {
        const int j = n.candidates[a];
        bool beaten = false;
        for (size_t k = 0; k < n.candidates.size() && !beaten; ++k) {
            const int i = n.candidates[k];
            const int margin = i == j ? -1 : least_margin(n, j, i, lo);
            beaten = margin > 0 || (margin == 0 && i < j && n.first_wins);
        }
        if (!beaten)
            n.candidates[kept++] = static_cast<uint8_t>(j);
    }
    n.candidates.resize(kept);
}

// Every colour of the cell into a block of its own: the search over its
// candidates, a tie SDL_MapRGB's unless the first wins.
uint32_t make_block(SDL_PixelFormat *format, int cr, int cg, int cb)
{
    Nearest &n = nearest;
    const size_t at = n.blocks.size();
    n.blocks.resize(at + CELL_COLOURS);
    Uint8 *out = &n.blocks[at];
    for (int dr = 0; dr <= int{LOW}; ++dr)
        for (int dg = 0; dg <= int{LOW}; ++dg)
            for (int db = 0; db <= int{LOW}; ++db) {
                const int r = cr << CELL_SHIFT | dr, g = cg << CELL_SHIFT | dg, b = cb << CELL_SHIFT | db;
                int best = INT_MAX, best_i = 0;
                bool tie = false;
                for (const uint8_t i : n.candidates) {
                    const int d = distance(n, i, r, g, b);
                    tie = d == best || (tie && d > best);
                    if (d < best)
                        best = d, best_i = i;
                }
                if (tie && !n.first_wins)
                    best_i = static_cast<int>(SDL_MapRGB(format, Uint8(r), Uint8(g), Uint8(b)));
                *out++ = static_cast<Uint8>(best_i);
            }
    return static_cast<uint32_t>(at / CELL_COLOURS);
}

void make_table(SDL_PixelFormat *format)
{
    Nearest &n = nearest;
    const int *entry[3] = {n.r, n.g, n.b};
    for (int ch = 0; ch < 3; ++ch) {
        n.near[ch].resize(SIDE * 256), n.far[ch].resize(SIDE * 256);
        spans(entry[ch], n.count, n.near[ch], n.far[ch]);
    }
    n.cells.resize(SIDE * SIDE * SIDE);
    n.blocks.clear();
    for (int cr = 0; cr < SIDE; ++cr)
        for (int cg = 0; cg < SIDE; ++cg)
            for (int cb = 0; cb < SIDE; ++cb) {
                cell_candidates(cr, cg, cb);
                const std::vector<uint8_t> &c = n.candidates;
                uint32_t e;
                if (c.size() > 2 || (c.size() > 1 && !n.first_wins))
                    e = (make_block(format, cr, cg, cb) + 1) << 16;
                else
                    e = uint32_t{c.back()} << 8 | c.front();
                n.cells[(cr * SIDE + cg) * SIDE + cb] = e;
            }
}

bool agrees_at(SDL_PixelFormat *format, int r, int g, int b)
{
    const Uint8 u = static_cast<Uint8>(r), v = static_cast<Uint8>(g), w = static_cast<Uint8>(b);
    return table_pixel(nearest, u, v, w) == SDL_MapRGB(format, u, v, w);
}

// The table against SDL_MapRGB: every entry's own colour (a repeated one is
// a tie), the colours halfway between entries near in the palette or far,
// and spread colours.
bool agrees_with_sdl(SDL_PixelFormat *format)
{
    const Nearest &n = nearest;
    for (int i = 0; i < n.count; ++i) {
        const SDL_Color &a = n.colours[i];
        if (!agrees_at(format, a.r, a.g, a.b))
            return false;
        for (int step : {1, 3, 16, 101}) {
            const SDL_Color &b = n.colours[(i + step) % n.count];
            if (!agrees_at(format, (a.r + b.r) / 2, (a.g + b.g) / 2, (a.b + b.b) / 2))
                return false;
        }
    }
    uint32_t state = 1;
    for (int k = 0; k < 2048; ++k) {
        state = state * 1664525u + 1013904223u;
        if (!agrees_at(format, state >> 8 & 255, state >> 16 & 255, state >> 24))
            return false;
    }
    return true;
}

// The palette's table, remade only when its colours change.
void palette_search(SDL_PixelFormat *format)
{
    const SDL_Palette *p = format->palette;
    Nearest &n = nearest;
    const bool usable = p->ncolors >= 1 && p->ncolors <= 256;
    if (n.made && usable && p->ncolors == n.count &&
        std::memcmp(p->colors, n.colours, sizeof(SDL_Color) * static_cast<size_t>(p->ncolors)) == 0)
        return;
    n.made = usable;
    n.exact = false;
    if (!usable)
        return;
    n.count = p->ncolors;
    std::memcpy(n.colours, p->colors, sizeof(SDL_Color) * static_cast<size_t>(n.count));
    for (int i = 0; i < n.count; ++i) {
        n.r[i] = n.rgb[i][0] = n.colours[i].r;
        n.g[i] = n.rgb[i][1] = n.colours[i].g;
        n.b[i] = n.rgb[i][2] = n.colours[i].b;
    }
    n.first_wins = true;
    for (int i = 1; i < n.count; ++i)
        n.first_wins &= n.colours[i].unused == n.colours[0].unused;
    make_table(format);
    n.exact = agrees_with_sdl(format);
    if (!n.exact && n.first_wins) {
        n.first_wins = false;
        make_table(format);
        n.exact = agrees_with_sdl(format);
    }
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
        copy_at_depth(bytes, pixels, pitch, w, h,
                      [cells = nearest.cells.data(), blocks = nearest.blocks.data(), rgb = nearest.rgb](const uint8_t *cell) {
                          return table_pixel(cells, blocks, rgb, cell[0], cell[1], cell[2]);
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
