// flashes.cpp: the flash count of flashes.h: each pixel's changes, then the
// regions', over a summed table of the pixels that changed.
#include "flashes.h"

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

constexpr float LEAST_LUMINANCE = 0.1f, DARKER_BELOW = 0.8f; // general
constexpr float LEAST_RED = 20, RED_SCALE = 320, SATURATED = 0.8f;

// sRGB byte to linear light, 0 to 1.
const std::array<float, 256> &linear()
{
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int v = 0; v < 256; ++v) {
            const double c = v / 255.0;
            t[v] = static_cast<float>(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
        }
        return t;
    }();
    return table;
}

void reset(Pixels &p)
{
    p.dir.assign(PIXELS, 0);
    p.low.assign(PIXELS, 0);
    p.high.assign(PIXELS, 0);
    p.low_red.assign(PIXELS, 0);
    p.high_red.assign(PIXELS, 0);
}

// Moves pixel i on to value v (red: saturated red) and returns +1 when that
// makes a change up, -1 a change down, else 0. ok(lower, its red, upper, its
// red) says whether a step between those two ends qualifies.
template <typename Ok> int step(Pixels &p, std::size_t i, float v, bool red, float least, Ok ok)
{
    int8_t &dir = p.dir[i];
    if (dir >= 0 && v > p.high[i])
        p.high[i] = v, p.high_red[i] = red;
    if (dir <= 0 && v < p.low[i])
        p.low[i] = v, p.low_red[i] = red;
    if (dir <= 0 && v - p.low[i] >= least && ok(p.low[i], p.low_red[i] != 0, v, red)) {
        dir = 1, p.high[i] = v, p.high_red[i] = red;
        return 1;
    }
    if (dir >= 0 && p.high[i] - v >= least && ok(v, red, p.high[i], p.high_red[i] != 0)) {
        dir = -1, p.low[i] = v, p.low_red[i] = red;
        return -1;
    }
    return 0;
}

void reset(Regions &r)
{
    r.dir.assign(REGIONS, 0);
    r.changes.assign(REGIONS, 0);
}

// The pixels counted in table over the region with its top-left at (x, y).
int32_t in_region(const std::vector<int32_t> &table, int x, int y)
{
    const int32_t *top = &table[static_cast<std::size_t>(y) * TABLE_W + x];
    const int32_t *bottom = top + REGION_H * TABLE_W;
    return bottom[REGION_W] - bottom[0] - top[REGION_W] + top[0];
}

// Moves every region on by this frame's changes of one kind.
void regions_step(Regions &r, const std::vector<int32_t> &rose, const std::vector<int32_t> &fell, long frame,
                  Worst &worst)
{
    // Fewer changes on the whole screen than more than a quarter of a region: no region changes.
    const int32_t most = std::max(rose.back(), fell.back());
    if (4 * most <= REGION_AREA) {
        for (uint64_t &c : r.changes)
            c = (c << 1) & SECOND_BITS;
        return;
    }
    std::size_t i = 0;
    for (int y = 0; y < REGIONS_Y; ++y)
        for (int x = 0; x < REGIONS_X; ++x, ++i) {
            const int32_t up = in_region(rose, x, y), down = in_region(fell, x, y);
            int next = 0;
            if (4 * up > REGION_AREA && 4 * down > REGION_AREA) // parts both ways: the one that opposes
                next = r.dir[i] != 0 ? -r.dir[i] : up >= down ? 1 : -1;
            else if (4 * up > REGION_AREA)
                next = 1;
            else if (4 * down > REGION_AREA)
                next = -1;
            uint64_t &c = r.changes[i];
            c = (c << 1) & SECOND_BITS;
            if (next == 0 || next == r.dir[i])
                continue;
            r.dir[i] = static_cast<int8_t>(next);
            c |= 1;
            const int count = static_cast<int>(std::bitset<64>(c).count());
            if (count > worst.changes)
                worst = {count, frame, x, y};
        }
}

} // namespace

void start(Measure &m)
{
    reset(m.general_pixels);
    reset(m.red_pixels);
    reset(m.general_regions);
    reset(m.red_regions);
    for (int k = 0; k < 2; ++k) {
        m.rose[k].assign(static_cast<std::size_t>(TABLE_W) * (H + 1), 0);
        m.fell[k].assign(static_cast<std::size_t>(TABLE_W) * (H + 1), 0);
    }
    m.frames = 0;
    m.general = m.red = Worst{};
}

void add_frame(Measure &m, const uint8_t *rgb)
{
    const std::array<float, 256> &lin = linear();
    const auto general_ok = [](float lower, bool, float, bool) { return lower < DARKER_BELOW; };
    const auto red_ok = [](float, bool lower_red, float, bool upper_red) { return lower_red || upper_red; };
    const bool first = m.frames == 0; // where each pixel starts: no change yet
    std::size_t i = 0;
    for (int y = 0; y < H; ++y) {
        int32_t row[4] = {0, 0, 0, 0}; // this row's sums so far: general rose, fell; red rose, fell
        const std::size_t above = static_cast<std::size_t>(y) * TABLE_W + 1, here = above + TABLE_W;
        for (int x = 0; x < W; ++x, ++i, rgb += 3) {
            const float r = lin[rgb[0]], g = lin[rgb[1]], b = lin[rgb[2]];
            const float luminance = 0.2126f * r + 0.7152f * g + 0.0722f * b;
            const float red = std::fmax(0.0f, r - g - b) * RED_SCALE;
            const bool saturated = r > 0 && r >= SATURATED * (r + g + b);
            if (first) {
                m.general_pixels.low[i] = m.general_pixels.high[i] = luminance;
                m.red_pixels.low[i] = m.red_pixels.high[i] = red;
                m.red_pixels.low_red[i] = m.red_pixels.high_red[i] = saturated;
            }
            const int general_change = step(m.general_pixels, i, luminance, false, LEAST_LUMINANCE, general_ok);
            const int red_change = step(m.red_pixels, i, red, saturated, LEAST_RED, red_ok);
            row[0] += general_change > 0, row[1] += general_change < 0;
            row[2] += red_change > 0, row[3] += red_change < 0;
            m.rose[0][here + x] = m.rose[0][above + x] + row[0];
            m.fell[0][here + x] = m.fell[0][above + x] + row[1];
            m.rose[1][here + x] = m.rose[1][above + x] + row[2];
            m.fell[1][here + x] = m.fell[1][above + x] + row[3];
        }
    }
    regions_step(m.general_regions, m.rose[0], m.fell[0], m.frames, m.general);
    regions_step(m.red_regions, m.rose[1], m.fell[1], m.frames, m.red);
    ++m.frames;
}

} // namespace flashes
