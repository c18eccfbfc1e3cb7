// looks.cpp: the looks' pictures, each from a formula, and the calm levels
// of a person's own pictures. No SDL here (see looks.h).
#include "looks.h"

#include "flashes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace looks {

const Look list[LOOKS] = {
    {"calm", "ripples, streams, waves and a colour wheel; each drift shows in seconds", false},
    {"bold", "a disc, a target, stripes and a star with hard edges; shapes show longest", false},
    {"storm", "the first pictures at full range: a flicker in which no drift shows", true},
};

namespace {

constexpr double PI = 3.14159265358979323846;

struct Rgb {
    double r, g, b; // 0 to 1
};

using Pattern = Rgb (*)(double x, double y);

Rgb mix(Rgb a, Rgb b, double t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// 0 below e0, 1 above e1, smooth between: soft edges that dither well.
double step(double e0, double e1, double x)
{
    const double t = std::fmin(1.0, std::fmax(0.0, (x - e0) / (e1 - e0)));
    return t * t * (3 - 2 * t);
}

Rgb hue(double turns)
{
    const double t = turns - std::floor(turns);
    return {0.5 + 0.5 * std::cos(2 * PI * t), 0.5 + 0.5 * std::cos(2 * PI * (t - 1.0 / 3)),
            0.5 + 0.5 * std::cos(2 * PI * (t - 2.0 / 3))};
}

// The storm's four, the first default pictures.

Rgb wheel(double x, double y)
{
    const double dx = x - W / 2.0, dy = y - H / 2.0;
    const double radius = std::sqrt(dx * dx + dy * dy) / (W / 2.0);
    Rgb c = hue(std::atan2(dy, dx) / (2 * PI));
    const double fade = 0.35 + 0.65 * std::fmin(1.0, radius);
    return {c.r * fade, c.g * fade, c.b * fade};
}

Rgb rings(double x, double y)
{
    const double d1 = std::hypot(x - W * 0.3, y - H * 0.4), d2 = std::hypot(x - W * 0.75, y - H * 0.7);
    return {0.5 + 0.5 * std::sin(d1 / 6.0), 0.5 + 0.5 * std::sin(d2 / 9.0), 0.5 + 0.5 * std::sin((d1 + d2) / 14.0)};
}

Rgb waves(double x, double y)
{
    const double v = std::sin(x / 23.0) + std::sin(y / 17.0) + std::sin((x + y) / 31.0) + std::sin(std::hypot(x, y) / 13.0);
    return hue(v / 4.0 + 0.5);
}

Rgb checks(double x, double y)
{
    const double a = 0.4; // tilt in radians
    const double u = x * std::cos(a) + y * std::sin(a), v = -x * std::sin(a) + y * std::cos(a);
    const bool dark = (static_cast<int>(std::floor(u / 34)) + static_cast<int>(std::floor(v / 34))) & 1;
    const Rgb c = hue(x / W * 0.5 + y / H * 0.25);
    return dark ? Rgb{c.g * 0.25, c.b * 0.25, c.r * 0.25} : c;
}

// The calm look's own two; it shares the wheel and the waves with the storm.
// NOTE: the smoothing carries the image up and to the left by half a pixel a
// frame, so what runs along that diagonal (x - y constant) keeps its shape
// longest, and what crosses it melts into clouds.

Rgb ripples(double x, double y)
{
    const double s = 0.5 + 0.5 * std::cos(std::hypot(x - 320, y - 150) / 8.0);
    return mix({0.1, 0.55, 0.6}, {0.8, 0.25, 0.85}, s);
}

Rgb streams(double x, double y)
{
    const double s = 0.5 + 0.5 * std::sin((x - y) / 11.0 + 2 * std::sin((x + y) / 90.0));
    const Rgb c = hue((x + y) / 1100.0 + 0.1);
    return mix({c.r * 0.3, c.g * 0.3, c.b * 0.3}, c, s);
}

// The bold look's four: large shapes with hard edges.

Rgb disc(double x, double y)
{
    return mix({0.25, 0.6, 0.5}, {1, 0.15, 0.6}, 1 - step(85, 95, std::hypot(x - 140, y - 120)));
}

Rgb target(double x, double y)
{
    return mix({0.9, 0.7, 0.1}, {0.1, 0.4, 0.9}, step(-0.2, 0.2, std::cos(std::hypot(x - 330, y - 160) / 9.5)));
}

Rgb stripes(double x, double y)
{
    return mix({0.15, 0.85, 0.4}, {0.85, 0.2, 0.6}, step(-0.3, 0.3, std::sin((x - y) / 14.0)));
}

Rgb star(double x, double y)
{
    const double dx = x - 250, dy = y - 136;
    const double edge = 80 + 40 * std::cos(5 * std::atan2(dy, dx));
    return mix({0.45, 0.45, 0.7}, {0.95, 0.85, 0.1}, 1 - step(edge - 5, edge + 5, std::hypot(dx, dy)));
}

// Full range: 0 to 1 as 0 to 255.
uint8_t full(double v, int, int)
{
    return static_cast<uint8_t>(std::lround(std::fmin(1.0, std::fmax(0.0, v)) * 255));
}

// The ordered dither of the calm band, over 4 x 4 pixels: [y & 3][x & 3].
constexpr int BAYER[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// The calm band: 0 to 1 as 0, 1 or 2, ordered-dithered over 4 x 4 pixels, so
// that a small patch adds 1.6 times the value on average. A picture of mean
// 0.5 then adds 0.8 of a level a frame, a little under the one the drift
// takes from the other two channels: they fall slowly, the drift stays deep.
uint8_t calm(double v, int x, int y)
{
    const double t = (BAYER[y & 3][x & 3] + 0.5) / 16;
    const int level = static_cast<int>(std::floor(std::fmin(1.0, std::fmax(0.0, v)) * 1.6 + t));
    return static_cast<uint8_t>(level > 2 ? 2 : level);
}

void draw(uint8_t *picture, Pattern pattern, uint8_t (*level)(double, int, int))
{
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x, picture += 3) {
            const Rgb c = pattern(x, y);
            picture[0] = level(c.r, x, y), picture[1] = level(c.g, x, y), picture[2] = level(c.b, x, y);
        }
}

} // namespace

const Look *find_look(const char *name)
{
    for (const Look &look : list)
        if (std::strcmp(look.name, name) == 0)
            return &look;
    return nullptr;
}

bool make_look(const char *name, uint8_t *const pictures[4])
{
    static const Pattern calm_set[4] = {ripples, streams, waves, wheel};
    static const Pattern bold_set[4] = {disc, target, stripes, star};
    static const Pattern storm_set[4] = {wheel, rings, waves, checks};
    const Pattern *set = nullptr;
    uint8_t (*level)(double, int, int) = calm;
    if (std::strcmp(name, "calm") == 0)
        set = calm_set;
    else if (std::strcmp(name, "bold") == 0)
        set = bold_set;
    else if (std::strcmp(name, "storm") == 0)
        set = storm_set, level = full;
    if (!set)
        return false;
    for (int i = 0; i < 4; ++i)
        draw(pictures[i], set[i], level);
    return true;
}

void calm_levels(uint8_t *picture)
{
    constexpr uint64_t n = PICTURE_BYTES;
    uint64_t sum = 0;
    for (std::size_t i = 0; i < n; ++i)
        sum += picture[i];
    const uint64_t m = sum > n ? sum : n;
    // For each place in the dither: the least 256 v n that becomes 1, and 2.
    uint64_t one[16], two[16];
    for (int b = 0; b < 16; ++b) {
        one[b] = 10 * m * static_cast<uint64_t>(31 - 2 * b);
        two[b] = b >= 6 ? 10 * m * static_cast<uint64_t>(63 - 2 * b) : UINT64_MAX;
    }
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            for (int c = 0; c < 3; ++c, ++picture) {
                const int b = BAYER[y & 3][x & 3];
                const uint64_t v = *picture * 256 * n;
                *picture = static_cast<uint8_t>((v >= one[b]) + (v >= two[b]));
            }
}

namespace {

// The check's figures are squares in units of 1 / ONE: a pixel can flash
// when sqrt(X) + sqrt(Y) >= 1 for X its motion's and Y its back and forth's,
// that is when X + Y >= 1 or 4XY >= (1 - X - Y)^2. Each square is at most 1
// (more flashes as surely), so that a sum of three stays well inside int32.
constexpr int32_t ONE = 1 << 12;

inline bool can_flash(int32_t x, int32_t y)
{
    const int32_t rest = ONE - x - y;
    return rest <= 0 || 4 * x * y >= rest * rest;
}

// (v / scale)^2 in units of ONE, at most ONE, for 0 <= v in 16-bit
// integers, eight to a processor's vector: with t = min(v, cap) * q, where
// q = 64 * 256 / scale rounded up (so that v = scale is 1, and no figure
// comes out less than it is), t / 256 is 64 v / scale and (t * t) >> 16 the
// square in units of ONE (64^2). For scale >= 2, t stays below 2^15.
struct Square {
    uint16_t cap, q;
    explicit Square(double scale = 2)
        : cap(static_cast<uint16_t>(std::ceil(scale))), q(static_cast<uint16_t>(std::ceil(64 * 256 / scale)))
    {
    }
    int16_t operator()(int16_t v) const
    {
        const uint16_t t = static_cast<uint16_t>(std::min(static_cast<uint16_t>(v), cap) * q);
        return static_cast<int16_t>(std::min<uint16_t>(ONE, static_cast<uint16_t>(static_cast<uint32_t>(t) * t >> 16)));
    }
};

// A step as the smoothing's average of a block takes it in: one of a
// quarter of the range or more jumps the cell about its neighbours, round
// the wrap and back within a few frames, and moves the average on by nothing.
constexpr int MERGED_JUMP = 64;

// Up and back down in two frames (or down and up), by the most and least of
// a pixel's steps, with the drift's step d (in the steps' units) either way.
inline int16_t back_and_forth(int16_t hi, int16_t lo, int16_t d)
{
    const int16_t up = static_cast<int16_t>(std::min(hi + d, -lo - d)), down = static_cast<int16_t>(std::min(hi - d, d - lo));
    return std::max<int16_t>(0, std::max(up, down));
}

// A row of the four pictures' steps, plane k = channel * 4 + picture, each
// W + 1 long (the last a copy of the one before): as added, and merged.
constexpr int PLANES = 12, ROW = W + 1;
struct Row {
    int16_t step[PLANES][ROW], merged[PLANES][ROW];
};

// The channels of one picture's row into their planes; R, G and B the
// offsets when they are known (-1: p's own).
template <int R, int G, int B> void read_channels(const PictureBytes &p, int y, int16_t *r, int16_t *g, int16_t *b)
{
    const uint8_t *pixel = p.pixels + y * p.pitch;
    const int ro = R < 0 ? p.red : R, go = G < 0 ? p.green : G, bo = B < 0 ? p.blue : B;
    for (int x = 0; x < W; ++x, pixel += 3) {
        r[x] = static_cast<int8_t>(pixel[ro]);
        g[x] = static_cast<int8_t>(pixel[go]);
        b[x] = static_cast<int8_t>(pixel[bo]);
    }
}

void read_row(const PictureBytes pictures[4], int y, Row &row)
{
    for (int i = 0; i < 4; ++i) {
        const PictureBytes &p = pictures[i];
        int16_t *r = row.step[i], *g = row.step[4 + i], *b = row.step[8 + i];
        if (p.red == 0 && p.green == 1 && p.blue == 2)
            read_channels<0, 1, 2>(p, y, r, g, b);
        else if (p.red == 2 && p.green == 1 && p.blue == 0)
            read_channels<2, 1, 0>(p, y, r, g, b);
        else
            read_channels<-1, -1, -1>(p, y, r, g, b);
    }
    for (int k = 0; k < PLANES; ++k) {
        int16_t *s = row.step[k], *m = row.merged[k];
        for (int x = 0; x < W; ++x)
            m[x] = static_cast<uint16_t>(s[x] + (MERGED_JUMP - 1)) < 2 * MERGED_JUMP - 1 ? s[x] : 0;
        s[W] = s[W - 1], m[W] = m[W - 1];
    }
}

} // namespace

bool pictures_flash(const PictureBytes pictures[4])
{
    static_assert(flashes::W == W && flashes::H == H, "the pictures fill the screen");
    constexpr int TABLE_W = W + 1;
    // Only the last RING rows of each table are kept (SUM_RING of the
    // counts): a pixel's boxes reach 2R + 2 rows of them, a region RH + 1.
    constexpr int R = FLASH_BROAD_RADIUS, RING = 32, SUM_RING = 128;
    static_assert(RING >= 2 * R + 3 && SUM_RING >= flashes::REGION_H + 2, "rings that hold the boxes");
    const auto slot = [](int r, int ring) { return static_cast<std::size_t>(r & (ring - 1)) * TABLE_W; };
    Square motion_sq[3], back_sq[3], broad_sq[3], broad_drift_sq[3], block_sq[3];
    for (int c = 0; c < 3; ++c) {
        motion_sq[c] = Square(4 * FLASH_MOTION[c]); // of the four steps' sum
        back_sq[c] = Square(FLASH_BACK[c]);
        broad_sq[c] = Square(FLASH_BROAD_BACK[c]);
        broad_drift_sq[c] = Square(FLASH_BROAD_DRIFT[c]);
        block_sq[c] = Square(4 * FLASH_BLOCK_BACK[c]); // of the block's sums: quarter levels
    }
    // Every step lies between the least and the most byte of the pictures
    // (as steps); where the largest figures those allow stay under 1 on
    // every way of counting, no pixel can count. The calm band (0 to 2) and
    // one dark colour need no more than this look at each byte.
    {
        int lo = 127, hi = -128;
        for (int i = 0; i < 4; ++i)
            for (int y = 0; y < H; ++y) {
                const int8_t *row = reinterpret_cast<const int8_t *>(pictures[i].pixels + y * pictures[i].pitch);
                int8_t row_lo = 127, row_hi = -128;
                for (int k = 0; k < 3 * W; ++k)
                    row_lo = std::min(row_lo, row[k]), row_hi = std::max(row_hi, row[k]);
                lo = std::min(lo, static_cast<int>(row_lo)), hi = std::max(hi, static_cast<int>(row_hi));
            }
        const auto i16 = [](int v) { return static_cast<int16_t>(v); };
        const int16_t b = back_and_forth(i16(hi), i16(lo), 1),
                      block_b = back_and_forth(i16(4 * std::max(hi, 0)), i16(4 * std::min(lo, 0)), 4);
        const int span = std::max(hi, -lo); // also the most a mean can move
        int32_t motion = 0, back = 0, broad = 0, block = 0;
        for (int c = 0; c < 3; ++c) {
            const double mean = span / FLASH_MOTION[c]; // as the means' figure has it, rounded up
            motion += std::max<int32_t>(motion_sq[c](i16(4 * span)), std::min<int32_t>(ONE, static_cast<int32_t>(std::ceil(mean * mean * ONE)))) + 1;
            back += back_sq[c](b);
            broad += std::max(broad_sq[c](i16(std::max(0, std::min(hi, -lo)))), broad_drift_sq[c](b));
            block += block_sq[c](block_b);
        }
        if (!can_flash(motion, back) && !can_flash(motion, broad) && !can_flash(motion, block))
            return false;
    }
    // Per pixel: whether it can flash by its own steps (ALONE) and as a part
    // of a broad one (BROAD); block_back: where its 2 x 2 block differs in
    // some picture, the figure of the block's mean steps, else 0.
    constexpr uint8_t ALONE = 1, BROAD = 2;
    std::vector<uint8_t> kind(static_cast<std::size_t>(RING) * W);
    std::vector<int16_t> block_back(static_cast<std::size_t>(RING) * W);
    // Summed over the rectangle from the top-left to each pixel (rows of
    // W + 1, row 0 and each row's column 0 zero, table row y + 1 for pixel
    // row y): the pixels that differ from a neighbour by more than a smooth
    // step, and each channel's steps as the smoothing takes them in
    // (merged), for the motion of the part around.
    const std::size_t TABLE = static_cast<std::size_t>(RING) * TABLE_W;
    std::vector<int32_t> rough(TABLE, 0), moved[3] = {std::vector<int32_t>(TABLE, 0), std::vector<int32_t>(TABLE, 0),
                                                      std::vector<int32_t>(TABLE, 0)};
    std::vector<Row> rows(2);
    int16_t motion[ROW], back[ROW], broad[ROW], block[ROW], merged_sum[3][ROW];
    uint8_t far[ROW], alike[ROW];
    // The pixels that can flash, summed as above. A pixel counts:
    // - as part of a broad part that moves as one, where no pixel within
    //   FLASH_BROAD_RADIUS differs from its neighbour by more than a smooth
    //   step: its phase and theirs stay together, and small steps back and
    //   forth carry all of it through the wrap;
    // - by its own steps, where at least 5 of the 3 x 3 around it can too:
    //   the smoothing holds a thin line or a text's edge to the parts beside
    //   it, which it can't move on as a part that wide moves;
    // - by what the smoothing makes of it: its block's mean steps back and
    //   forth (where they differ: lines, checks), and the motion of the
    //   MOTION_BOX x MOTION_BOX around it.
    constexpr int MOTION_BOX = 8;
    double mean_motion[3][MOTION_BOX * MOTION_BOX + 1]; // a box's sum squared times this, by its pixels
    for (int c = 0; c < 3; ++c)
        for (int n = 1; n <= MOTION_BOX * MOTION_BOX; ++n)
            mean_motion[c][n] = ONE / (16.0 * n * n * FLASH_MOTION[c] * FLASH_MOTION[c]);
    std::vector<int32_t> sums(static_cast<std::size_t>(SUM_RING) * TABLE_W, 0);
    const auto box = [&slot](const std::vector<int32_t> &s, int ring, int x0, int y0, int x1, int y1) {
        const std::size_t top = slot(y0, ring), bottom = slot(y1, ring);
        return s[bottom + x1] - s[bottom + x0] - s[top + x1] + s[top + x0];
    };
    // A region changes only when more than a quarter of its pixels do: each
    // is looked at as soon as its last row is counted, so that pictures
    // that flash are told before the rest is worked.
    constexpr int RW = flashes::REGION_W, RH = flashes::REGION_H, AREA = RW * RH;
    const auto count_row = [&](int y) {
        int32_t row = 0;
        const std::size_t prev = slot(y, SUM_RING), next = slot(y + 1, SUM_RING);
        sums[next] = 0;
        const int y0 = std::max(0, y - MOTION_BOX / 2), y1 = std::min(H, y + MOTION_BOX / 2);
        for (int x = 0; x < W; ++x) {
            const std::size_t i = static_cast<std::size_t>(y & (RING - 1)) * W + x;
            const uint8_t k = kind[i];
            bool counts = (k & BROAD) &&
                          box(rough, RING, std::max(0, x - R), std::max(0, y - R), std::min(W, x + R + 1), std::min(H, y + R + 1)) == 0;
            if (!counts && (k & ALONE)) {
                int around = 0;
                const int u0 = std::max(0, x - 1), u1 = std::min(W - 1, x + 1);
                for (int v = std::max(0, y - 1); v <= std::min(H - 1, y + 1); ++v)
                    for (int u = u0; u <= u1; ++u)
                        around += kind[static_cast<std::size_t>(v & (RING - 1)) * W + u] & ALONE;
                counts = around >= 5;
            }
            if (!counts) {
                const int x0 = std::max(0, x - MOTION_BOX / 2), x1 = std::min(W, x + MOTION_BOX / 2);
                const int n = (x1 - x0) * (y1 - y0);
                int32_t m = 0;
                for (int c = 0; c < 3; ++c) {
                    const double s = box(moved[c], RING, x0, y0, x1, y1), v = s * s * mean_motion[c][n];
                    m += v >= ONE ? ONE : static_cast<int32_t>(v);
                }
                counts = can_flash(m, block_back[i]);
            }
            row += counts;
            sums[next + x + 1] = sums[prev + x + 1] + row;
        }
        if (y + 1 >= RH)
            for (int x = 0; x + RW <= W; ++x)
                if (4 * box(sums, SUM_RING, x, y + 1 - RH, x + RW, y + 1) > AREA)
                    return true;
        return false;
    };
    read_row(pictures, 0, rows[0]);
    for (int y = 0; y < H; ++y) {
        const Row &here = rows[y & 1];
        Row &below = rows[(y + 1) & 1];
        if (y + 1 < H)
            read_row(pictures, y + 1, below);
        else
            below = here; // the last row: no block, nothing below to differ from
        for (int x = 0; x < W; ++x)
            motion[x] = back[x] = broad[x] = block[x] = 0, far[x] = 0, alike[x] = 1;
        for (int c = 0; c < 3; ++c) {
            const int16_t *s0 = here.step[4 * c], *s1 = here.step[4 * c + 1], *s2 = here.step[4 * c + 2],
                          *s3 = here.step[4 * c + 3];
            const int16_t *m0 = here.merged[4 * c], *m1 = here.merged[4 * c + 1], *m2 = here.merged[4 * c + 2],
                          *m3 = here.merged[4 * c + 3];
            const Square msq = motion_sq[c], bsq = back_sq[c], wsq = broad_sq[c], dsq = broad_drift_sq[c],
                         ksq = block_sq[c];
            for (int x = 0; x < W; ++x) {
                const int16_t hi = std::max(std::max(s0[x], s1[x]), std::max(s2[x], s3[x]));
                const int16_t lo = std::min(std::min(s0[x], s1[x]), std::min(s2[x], s3[x]));
                const int16_t b = back_and_forth(hi, lo, 1), sum = static_cast<int16_t>(s0[x] + s1[x] + s2[x] + s3[x]);
                motion[x] = static_cast<int16_t>(motion[x] + msq(static_cast<int16_t>(sum < 0 ? -sum : sum)));
                back[x] = static_cast<int16_t>(back[x] + bsq(b));
                broad[x] = static_cast<int16_t>(
                    broad[x] + std::max(wsq(std::max<int16_t>(0, std::min<int16_t>(hi, static_cast<int16_t>(-lo)))), dsq(b)));
                merged_sum[c][x] = static_cast<int16_t>(m0[x] + m1[x] + m2[x] + m3[x]);
            }
            // The block's mean steps in each picture, in quarter levels (the drift is 4).
            int16_t bhi[ROW], blo[ROW];
            for (int x = 0; x < W; ++x)
                bhi[x] = -1024, blo[x] = 1024;
            for (int k = 4 * c; k < 4 * c + 4; ++k) {
                const int16_t *a = here.merged[k], *d = below.merged[k];
                for (int x = 0; x < W; ++x) {
                    const int16_t sum = static_cast<int16_t>(a[x] + a[x + 1] + d[x] + d[x + 1]);
                    bhi[x] = std::max(bhi[x], sum), blo[x] = std::min(blo[x], sum);
                }
            }
            for (int x = 0; x < W; ++x)
                block[x] = static_cast<int16_t>(block[x] + ksq(back_and_forth(bhi[x], blo[x], 4)));
        }
        // Neighbours' steps: alike in the block, or more than a smooth step
        // apart, counted round the wrap (127 and -128 are one apart).
        for (int k = 0; k < PLANES; ++k) {
            const int16_t *a = here.step[k], *d = below.step[k];
            for (int x = 0; x < W; ++x) {
                alike[x] &= (a[x] == a[x + 1]) & (a[x] == d[x]) & (a[x] == d[x + 1]);
                far[x] |= (((a[x] - a[x + 1] + FLASH_SMOOTH_STEP) & 255) > 2 * FLASH_SMOOTH_STEP) |
                          (((a[x] - d[x] + FLASH_SMOOTH_STEP) & 255) > 2 * FLASH_SMOOTH_STEP);
            }
        }
        if (y + 1 == H)
            for (int x = 0; x < W; ++x)
                alike[x] = 1;
        alike[W - 1] = 1;
        int32_t row_rough = 0, row_moved[3] = {0, 0, 0};
        const std::size_t first = static_cast<std::size_t>(y & (RING - 1)) * W, prev = slot(y, RING),
                          next = slot(y + 1, RING);
        rough[next] = moved[0][next] = moved[1][next] = moved[2][next] = 0;
        for (int x = 0; x < W; ++x) {
            kind[first + x] = static_cast<uint8_t>((can_flash(motion[x], back[x]) ? ALONE : 0) |
                                                   (can_flash(motion[x], broad[x]) ? BROAD : 0));
            block_back[first + x] = alike[x] ? 0 : block[x];
            row_rough += far[x];
            rough[next + x + 1] = rough[prev + x + 1] + row_rough;
            for (int c = 0; c < 3; ++c) {
                row_moved[c] += merged_sum[c][x];
                moved[c][next + x + 1] = moved[c][prev + x + 1] + row_moved[c];
            }
        }
        // Counted a row once every row its boxes reach is worked.
        if (y >= R && count_row(y - R))
            return true;
    }
    for (int y = H - R; y < H; ++y)
        if (count_row(y))
            return true;
    return false;
}

} // namespace looks
