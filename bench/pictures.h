// pictures.h: four random 24-bit pictures and the screens the benchmarks draw into.
#ifndef BENCH_PICTURES_H
#define BENCH_PICTURES_H

#include "support.h"

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace bench {

// Writes img1.bmp to img4.bmp of random-looking colours (the tests' own
// pictures) into a new folder and moves into it, so that Init() finds them.
// Returns the folder.
inline std::string write_random_pictures()
{
    char folder[] = "/tmp/omss-bench-XXXXXX";
    if (!mkdtemp(folder) || chdir(folder) != 0) {
        std::perror("omss bench: temporary folder");
        std::exit(1);
    }
    support::write_pictures(folder, support::noise);
    return folder;
}

inline void remove_pictures(const std::string &folder)
{
    for (int i = 1; i <= 4; ++i)
        std::remove((folder + "/img" + std::to_string(i) + ".bmp").c_str());
    rmdir(folder.c_str());
}

// A 32-bit screen in X11's byte order, as the desktop's.
inline SDL_Surface *screen32()
{
    return SDL_CreateRGBSurface(SDL_SWSURFACE, 480, 272, 32, 0xFF0000, 0x00FF00, 0x0000FF, 0);
}

// The handheld's screen: 32 bits, red in the low byte, rows 2,048 bytes apart
// from a cache line on. There is one: its pixels are this function's.
inline SDL_Surface *handheld_screen()
{
    alignas(64) static uint8_t rows[2048 * 272];
    return SDL_CreateRGBSurfaceFrom(rows, 480, 272, 32, 2048, 0x0000FF, 0x00FF00, 0xFF0000, 0);
}

// An 8-bit paletted screen, as SDL's dummy driver gives, with the tests'
// palette, or the 256 colours colour gives.
inline SDL_Surface *screen8(SDL_Color (*colour)(int i) = nullptr)
{
    SDL_Surface *s = SDL_CreateRGBSurface(SDL_SWSURFACE, 480, 272, 8, 0, 0, 0, 0);
    if (colour)
        support::set_colours(s, colour);
    else
        support::set_palette8(s);
    return s;
}

} // namespace bench

#endif
