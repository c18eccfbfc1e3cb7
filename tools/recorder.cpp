// recorder: runs the effect's own Init and frame step headless on a 32-bit
// surface and writes every n-th frame as a BMP, for pictures of the effect.
//
// Usage: recorder [-f FRAMES] [-e EVERY] [-s SEED] [-d DRIFTS] [--] FOLDER
//   FRAMES  frame steps to run (default 240)
//   EVERY   write every EVERY-th frame (default 4), as FOLDER/frame00001.bmp on
//   SEED    the random seed (default 1): the same seed gives the same frames
//   DRIFTS  letters r, g, b: the drift colour for equal parts of the run (default rgb)
// The pictures img1.bmp to img4.bmp are read from the current folder, as the
// program reads them. A frame file replaces an older one only when it is whole.
#include "effect.h"
#include "new_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace {

time_t seed = 1;

int usage()
{
    std::fprintf(stderr, "usage: recorder [-f FRAMES] [-e EVERY] [-s SEED] [-d DRIFTS] [--] FOLDER\n"
                         "  DRIFTS: letters r, g and b, the drift colour for equal parts of the run\n");
    return 2;
}

bool number(const char *text, long low, long &out)
{
    char *end = nullptr;
    out = std::strtol(text, &end, 10);
    return *text && !*end && out >= low;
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
    long frames = 240, every = 4, seed_value = 1;
    std::string drifts = "rgb";
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--") {
            ++i;
            break;
        }
        if (i + 1 == argc) {
            std::fprintf(stderr, "recorder: %s needs a value\n", argv[i]);
            return usage();
        }
        bool ok = true;
        if (flag == "-f")
            ok = number(argv[i + 1], 1, frames);
        else if (flag == "-e")
            ok = number(argv[i + 1], 1, every);
        else if (flag == "-s")
            ok = number(argv[i + 1], 0, seed_value);
        else if (flag == "-d")
            ok = (drifts = argv[i + 1]).find_first_not_of("rgb") == std::string::npos && !drifts.empty();
        else
            ok = false;
        if (!ok) {
            std::fprintf(stderr, "recorder: bad %s %s\n", argv[i], argv[i + 1]);
            return usage();
        }
    }
    if (i != argc - 1)
        return usage();
    const std::string folder = argv[i];
    struct stat st;
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "recorder: no folder %s\n", folder.c_str());
        return 1;
    }
    seed = static_cast<time_t>(seed_value);

    if (!Init()) { // SDL's error says which picture it could not use, and why
        std::fprintf(stderr, "recorder: %s\n", SDL_GetError());
        return 1;
    }
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> screen(
        SDL_CreateRGBSurface(SDL_SWSURFACE, SCREEN_W, SCREEN_H, 32, 0xFF0000, 0x00FF00, 0x0000FF, 0), SDL_FreeSurface);
    if (!screen) {
        std::fprintf(stderr, "recorder: couldn't make a %dx%d surface: %s\n", SCREEN_W, SCREEN_H, SDL_GetError());
        return 1;
    }
    front = screen.get();
    int written = 0, status = 0;
    for (long frame = 0; frame < frames && status == 0; ++frame) {
        const char drift = drifts[static_cast<size_t>(frame * static_cast<long>(drifts.size()) / frames)];
        fade_r = drift == 'r', fade_g = drift == 'g', fade_b = drift == 'b';
        VennickSaysOmbrelIt(front);
        if ((frame + 1) % every != 0)
            continue;
        char name[32];
        std::snprintf(name, sizeof name, "/frame%05d.bmp", ++written);
        std::string error;
        if (!save_bmp_file(front, folder + name, error)) {
            std::fprintf(stderr, "recorder: couldn't write %s%s: %s\n", folder.c_str(), name, error.c_str());
            status = 1;
        }
    }
    front = nullptr;
    release_pictures();
    if (status == 0)
        std::printf("recorder: %d frames written to %s\n", written, folder.c_str());
    return status;
}
