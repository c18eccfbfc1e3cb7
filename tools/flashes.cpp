// flashes.cpp: the flash count of flashes.h: each pixel's changes, then the
// regions', over a summed table of the pixels that changed.
#include "flashes.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>

namespace flashes {

namespace {

constexpr std::size_t PIXELS = static_cast<std::size_t>(W) * H;
constexpr int TABLE_W = W + 1;
constexpr int REGIONS_X = W - REGION_W + 1, REGIONS_Y = H - REGION_H + 1;
constexpr std::size_t REGIONS = static_cast<std::size_t>(REGIONS_X) * REGIONS_Y;
constexpr int REGION_AREA = REGION_W * REGION_H;
constexpr uint64_t SECOND_BITS = (uint64_t{1} << SECOND) - 1;

// Linear light in units of 2^-20: 1 is ONE.
constexpr int32_t ONE = 1 << 20;
constexpr int32_t LEAST_LUMINANCE = ONE / 10 + 1, DARKER_BELOW = ONE * 4 / 5 + 1; // 0.1 and 0.8, rounded up
constexpr int32_t LEAST_RED = ONE / 16; // 20 of (R - G - B) x 320

// An sRGB byte's linear light, and its share of the relative luminance as
// red, green and blue: [0] to [3].
const std::array<std::array<int32_t, 256>, 4> &linear()
{
    static const std::array<std::array<int32_t, 256>, 4> tables = [] {
        std::array<std::array<int32_t, 256>, 4> t{};
        for (int v = 0; v < 256; ++v) {
            const double c = v / 255.0, light = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
            t[0][v] = static_cast<int32_t>(std::lround(light * ONE));
            t[1][v] = static_cast<int32_t>(std::lround(0.2126 * light * ONE));
            t[2][v] = static_cast<int32_t>(std::lround(0.7152 * light * ONE));
            t[3][v] = static_cast<int32_t>(std::lround(0.0722 * light * ONE));
        }
        return t;
    }();
    return tables;
}

// Moves a pixel on to value v (red: saturated red) and returns +1 when that
// makes a change up, -1 a change down, else 0. ok(lower, its red, upper, its
// red) says whether a step between those two ends qualifies.
template <typename Ok> int step(Pixel &p, int32_t v, bool red, int32_t least, Ok ok)
{
    if (p.dir >= 0 && v > p.high)
        p.high = v, p.high_red = red;
    if (p.dir <= 0 && v < p.low)
        p.low = v, p.low_red = red;
    if (p.dir <= 0 && v - p.low >= least && ok(p.low, p.low_red != 0, v, red)) {
        p.dir = 1, p.high = v, p.high_red = red;
        return 1;
    }
    if (p.dir >= 0 && p.high - v >= least && ok(v, red, p.high, p.high_red != 0)) {
        p.dir = -1, p.low = v, p.low_red = red;
        return -1;
    }
    return 0;
}

void reset(Regions &r)
{
    r.dir.assign(REGIONS, 0);
    r.changes.assign(REGIONS, 0);
}

// The pixels counted in a summed table over the region whose top-left is at.
inline int32_t in_region(const int32_t *at)
{
    const int32_t *bottom = at + REGION_H * TABLE_W;
    return bottom[REGION_W] - bottom[0] - at[REGION_W] + at[0];
}

// The summed tables of one kind's changes this frame.
void sum_changes(const std::vector<int8_t> &changed, std::vector<int32_t> &rose, std::vector<int32_t> &fell)
{
    const int8_t *c = changed.data();
    for (int y = 0; y < H; ++y) {
        int32_t up = 0, down = 0; // this row's so far
        const std::size_t above = static_cast<std::size_t>(y) * TABLE_W + 1, here = above + TABLE_W;
        for (int x = 0; x < W; ++x, ++c) {
            up += *c > 0, down += *c < 0;
            rose[here + x] = rose[above + x] + up;
            fell[here + x] = fell[above + x] + down;
        }
    }
}

// Moves every region on by this frame's changes of one kind, of which up
// and down on the whole screen.
void regions_step(Measure &m, int kind, int32_t up, int32_t down, Regions &r, Worst &worst)
{
    for (uint64_t &c : r.changes)
        c = (c << 1) & SECOND_BITS;
    if (4 * std::max(up, down) <= REGION_AREA) // too few for any region
        return;
    sum_changes(m.changed[kind], m.rose, m.fell);
    // NOTE: raw pointers, which the byte stores below can't be taken to change.
    const int32_t *rose = m.rose.data(), *fell = m.fell.data();
    int8_t *dirs = r.dir.data();
    for (int y = 0; y < REGIONS_Y; ++y)
        for (int x = 0; x < REGIONS_X; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * TABLE_W + x, i = static_cast<std::size_t>(y) * REGIONS_X + x;
            const bool up_here = 4 * in_region(rose + at) > REGION_AREA, down_here = 4 * in_region(fell + at) > REGION_AREA;
            const int dir = dirs[i];
            // Parts both ways: the one that opposes the last change, or for the first, up.
            const int next = up_here && down_here ? (dir != 0 ? -dir : 1) : up_here ? 1 : down_here ? -1 : 0;
            if (next == 0 || next == dir)
                continue;
            dirs[i] = static_cast<int8_t>(next);
            uint64_t &c = r.changes[i];
            c |= 1;
            const int count = static_cast<int>(std::bitset<64>(c).count());
            if (count > worst.changes)
                worst = {count, m.frames, x, y};
        }
}

} // namespace

void start(Measure &m)
{
    m.general_pixels.assign(PIXELS, Pixel{});
    m.red_pixels.assign(PIXELS, Pixel{});
    reset(m.general_regions);
    reset(m.red_regions);
    for (std::vector<int8_t> &c : m.changed)
        c.assign(PIXELS, 0);
    m.rose.assign(static_cast<std::size_t>(TABLE_W) * (H + 1), 0);
    m.fell.assign(static_cast<std::size_t>(TABLE_W) * (H + 1), 0);
    m.frames = 0;
    m.general = m.red = Worst{};
}

void add_frame(Measure &m, const uint8_t *rgb)
{
    const auto &lin = linear();
    const auto general_ok = [](int32_t lower, bool, int32_t, bool) { return lower < DARKER_BELOW; };
    const auto red_ok = [](int32_t, bool lower_red, int32_t, bool upper_red) { return lower_red || upper_red; };
    const bool first = m.frames == 0; // where each pixel starts: no change yet
    int32_t up[2] = {0, 0}, down[2] = {0, 0};
    // NOTE: raw pointers, which the byte stores below can't be taken to change.
    Pixel *general = m.general_pixels.data(), *reds = m.red_pixels.data();
    int8_t *general_changed = m.changed[0].data(), *red_changed = m.changed[1].data();
    for (std::size_t i = 0; i < PIXELS; ++i, rgb += 3) {
        const int32_t r = lin[0][rgb[0]], g = lin[0][rgb[1]], b = lin[0][rgb[2]];
        const int32_t luminance = lin[1][rgb[0]] + lin[2][rgb[1]] + lin[3][rgb[2]];
        const int32_t red = std::max(0, r - g - b);       // (R - G - B) x 320, over 320
        const bool saturated = r > 0 && r >= 4 * (g + b); // R / (R + G + B) >= 0.8
        if (first) {
            general[i] = {luminance, luminance, 0, 0, 0};
            reds[i] = {red, red, 0, saturated, saturated};
        }
        const int g_change = step(general[i], luminance, false, LEAST_LUMINANCE, general_ok);
        const int r_change = step(reds[i], red, saturated, LEAST_RED, red_ok);
        general_changed[i] = static_cast<int8_t>(g_change), red_changed[i] = static_cast<int8_t>(r_change);
        up[0] += g_change > 0, down[0] += g_change < 0, up[1] += r_change > 0, down[1] += r_change < 0;
    }
    regions_step(m, 0, up[0], down[0], m.general_regions, m.general);
    regions_step(m, 1, up[1], down[1], m.red_regions, m.red);
    ++m.frames;
}

} // namespace flashes
