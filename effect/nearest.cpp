// nearest.cpp: a palette's nearest colours, as SDL_MapRGB gives them, from a
// table made once per palette.
//
// With a palette SDL_MapRGB searches all of it for the nearest colour, per
// pixel, the first entry of the smallest distance winning. Once per palette a
// table narrows each 8 x 8 x 8 cell of colours to the entries that can be
// that answer somewhere in it, and the same search over those gives the same
// entry: up to two are searched per pixel without a branch, or up to four
// kept aside, and a cell with more keeps every colour's answer. The table is held to SDL_MapRGB on the
// palette's own colours, on colours halfway between entries (ties) and on
// spread colours. Where SDL may decide ties otherwise (entries whose fourth
// byte differs, which the SDL-2-based library may weigh, or a table that
// disagreed), every tie is SDL_MapRGB's own answer; a table that still
// disagrees is not used.
#include "forms.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace frame {

namespace {

constexpr int SIDE = 256 >> CELL_SHIFT; // cells a channel
constexpr uint32_t LOW = (1u << CELL_SHIFT) - 1;
constexpr size_t PAIR = 2, QUAD = 4; // candidates a cell entry holds, and one kept aside

// The table for the palette last seen, made when its colours change.
struct Nearest {
    bool made;
    bool exact;      // it agreed with SDL_MapRGB; else SDL_MapRGB per pixel
    bool first_wins; // a tie went to the first entry; else to SDL_MapRGB
    int count;       // the palette it was made for
    SDL_Color colours[256];
    int r[256], g[256], b[256];
    uint64_t reverse[256]; // as NearestTable says
    int32_t keys[256];
    std::vector<uint32_t> cells, quads; // as NearestTable says
    std::vector<Uint8> blocks;
    std::vector<uint32_t> near[3], far[3]; // for the making: kept, so a new palette allocates nothing more
    std::vector<uint8_t> candidates;
};
Nearest nearest;

inline int distance(const Nearest &n, uint32_t i, int r, int g, int b)
{
    const int dr = n.r[i] - r, dg = n.g[i] - g, db = n.b[i] - b;
    return dr * dr + dg * dg + db * db;
}

NearestTable view(const Nearest &n)
{
    return {n.cells.data(), n.quads.data(), n.blocks.data(), n.reverse, n.keys};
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
    n.quads.clear();
    n.blocks.clear();
    const auto slots = [](const std::vector<uint8_t> &c, size_t count) { // c's first count, the last repeated
        uint32_t e = 0;
        for (size_t k = 0; k < count; ++k)
            e |= uint32_t{c[std::min(k, c.size() - 1)]} << (8 * k);
        return e;
    };
    for (int cr = 0; cr < SIDE; ++cr)
        for (int cg = 0; cg < SIDE; ++cg)
            for (int cb = 0; cb < SIDE; ++cb) {
                cell_candidates(cr, cg, cb);
                const std::vector<uint8_t> &c = n.candidates;
                uint32_t e;
                if (c.size() > QUAD || (c.size() > 1 && !n.first_wins)) {
                    e = (make_block(format, cr, cg, cb) | 0x8000) << 16;
                } else if (c.size() > PAIR) {
                    n.quads.push_back(slots(c, QUAD));
                    e = static_cast<uint32_t>(n.quads.size()) << 16;
                } else {
                    e = slots(c, PAIR);
                }
                n.cells[(cr * SIDE + cg) * SIDE + cb] = e;
            }
}

bool agrees_at(SDL_PixelFormat *format, int r, int g, int b)
{
    const Uint8 u = static_cast<Uint8>(r), v = static_cast<Uint8>(g), w = static_cast<Uint8>(b);
    return nearest_pixel(view(nearest), u, v, w) == SDL_MapRGB(format, u, v, w);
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

} // namespace

bool nearest_table(SDL_PixelFormat *format)
{
    const SDL_Palette *p = format->palette;
    Nearest &n = nearest;
    const bool usable = p->ncolors >= 1 && p->ncolors <= 256;
    if (n.made && usable && p->ncolors == n.count &&
        std::memcmp(p->colors, n.colours, sizeof(SDL_Color) * static_cast<size_t>(p->ncolors)) == 0)
        return n.exact;
    n.made = usable;
    n.exact = false;
    if (!usable)
        return false;
    n.count = p->ncolors;
    std::memcpy(n.colours, p->colors, sizeof(SDL_Color) * static_cast<size_t>(n.count));
    for (int i = 0; i < n.count; ++i) {
        const SDL_Color &c = n.colours[i];
        n.r[i] = c.r, n.g[i] = c.g, n.b[i] = c.b;
        n.reverse[i] = spread(c.b, c.g, c.r);
        n.keys[i] = (n.r[i] * n.r[i] + n.g[i] * n.g[i] + n.b[i] * n.b[i] + 390150) << 8 | i;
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
    return n.exact;
}

NearestTable nearest_view()
{
    return view(nearest);
}

void copy_nearest(Uint8 *pixels, int pitch, int bytes, int w, int h)
{
    copy_at_depth(bytes, pixels, pitch, w, h,
                  [t = view(nearest)](const uint8_t *cell) { return nearest_pixel(t, cell[0], cell[1], cell[2]); });
}

} // namespace frame
