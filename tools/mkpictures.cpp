// mkpictures: writes the four default pictures, img1.bmp to img4.bmp.
//
// Usage: mkpictures FOLDER
// Each is a 24-bit 480 x 272 BMP computed from a formula, so every build
// makes the same bytes: a colour wheel, rings, waves and tilted checks.
#include "new_file.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int W = 480, H = 272;
constexpr double PI = 3.14159265358979323846;

struct Rgb {
    double r, g, b; // 0 to 1
};

Rgb hue(double turns)
{
    const double t = turns - std::floor(turns);
    return {0.5 + 0.5 * std::cos(2 * PI * t), 0.5 + 0.5 * std::cos(2 * PI * (t - 1.0 / 3)),
            0.5 + 0.5 * std::cos(2 * PI * (t - 2.0 / 3))};
}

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

Uint8 byte(double v)
{
    return static_cast<Uint8>(std::lround(std::fmin(1.0, std::fmax(0.0, v)) * 255));
}

bool write_picture(const std::string &path, Rgb (*pattern)(double, double))
{
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface(
        SDL_CreateRGBSurface(SDL_SWSURFACE, W, H, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0), SDL_FreeSurface);
    if (!surface) {
        std::fprintf(stderr, "mkpictures: couldn't create a %dx%d surface: %s\n", W, H, SDL_GetError());
        return false;
    }
    for (int y = 0; y < H; ++y) {
        Uint8 *row = static_cast<Uint8 *>(surface->pixels) + y * surface->pitch;
        for (int x = 0; x < W; ++x) {
            const Rgb c = pattern(x, y);
            const Uint32 v = SDL_MapRGB(surface->format, byte(c.r), byte(c.g), byte(c.b));
            row[3 * x] = static_cast<Uint8>(v), row[3 * x + 1] = static_cast<Uint8>(v >> 8),
                    row[3 * x + 2] = static_cast<Uint8>(v >> 16);
        }
    }
    std::string error;
    if (!save_bmp_file(surface.get(), path, error)) {
        std::fprintf(stderr, "mkpictures: couldn't write %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkpictures FOLDER\n");
        return 2;
    }
    Rgb (*const patterns[])(double, double) = {wheel, rings, waves, checks};
    for (int i = 0; i < 4; ++i) {
        if (!write_picture(std::string(argv[1]) + "/img" + std::to_string(i + 1) + ".bmp", patterns[i]))
            return 1;
    }
    return 0;
}
