// pictures.h: four random 24-bit pictures and the screens the benchmarks draw into.
#ifndef BENCH_PICTURES_H
#define BENCH_PICTURES_H

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace bench {

// Writes img1.bmp to img4.bmp of random colours into a new folder and moves
// into it, so that Init() finds them. Returns the folder.
inline std::string write_random_pictures()
{
    char folder[] = "/tmp/omss-bench-XXXXXX";
    if (!mkdtemp(folder) || chdir(folder) != 0) {
        std::perror("omss bench: temporary folder");
        std::exit(1);
    }
    uint32_t state = 12345;
    for (int i = 1; i <= 4; ++i) {
        SDL_Surface *s = SDL_CreateRGBSurface(SDL_SWSURFACE, 480, 272, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0);
        for (int y = 0; y < 272; ++y)
            for (int x = 0; x < 480 * 3; ++x) {
                state = state * 1664525u + 1013904223u;
                static_cast<Uint8 *>(s->pixels)[y * s->pitch + x] = static_cast<Uint8>(state >> 24);
            }
        if (SDL_SaveBMP(s, ("img" + std::to_string(i) + ".bmp").c_str()) != 0) {
            std::fprintf(stderr, "omss bench: couldn't write a picture: %s\n", SDL_GetError());
            std::exit(1);
        }
        SDL_FreeSurface(s);
    }
    return folder;
}

inline void remove_pictures(const std::string &folder)
{
    for (int i = 1; i <= 4; ++i)
        std::remove((folder + "/img" + std::to_string(i) + ".bmp").c_str());
    rmdir(folder.c_str());
}

// The handheld's screen is 32 bits per pixel; this one has X11's byte order.
inline SDL_Surface *screen32()
{
    return SDL_CreateRGBSurface(SDL_SWSURFACE, 480, 272, 32, 0xFF0000, 0x00FF00, 0x0000FF, 0);
}

// An 8-bit paletted screen, as SDL's dummy driver gives.
inline SDL_Surface *screen8()
{
    SDL_Surface *s = SDL_CreateRGBSurface(SDL_SWSURFACE, 480, 272, 8, 0, 0, 0, 0);
    SDL_Color colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = {Uint8(i & 0xE0), Uint8((i << 3) & 0xE0), Uint8((i << 6) & 0xC0), 0};
    SDL_SetColors(s, colours, 0, 256);
    return s;
}

} // namespace bench

#endif
