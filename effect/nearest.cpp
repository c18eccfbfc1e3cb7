// nearest.cpp: a palette's nearest colours, as SDL_MapRGB gives them, from a
// table made once per palette.
//
// With a palette SDL_MapRGB searches all of it for the nearest colour, per
// pixel, the first entry of the smallest distance winning. Once per palette a
// table narrows each cube of 8 x 8 x 8 colours to the entries that can be that
// answer somewhere in it, and the same search over those gives the same
// entry. Four are searched per pixel, always, without a branch; a cube with
// more is split into eight of half its side, and so on down to single colours
// where need be. Where many would be split (a palette of greys has eight in
// every such cube, four in every half), the table starts from cubes of
// 4 x 4 x 4 instead. Their 1 MB of nodes is beyond a core's cache, so they
// are laid out again as cubes of 8 x 8 x 8, each split, each set of eight
// children kept once: where the entries lie along a line or crowd together,
// what a cube holds follows from where it lies along them, and a few hundred
// sets serve all cubes (greys: 94, in 134 KB all told). The table is held to
// SDL_MapRGB on the palette's own colours, on colours halfway between entries
// (ties) and on spread colours; one that disagrees is not used.
#include "palette.h"
#include "pixels.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace frame {

namespace {

constexpr int REGION = 8;            // the side of the cubes whose candidates come from the whole palette
constexpr int SLOTS = 4;             // candidates a pixel's search takes
constexpr uint32_t SPLIT = 1u << 24; // node values 1 to SPLIT - 1: split

// The table for the palette last seen, made when its colours change.
struct Nearest {
    bool made;
    bool exact; // it agreed with SDL_MapRGB; else SDL_MapRGB per pixel
    int count;  // the palette it was made for
    SDL_Color colours[256];
    // Per entry: its colour reversed for nearest_key, blue | green << 21 | red << 42,
    // and (red^2 + green^2 + blue^2 + 390150) << 8 | entry.
    uint64_t reverse[256];
    int32_t keys[256];
    int shift; // the top cubes' side is 1 << shift: 3 or 2
    // For the making: per channel, region (lo / REGION) and entry, the squared
    // distance from the entry's value to the region's nearest value, to its
    // farthest, and twice to its middle. Kept, as nodes are.
    std::vector<int> near[3], far[3], middle[3];
    // First a node for each top cube (by its red, green and blue, red's the
    // highest), then the children of split nodes, eight at a time, by the
    // upper or lower half of red, green and blue. A node holds four
    // candidates, a byte each from the lowest, in palette order, the last
    // repeated when there are fewer; or, from 1 to SPLIT - 1, where its
    // children start over 8. NOTE: four slots in order are never below SPLIT
    // but when all hold entry 0 (0). Kept from palette to palette, so that a
    // new one allocates nothing more.
    std::vector<uint32_t> nodes;
    // For the making: nodes with shift 2 laid out again (see share_nodes),
    // and a hash of their sets of eight children to where they start. Kept.
    std::vector<uint32_t> shared, sets;
};
Nearest nearest;

template <int Shift> inline uint32_t cube_of(Uint8 r, Uint8 g, Uint8 b)
{
    constexpr int SIDE = 256 >> Shift;
    return ((uint32_t{r} >> Shift) * SIDE + (g >> Shift)) * SIDE + (b >> Shift);
}

// A colour spread out for nearest_key: red | green << 21 | blue << 42.
inline uint64_t spread(Uint8 r, Uint8 g, Uint8 b)
{
    return r | uint64_t{g} << 21 | uint64_t{b} << 42;
}

// Candidate slot k of a node as a key: the squared distance to the colour,
// less the colour's own square (the same for every entry) plus 390150 so
// that it stays positive, shifted over the entry. The smaller of two keys is
// the nearer entry, or of equally near ones the first in the palette, as
// SDL's search gives it.
// NOTE: the distance is E^2 - 2 c.E + c^2, and one multiply gives c.E: of the
// spread colour by the reversed entry, bits 42-59 are rR + gG + bB, and the
// other terms stay below bit 42 or reach only bit 63.
inline int nearest_key(const Nearest &n, uint32_t e, int k, uint64_t colour)
{
    const uint32_t i = e >> (8 * k) & 255;
    return n.keys[i] - static_cast<int>((colour * n.reverse[i]) >> 33 & 0x7FFFE00); // 2 c.E << 8
}

// The smaller, without a branch (a conditional move): random colours would
// mispredict one in two.
inline int smaller_key(int a, int b)
{
    return b < a ? b : a;
}

// SDL's answer for a colour: down the nodes to the one that holds it, then
// the search of its four slots. NOTE: whether a node is split goes mostly one
// way for a palette; whether it holds one, two or four candidates would not.
template <int Shift> inline Uint8 nearest_pixel(const Nearest &n, const uint32_t *nodes, Uint8 r, Uint8 g, Uint8 b)
{
    uint32_t e = nodes[cube_of<Shift>(r, g, b)];
    for (int bit = Shift - 1; e - 1 < SPLIT - 1; --bit)
        e = nodes[8 * e + ((r >> bit & 1) << 2 | (g >> bit & 1) << 1 | (b >> bit & 1))];
    const uint64_t c = spread(r, g, b);
    const int k01 = smaller_key(nearest_key(n, e, 0, c), nearest_key(n, e, 1, c));
    const int k23 = smaller_key(nearest_key(n, e, 2, c), nearest_key(n, e, 3, c));
    return static_cast<Uint8>(smaller_key(k01, k23));
}

// The least, over the cube of side colours from lo, of entry j's squared
// distance less entry i's: linear in the colour, so least at one end of each
// channel. NOTE: (q-j)^2 - (q-i)^2 = (i-j)(2q-i-j).
inline int least_margin(const SDL_Color &ej, const SDL_Color &ei, const int lo[3], int side)
{
    const auto channel = [side](int j, int i, int lo) { return (i - j) * (2 * (i > j ? lo : lo + side - 1) - i - j); };
    return channel(ej.r, ei.r, lo[0]) + channel(ej.g, ei.g, lo[1]) + channel(ej.b, ei.b, lo[2]);
}

// Whether entry i is nearer than entry j everywhere in the cube, or as near
// and first in the palette: j is never the answer there.
inline bool beats(const Nearest &n, int i, int j, const int lo[3], int side)
{
    const int margin = least_margin(n.colours[j], n.colours[i], lo, side);
    return margin > 0 || (margin == 0 && i < j);
}

// Of an entry's value v on a channel, from the cube's side values from lo:
// the squared distance to the nearest, to the farthest, and twice to the
// middle.
struct Reach {
    int near, far, middle;
};
inline Reach reach(int v, int lo, int side)
{
    const int d = v - lo, in = std::max(std::max(-d, d - side + 1), 0), out = std::max(d, side - 1 - d);
    const int m = 2 * d - side + 1;
    return {in * in, out * out, m * m};
}

// The entries of from (count of them, in palette order) that can be SDL's
// answer somewhere in the cube of side colours from lo, into out, in palette
// order; returns how many. Left out go, in turn: those whose nearest point
// of the cube is farther than the farthest of another entry; those that the
// entry nearest the cube's middle beats (a palette along a line leaves many
// that the first test keeps); those that any other left beats. A single
// colour keeps its answer alone. A region's distances come from the tables.
int candidates(const Nearest &n, const uint8_t *from, int count, const int lo[3], int side, uint8_t *out)
{
    int near[256], bound = INT_MAX, best = from[0], least = INT_MAX;
    const auto take = [&](int k, int in, int far, int middle) {
        near[k] = in;
        bound = std::min(bound, far);
        if (middle < least)
            least = middle, best = from[k];
    };
    if (side == REGION) {
        const size_t r = static_cast<size_t>(lo[0] / REGION * 256), g = static_cast<size_t>(lo[1] / REGION * 256),
                     b = static_cast<size_t>(lo[2] / REGION * 256);
        const int *nr = &n.near[0][r], *ng = &n.near[1][g], *nb = &n.near[2][b];
        const int *fr = &n.far[0][r], *fg = &n.far[1][g], *fb = &n.far[2][b];
        const int *mr = &n.middle[0][r], *mg = &n.middle[1][g], *mb = &n.middle[2][b];
        for (int k = 0; k < count; ++k) {
            const int i = from[k];
            take(k, nr[i] + ng[i] + nb[i], fr[i] + fg[i] + fb[i], mr[i] + mg[i] + mb[i]);
        }
    } else {
        for (int k = 0; k < count; ++k) {
            const SDL_Color &c = n.colours[from[k]];
            const Reach er = reach(c.r, lo[0], side), eg = reach(c.g, lo[1], side), eb = reach(c.b, lo[2], side);
            take(k, er.near + eg.near + eb.near, er.far + eg.far + eb.far, er.middle + eg.middle + eb.middle);
        }
    }
    int kept = 0;
    for (int k = 0; k < count; ++k)
        if (near[k] <= bound && (from[k] == best || !beats(n, best, from[k], lo, side)))
            out[kept++] = from[k];
    int left = 0;
    for (int a = 0; a < kept; ++a) {
        bool beaten = false;
        for (int k = 0; k < kept && !beaten; ++k)
            beaten = k != a && beats(n, out[k], out[a], lo, side);
        if (!beaten)
            out[left++] = out[a];
    }
    return left;
}

// The node of the cube of side colours from lo, whose answers are among the
// count entries of from: four slots, or split.
uint32_t node(const int lo[3], int side, const uint8_t *from, int count)
{
    Nearest &n = nearest;
    uint8_t c[256];
    const int k = candidates(n, from, count, lo, side, c);
    if (k <= SLOTS) {
        uint32_t e = 0;
        for (int s = 0; s < SLOTS; ++s)
            e |= uint32_t{c[std::min(s, k - 1)]} << (8 * s);
        return e;
    }
    const size_t at = n.nodes.size(); // a multiple of 8, past the top cubes
    n.nodes.resize(at + 8);
    const int half = side / 2;
    for (int child = 0; child < 8; ++child) {
        const int sub[3] = {lo[0] + (child >> 2) * half, lo[1] + (child >> 1 & 1) * half, lo[2] + (child & 1) * half};
        const uint32_t e = node(sub, half, c, k);
        n.nodes[at + static_cast<size_t>(child)] = e; // NOTE: after the call, which may move the nodes
    }
    return static_cast<uint32_t>(at / 8);
}

// The regions' distances of every entry, for candidates().
void measure_regions()
{
    Nearest &n = nearest;
    for (int ch = 0; ch < 3; ++ch) {
        for (std::vector<int> *v : {&n.near[ch], &n.far[ch], &n.middle[ch]})
            v->resize(256 / REGION * 256);
        for (int lo = 0; lo < 256; lo += REGION)
            for (int i = 0; i < n.count; ++i) {
                const SDL_Color &c = n.colours[i];
                const Reach e = reach(ch == 0 ? c.r : ch == 1 ? c.g : c.b, lo, REGION);
                const size_t at = static_cast<size_t>(lo / REGION * 256 + i);
                n.near[ch][at] = e.near, n.far[ch][at] = e.far, n.middle[ch][at] = e.middle;
            }
    }
}

// The nodes with top cubes of side 1 << shift, each from the candidates of
// its region; false, and given up, when more than limit nodes are needed.
bool make_nodes(int shift, size_t limit)
{
    Nearest &n = nearest;
    const int side = 1 << shift, cubes = 256 >> shift;
    uint8_t all[256], near[256];
    for (int i = 0; i < n.count; ++i)
        all[i] = static_cast<uint8_t>(i);
    n.shift = shift;
    n.nodes.assign(static_cast<size_t>(cubes) * cubes * cubes, 0);
    for (int rr = 0; rr < 256; rr += REGION)
        for (int rg = 0; rg < 256; rg += REGION)
            for (int rb = 0; rb < 256; rb += REGION) {
                const int region[3] = {rr, rg, rb};
                const int k = candidates(n, all, n.count, region, REGION, near);
                for (int r = rr; r < rr + REGION; r += side)
                    for (int g = rg; g < rg + REGION; g += side)
                        for (int b = rb; b < rb + REGION; b += side) {
                            const int lo[3] = {r, g, b};
                            const uint32_t e = node(lo, side, near, k);
                            n.nodes[static_cast<size_t>((r >> shift) * cubes + (g >> shift)) * cubes + (b >> shift)] = e;
                        }
                if (n.nodes.size() > limit)
                    return false;
            }
    return true;
}

// The start over 8 of set (hash h) in the shared nodes, added if new.
uint32_t find_set(const uint32_t set[8], uint32_t h)
{
    Nearest &n = nearest;
    const size_t mask = n.sets.size() - 1;
    size_t at = (h ^ h >> 15) & mask; // the multiplies leave the low bits poor
    for (; n.sets[at]; at = (at + 1) & mask)
        if (std::memcmp(&n.shared[8 * size_t{n.sets[at]}], set, 8 * sizeof set[0]) == 0)
            return n.sets[at];
    n.sets[at] = static_cast<uint32_t>(n.shared.size() / 8);
    n.shared.insert(n.shared.end(), set, set + 8);
    return n.sets[at];
}

uint32_t share(uint32_t e);

// The set of the eight nodes at(child) of the nodes made with shift 2, as
// shared nodes: where it starts over 8 there.
template <class At> uint32_t share_set(At at)
{
    uint32_t set[8], h = 0;
    for (int child = 0; child < 8; ++child) {
        set[child] = share(nearest.nodes[at(child)]);
        h = (h ^ set[child]) * 2654435761u;
    }
    return find_set(set, h);
}

// Where node e of the nodes made with shift 2 has its equal in the shared
// nodes: itself for slots, else its children's set there.
uint32_t share(uint32_t e)
{
    if (e - 1 >= SPLIT - 1)
        return e;
    return share_set([e](int child) { return 8 * size_t{e} + static_cast<size_t>(child); });
}

// The nodes made with shift 2 as shift 3's: every top cube split, into its
// eight cubes of 4, and each set of eight children kept once. Taken when
// that needs at most half the nodes.
void share_nodes()
{
    Nearest &n = nearest;
    constexpr size_t TOP = 32 * 32 * 32;
    size_t size = 1;
    while (size < 2 * (TOP + n.nodes.size() / 8))
        size *= 2;
    n.sets.assign(size, 0); // 0: free (no set starts among the top cubes)
    n.shared.assign(TOP, 0);
    for (int r = 0; r < 32; ++r)
        for (int g = 0; g < 32; ++g)
            for (int b = 0; b < 32; ++b)
                n.shared[static_cast<size_t>((r * 32 + g) * 32 + b)] = share_set([r, g, b](int child) {
                    return static_cast<size_t>(((2 * r + (child >> 2)) * 64 + 2 * g + (child >> 1 & 1)) * 64 + 2 * b +
                                               (child & 1));
                });
    if (2 * n.shared.size() <= n.nodes.size()) {
        n.nodes.swap(n.shared);
        n.shift = 3;
    }
}

bool agrees_at(SDL_PixelFormat *format, int r, int g, int b)
{
    const Uint8 u = static_cast<Uint8>(r), v = static_cast<Uint8>(g), w = static_cast<Uint8>(b);
    const Nearest &n = nearest;
    const Uint8 got =
        n.shift == 3 ? nearest_pixel<3>(n, n.nodes.data(), u, v, w) : nearest_pixel<2>(n, n.nodes.data(), u, v, w);
    return got == SDL_MapRGB(format, u, v, w);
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

template <int Shift> void copy_as(Uint8 *pixels, int pitch, int bytes, int w, int h)
{
    copy_at_depth(bytes, pixels, pitch, w, h, [&n = nearest, nodes = nearest.nodes.data()](const uint8_t *cell) {
        return nearest_pixel<Shift>(n, nodes, cell[0], cell[1], cell[2]);
    });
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
        n.reverse[i] = spread(c.b, c.g, c.r);
        n.keys[i] = (c.r * c.r + c.g * c.g + c.b * c.b + 390150) << 8 | i;
    }
    // NOTE: a pixel in a split cube looks up one node more; when more than
    // an eighth of the cubes would be split, smaller cubes do without, their
    // nodes shared where they repeat.
    constexpr size_t CUBES = (256 / REGION) * (256 / REGION) * (256 / REGION);
    measure_regions();
    if (!make_nodes(3, 2 * CUBES)) {
        make_nodes(2, SIZE_MAX);
        share_nodes();
    }
    n.exact = agrees_with_sdl(format);
    return n.exact;
}

void copy_nearest(Uint8 *pixels, int pitch, int bytes, int w, int h)
{
    if (nearest.shift == 3)
        copy_as<3>(pixels, pitch, bytes, w, h);
    else
        copy_as<2>(pixels, pitch, bytes, w, h);
}

} // namespace frame
