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
// With --flashes it counts instead the flashes of the whole screen (flashes.h)
// over the black screen before the first frame, the frames of each drift and
// then FRAMES more with the drift keys pressed in turn every 10 frames, and
// prints the worst second's opposing changes, general and red.
//
// Usage: lookcheck [-f FRAMES] [-s SEED] [--goal] [--flashes]
//   FRAMES     frame steps of each drift (default 180, 3 s at 60 a second)
//   SEED       the random seed through the clock Init reads (default 1)
//   --goal     exit 1 unless every drift reaches 40 levels, changes 1 to 15
//              levels a frame and has neighbours within 12 levels; with
//              --flashes, unless no second has more than three flashes
#include "effect.h"
#include "fixed_clock.h"
#include "flashes.h"
#include "new_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

// The cells the smoothing writes; the columns right of them and the bottom row
// only ever have pictures added, so they stay grainy whatever the pictures.
constexpr int AREA_W = 439, AREA_H = 271;

constexpr double GOAL_DRIFT = 40, GOAL_CHANGE_LOW = 1, GOAL_CHANGE_HIGH = 15, GOAL_NEIGHBOURS = 12;

int usage(FILE *to, int status)
{
    std::fprintf(to, "usage: lookcheck [-f FRAMES] [-s SEED] [--goal] [--flashes]\n"
                     "  runs the effect on img1.bmp to img4.bmp in this folder, FRAMES (default 180)\n"
                     "  frame steps of each drift, and prints its drift, change and neighbours;\n"
                     "  --flashes: the most flashes in a second instead, keys pressed at the end\n");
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

// Reads the top-left w x h of the screen, a 32-bit surface of red 0xFF0000,
// green 0x00FF00, blue 0x0000FF, into out: rows top first, red, green, blue.
void read_screen(const SDL_Surface *screen, int w, int h, Uint8 *out)
{
    for (int y = 0; y < h; ++y) {
        const Uint8 *row = static_cast<const Uint8 *>(screen->pixels) + y * screen->pitch;
        for (int x = 0; x < w; ++x, out += 3) {
            Uint32 v;
            std::memcpy(&v, row + 4 * x, sizeof v);
            out[0] = static_cast<Uint8>(v >> 16), out[1] = static_cast<Uint8>(v >> 8), out[2] = static_cast<Uint8>(v);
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

// The drift, change and neighbours of each drift in turn.
bool drift_figures(long frames, long seed_value)
{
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
            read_screen(front, AREA_W, AREA_H, now.data());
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
    return met;
}

void print_worst(const char *kind, const flashes::Worst &w)
{
    std::printf("%-8s %2d opposing changes (%4.1f flashes)", kind, w.changes, w.changes / 2.0);
    if (w.frame >= 0)
        std::printf(" in frames %ld-%ld, over columns %d-%d and rows %d-%d",
                    std::max(0L, w.frame - flashes::SECOND + 1), w.frame, w.x, w.x + flashes::REGION_W - 1, w.y,
                    w.y + flashes::REGION_H - 1);
    std::printf("\n");
}

// The flashes of a run as a person sees it: the black screen before the first
// frame, each drift in turn, then the drift keys pressed every 10 frames.
bool flash_figures(long frames, long seed_value)
{
    static_assert(flashes::W == SCREEN_W && flashes::H == SCREEN_H, "the measure takes whole frames");
    constexpr long PRESS_EVERY = 10;
    std::vector<Uint8> rgb(static_cast<std::size_t>(SCREEN_W) * SCREEN_H * 3, 0);
    flashes::Measure m;
    flashes::start(m);
    flashes::add_frame(m, rgb.data()); // black
    for (long n = 0; n < 4 * frames; ++n) {
        const long part = n / frames;
        const int colour = part < 3 ? static_cast<int>(part) : static_cast<int>((n - 3 * frames) / PRESS_EVERY % 3);
        fade_r = colour == 0, fade_g = colour == 1, fade_b = colour == 2;
        VennickSaysOmbrelIt(front);
        read_screen(front, SCREEN_W, SCREEN_H, rgb.data());
        flashes::add_frame(m, rgb.data());
    }
    std::printf("lookcheck: flashes in frames 0-%ld (0 black, then %ld frame steps of each drift and %ld with a\n"
                "drift key pressed every %ld), seed %ld, in any second (%d frames) of any %d x %d region\n",
                m.frames - 1, frames, frames, PRESS_EVERY, seed_value, flashes::SECOND, flashes::REGION_W,
                flashes::REGION_H);
    print_worst("general", m.general);
    print_worst("red", m.red);
    const bool met = !flashes::over(m.general) && !flashes::over(m.red);
    std::printf("limit (at most 3 flashes, %d opposing changes, in a second): %s\n", flashes::MOST_CHANGES,
                met ? "met" : "over");
    return met;
}

} // namespace

int main(int argc, char *argv[])
{
    long frames = 180, seed_value = 1;
    bool goal = false, flash = false;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--help" || flag == "-h")
            return finish_output("lookcheck", usage(stdout, 0));
        if (flag == "--goal" || flag == "--flashes") {
            (flag == "--goal" ? goal : flash) = true;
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
    set_fixed_time(static_cast<time_t>(seed_value)); // the clock Init seeds the generator from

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
    const bool met = flash ? flash_figures(frames, seed_value) : drift_figures(frames, seed_value);
    front = nullptr;
    release_pictures();
    return finish_output("lookcheck", goal && !met ? 1 : 0); // its figures are its result
}
