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

// A byte added each frame as the least way round its wrap: 250 is -6.
inline int signed_step(unsigned v)
{
    return v < 128 ? static_cast<int>(v) : static_cast<int>(v) - 256;
}

} // namespace

namespace {

constexpr int MERGED_JUMP = 64;

// pixel_flash()'s figure of steps[channel][picture], its motion left out
// unless asked for.
float flash_figure(const float steps[3][4], const float *back_scale, bool with_motion)
{
    float motion = 0, back_sum = 0;
    for (int c = 0; c < 3; ++c) {
        const float *s = steps[c];
        const float hi = std::max(std::max(s[0], s[1]), std::max(s[2], s[3]));
        const float lo = std::min(std::min(s[0], s[1]), std::min(s[2], s[3]));
        // Up and back down in two frames, with the drift's step either way.
        const float back = std::max({0.0f, std::min(hi + 1, -lo - 1), std::min(hi - 1, 1 - lo)});
        const float m = (s[0] + s[1] + s[2] + s[3]) * (0.25f / FLASH_MOTION[c]), r = back * (1 / back_scale[c]);
        motion += m * m, back_sum += r * r;
    }
    return (with_motion && motion > 0 ? std::sqrt(motion) : 0) + (back_sum > 0 ? std::sqrt(back_sum) : 0);
}

// A step as the smoothing's average of a block takes it in: one of a
// quarter of the range or more jumps the cell about its neighbours, round
// the wrap and back within a few frames, and moves the average on by nothing.
inline int merged(int step)
{
    return step > -MERGED_JUMP && step < MERGED_JUMP ? step : 0;
}

} // namespace

float pixel_flash(const int steps[3][4], bool flat)
{
    float s[3][4];
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 4; ++i)
            s[c][i] = static_cast<float>(steps[c][i]);
    return flash_figure(s, flat ? FLASH_FLAT_BACK : FLASH_BACK, true);
}

bool pictures_flash(const PictureBytes pictures[4])
{
    static_assert(flashes::W == W && flashes::H == H, "the pictures fill the screen");
    // Each pixel's steps in the four pictures, a row and the next at a time.
    struct Steps {
        int s[3][4], m[3][4]; // as added, and merged()
        bool operator==(const Steps &o) const { return std::memcmp(s, o.s, sizeof s) == 0; }
    };
    std::vector<Steps> rows[2] = {std::vector<Steps>(W), std::vector<Steps>(W)};
    const auto read_row = [&](int y, std::vector<Steps> &row) {
        for (int x = 0; x < W; ++x)
            for (int i = 0; i < 4; ++i) {
                const PictureBytes &p = pictures[i];
                const uint8_t *pixel = p.pixels + y * p.pitch + 3 * x;
                row[x].s[0][i] = signed_step(pixel[p.red]);
                row[x].s[1][i] = signed_step(pixel[p.green]);
                row[x].s[2][i] = signed_step(pixel[p.blue]);
                for (int c = 0; c < 3; ++c)
                    row[x].m[c][i] = merged(row[x].s[c][i]);
            }
    };
    // Each pixel: whether it can flash by its own steps (ALONE), the figure
    // of how far the smoothing's average of its 2 x 2 block can go back and
    // forth, and the four pictures' steps added up, as the smoothing takes
    // them in (merged()), for the motion of the part around it.
    constexpr uint8_t ALONE = 1;
    const std::size_t PIXELS = static_cast<std::size_t>(W) * H;
    std::vector<uint8_t> alone(PIXELS, 0);
    std::vector<float> block_back(PIXELS, 0);
    constexpr int TABLE_W = W + 1;
    const std::size_t TABLE = static_cast<std::size_t>(TABLE_W) * (H + 1);
    std::vector<int32_t> moved[3] = {std::vector<int32_t>(TABLE, 0), std::vector<int32_t>(TABLE, 0),
                                     std::vector<int32_t>(TABLE, 0)}; // summed over the rectangle to each pixel
    read_row(0, rows[0]);
    for (int y = 0; y < H; ++y) {
        const std::vector<Steps> &here = rows[y & 1];
        std::vector<Steps> &below = rows[(y + 1) & 1];
        if (y + 1 < H)
            read_row(y + 1, below);
        int32_t row_moved[3] = {0, 0, 0};
        for (int x = 0; x < W; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * W + x;
            const bool whole_block = x + 1 < W && y + 1 < H;
            // Flat: the block moves as one.
            const bool flat = whole_block && here[x] == here[x + 1] && here[x] == below[x] && here[x] == below[x + 1];
            alone[i] = pixel_flash(here[x].s, flat) >= 1 ? ALONE : 0;
            if (whole_block && !flat) {
                float mean[3][4];
                for (int c = 0; c < 3; ++c)
                    for (int p = 0; p < 4; ++p)
                        mean[c][p] = static_cast<float>(here[x].m[c][p] + here[x + 1].m[c][p] + below[x].m[c][p] +
                                                        below[x + 1].m[c][p]) / 4;
                block_back[i] = flash_figure(mean, FLASH_BACK, false);
            }
            const std::size_t at = static_cast<std::size_t>(y + 1) * TABLE_W + x + 1;
            for (int c = 0; c < 3; ++c) {
                const int *m = here[x].m[c];
                row_moved[c] += m[0] + m[1] + m[2] + m[3];
                moved[c][at] = moved[c][at - TABLE_W] + row_moved[c];
            }
        }
    }
    // The pixels that can flash, summed over the rectangle from the top-left
    // to each pixel: (W + 1) x (H + 1), row 0 and column 0 zero. A pixel
    // counts by its own steps only where most of the 3 x 3 around it can
    // too: the smoothing holds a thin line or a text's edge to the parts
    // beside it, which it can't move on as a part that wide moves. Where the
    // pixels differ finely (lines, checks), the part moves on as the mean of
    // the MOTION_BOX x MOTION_BOX around it does.
    constexpr int MOTION_BOX = 8;
    std::vector<int32_t> sums(TABLE, 0);
    for (int y = 0; y < H; ++y) {
        int32_t row = 0;
        const int y0 = std::max(0, y - MOTION_BOX / 2), y1 = std::min(H, y + MOTION_BOX / 2);
        for (int x = 0; x < W; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * W + x;
            bool counts = false;
            if (alone[i]) {
                int around = 0;
                const int u0 = std::max(0, x - 1), u1 = std::min(W - 1, x + 1);
                for (int v = std::max(0, y - 1); v <= std::min(H - 1, y + 1); ++v)
                    for (int u = u0; u <= u1; ++u)
                        around += alone[static_cast<std::size_t>(v) * W + u];
                counts = around >= 5;
            }
            if (!counts) {
                const int x0 = std::max(0, x - MOTION_BOX / 2), x1 = std::min(W, x + MOTION_BOX / 2);
                const float n = static_cast<float>(4 * (x1 - x0) * (y1 - y0));
                float motion = 0;
                for (int c = 0; c < 3; ++c) {
                    const std::vector<int32_t> &t = moved[c];
                    const std::size_t top = static_cast<std::size_t>(y0) * TABLE_W, bottom = static_cast<std::size_t>(y1) * TABLE_W;
                    const float m = (t[bottom + x1] - t[bottom + x0] - t[top + x1] + t[top + x0]) / (n * FLASH_MOTION[c]);
                    motion += m * m;
                }
                counts = std::sqrt(motion) + block_back[i] >= 1;
            }
            row += counts;
            const std::size_t at = static_cast<std::size_t>(y + 1) * TABLE_W + x + 1;
            sums[at] = sums[at - TABLE_W] + row;
        }
    }
    // A region changes only when more than a quarter of its pixels do.
    constexpr int RW = flashes::REGION_W, RH = flashes::REGION_H, AREA = RW * RH;
    for (int y = 0; y + RH <= H; ++y)
        for (int x = 0; x + RW <= W; ++x) {
            const int32_t *top = &sums[static_cast<std::size_t>(y) * TABLE_W + x], *bottom = top + RH * TABLE_W;
            if (4 * (bottom[RW] - bottom[0] - top[RW] + top[0]) > AREA)
                return true;
        }
    return false;
}

} // namespace looks
