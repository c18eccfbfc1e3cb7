// lookcheck: what a viewer sees of the four pictures in the current folder.
// It runs the effect's own Init and frame step headless on a 32-bit surface
// through FRAMES frame steps of each drift in turn (red, green, blue) and
// prints, over the cells the smoothing writes (columns 0-438, rows 0-270):
//   drift       the drift channel's mean above the mean of the other two, at
//               the end of that drift's frames: how far the colour has gone;
//   change      the mean change of a channel from one frame to the next, as
//               the distance around the byte's wrap (250 to 3 is 9): motion;
//   neighbours  the mean difference of a channel between horizontal
//               neighbours, over that drift's frames: grain.
//
// Usage: lookcheck [-f FRAMES] [-s SEED] [--goal]
//   FRAMES  frame steps of each drift (default 180, 3 s at 60 a second)
//   SEED    the random seed through the clock Init reads (default 1)
//   --goal  exit 1 unless every drift reaches 40 levels, changes 1 to 15
//           levels a frame and has neighbours within 12 levels
#include "effect.h"
#include "new_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

time_t seed = 1; // what the wrapped clock says

// The cells the smoothing writes; the columns right of them and the bottom row
// only ever have pictures added, so they stay grainy whatever the pictures.
constexpr int AREA_W = 439, AREA_H = 271;

constexpr double GOAL_DRIFT = 40, GOAL_CHANGE_LOW = 1, GOAL_CHANGE_HIGH = 15, GOAL_NEIGHBOURS = 12;

int usage(FILE *to, int status)
{
    std::fprintf(to, "usage: lookcheck [-f FRAMES] [-s SEED] [--goal]\n"
                     "  runs the effect on img1.bmp to img4.bmp in this folder, FRAMES (default 180)\n"
                     "  frame steps of each drift, and prints its drift, change and neighbours\n");
    return status;
}

bool number(const char *text, long low, long high, long &out)
{
    char *end = nullptr;
    errno = 0;
    out = std::strtol(text, &end, 10);
    return *text && !*end && errno == 0 && out >= low && out <= high;
}

// The area's cells of one frame, rows top first, each red, green, blue.
using Cells = std::vector<Uint8>;
constexpr std::size_t CELLS = static_cast<std::size_t>(AREA_W) * AREA_H * 3;

// Reads the area from the screen, a 32-bit surface of red 0xFF0000, green 0x00FF00, blue 0x0000FF.
void read_area(const SDL_Surface *screen, Cells &out)
{
    Uint8 *cell = out.data();
    for (int y = 0; y < AREA_H; ++y) {
        const Uint8 *row = static_cast<const Uint8 *>(screen->pixels) + y * screen->pitch;
        for (int x = 0; x < AREA_W; ++x, cell += 3) {
            Uint32 v;
            std::memcpy(&v, row + 4 * x, sizeof v);
            cell[0] = static_cast<Uint8>(v >> 16), cell[1] = static_cast<Uint8>(v >> 8), cell[2] = static_cast<Uint8>(v);
        }
    }
}

double channel_mean(const Cells &cells, int c)
{
    uint64_t sum = 0;
    for (std::size_t i = static_cast<std::size_t>(c); i < CELLS; i += 3)
        sum += cells[i];
    return static_cast<double>(sum) / (AREA_W * AREA_H);
}

struct Sums {
    double change = 0, neighbours = 0; // means of each frame, added up
    long frames = 0;
};

// Adds a frame's change from the one before, and its grain.
void add_frame(const Cells &now, const Cells &before, Sums &s)
{
    uint64_t change = 0, neighbours = 0;
    for (std::size_t i = 0; i < CELLS; ++i) {
        const int d = std::abs(now[i] - before[i]);
        change += static_cast<unsigned>(d < 128 ? d : 256 - d);
    }
    for (int y = 0; y < AREA_H; ++y) {
        const Uint8 *row = &now[static_cast<std::size_t>(y) * AREA_W * 3];
        for (int i = 0; i < (AREA_W - 1) * 3; ++i)
            neighbours += static_cast<unsigned>(std::abs(row[i] - row[i + 3]));
    }
    s.change += static_cast<double>(change) / CELLS;
    s.neighbours += static_cast<double>(neighbours) / ((AREA_W - 1) * AREA_H * 3);
    ++s.frames;
}

} // namespace

// Init seeds the generator from the clock: here the clock says the seed.
extern "C" time_t __wrap_time(time_t *t)
{
    if (t)
        *t = seed;
    return seed;
}

int main(int argc, char *argv[])
{
    long frames = 180, seed_value = 1;
    bool goal = false;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--help" || flag == "-h")
            return finish_output("lookcheck", usage(stdout, 0));
        if (flag == "--goal") {
            goal = true;
            continue;
        }
        if ((flag == "-f" || flag == "-s") && i + 1 < argc) {
            if (!number(argv[i + 1], flag == "-f" ? 1 : 0, flag == "-f" ? 1000000 : 0x7FFFFFFF,
                        flag == "-f" ? frames : seed_value)) {
                std::fprintf(stderr, "lookcheck: bad %s %s\n", argv[i], argv[i + 1]);
                return usage(stderr, 2);
            }
            ++i;
            continue;
        }
        std::fprintf(stderr, "lookcheck: %s %s\n", flag.c_str(),
                     flag == "-f" || flag == "-s" ? "needs a value" : "is not an option");
        return usage(stderr, 2);
    }
    seed = static_cast<time_t>(seed_value);

    if (!Init()) { // SDL's error says which picture it could not use, and why
        std::fprintf(stderr, "lookcheck: %s\n", SDL_GetError());
        release_pictures();
        return 1;
    }
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> screen(
        SDL_CreateRGBSurface(SDL_SWSURFACE, SCREEN_W, SCREEN_H, 32, 0xFF0000, 0x00FF00, 0x0000FF, 0), SDL_FreeSurface);
    if (!screen) {
        std::fprintf(stderr, "lookcheck: couldn't make a %dx%d surface: %s\n", SCREEN_W, SCREEN_H, SDL_GetError());
        release_pictures();
        return 1;
    }
    front = screen.get();
    // The frame before the first: the working image as Init left it.
    Cells now(CELLS), before(CELLS);
    for (int y = 0; y < AREA_H; ++y)
        for (int x = 0; x < AREA_W; ++x)
            for (int c = 0; c < 3; ++c)
                before[(static_cast<std::size_t>(y) * AREA_W + x) * 3 + c] = back_buffer[x][y][c];

    std::printf("lookcheck: %ld frame steps of each drift, seed %ld, over columns 0-%d and rows 0-%d\n", frames,
                seed_value, AREA_W - 1, AREA_H - 1);
    std::printf("drift    drift  change  neighbours\n");
    bool met = true;
    const char *names[3] = {"red", "green", "blue"};
    for (int c = 0; c < 3; ++c) {
        fade_r = c == 0, fade_g = c == 1, fade_b = c == 2;
        Sums s;
        for (long n = 0; n < frames; ++n) {
            VennickSaysOmbrelIt(front);
            read_area(front, now);
            add_frame(now, before, s);
            now.swap(before);
        }
        // the last frame is in before now
        const double drift = channel_mean(before, c) -
                             (channel_mean(before, (c + 1) % 3) + channel_mean(before, (c + 2) % 3)) / 2;
        const double change = s.change / s.frames, neighbours = s.neighbours / s.frames;
        std::printf("%-6s %+7.1f %7.1f %11.1f\n", names[c], drift, change, neighbours);
        met = met && drift >= GOAL_DRIFT && change >= GOAL_CHANGE_LOW && change <= GOAL_CHANGE_HIGH &&
              neighbours <= GOAL_NEIGHBOURS;
    }
    std::printf("goal (drift at least %.0f, change %.0f to %.0f, neighbours at most %.0f): %s\n", GOAL_DRIFT,
                GOAL_CHANGE_LOW, GOAL_CHANGE_HIGH, GOAL_NEIGHBOURS, met ? "met" : "missed");
    front = nullptr;
    release_pictures();
    return finish_output("lookcheck", goal && !met ? 1 : 0); // its figures are its result
}
