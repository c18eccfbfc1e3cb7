// recorder: runs the effect's own Init and frame step headless on a 32-bit
// surface and writes every n-th frame as a BMP, for pictures of the effect.
//
// Usage: recorder [-f FRAMES] [-e EVERY] [-s SEED] [-d DRIFTS] [--] FOLDER
//   FRAMES  frame steps to run (default 240)
//   EVERY   write every EVERY-th frame (default 4), as FOLDER/frame00001.bmp on
//   SEED    the random seed, 0 to 4294967295 (default 1): the same seed gives the same frames
//   DRIFTS  letters r, g, b: the drift colour for equal parts of the run (default rgb)
// The pictures img1.bmp to img4.bmp are read from the current folder, as the
// program reads them. A frame file replaces an older one only when it is complete,
// and frames an earlier, longer recording left in FOLDER are removed, so the
// folder holds this recording alone.
#include "effect.h"
#include "fixed_clock.h"
#include "new_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace {

constexpr const char *USAGE =
    "usage: recorder [-f FRAMES] [-e EVERY] [-s SEED] [-d DRIFTS] [--] FOLDER\n"
    "  FRAMES: frame steps to run (default 240); EVERY: write every EVERY-th (default 4)\n"
    "  SEED: 0 to 4294967295 (default 1); DRIFTS: letters r, g and b, the drift colour\n"
    "  for equal parts of the run (default rgb)\n";

int usage()
{
    std::fputs(USAGE, stderr);
    return 2;
}

// A whole number from low to high, nothing else: no sign games, no overflow.
bool number(const char *text, long long low, long long high, long long &out)
{
    if (*text < '0' || *text > '9')
        return false;
    char *end = nullptr;
    errno = 0;
    out = std::strtoll(text, &end, 10);
    return !*end && errno == 0 && out >= low && out <= high;
}

constexpr const char *FRAME_NAME = "/frame%05d.bmp";

// Removes the frames after the last one this run wrote, left by an earlier
// recording; only plain files with a frame's name. Returns how many went.
int remove_older_frames(const std::string &folder, int written)
{
    int removed = 0;
    for (int n = written + 1; n <= 99999; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, FRAME_NAME, n);
        struct stat st;
        if (lstat((folder + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            break; // frames are numbered without gaps
        if (std::remove((folder + name).c_str()) == 0)
            ++removed;
    }
    return removed;
}

} // namespace

int main(int argc, char *argv[])
{
    long long frames = 240, every = 4, seed_value = 1;
    std::string drifts = "rgb";
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--") {
            ++i;
            break;
        }
        if (flag == "--help" || flag == "-h") {
            std::fputs(USAGE, stdout);
            return finish_output("recorder", 0);
        }
        if (i + 1 == argc) {
            std::fprintf(stderr, "recorder: %s needs a value\n", argv[i]);
            return usage();
        }
        bool ok = true;
        if (flag == "-f")
            ok = number(argv[i + 1], 1, 99999LL * 1000, frames);
        else if (flag == "-e")
            ok = number(argv[i + 1], 1, 99999LL * 1000, every);
        else if (flag == "-s") // srand takes an unsigned int
            ok = number(argv[i + 1], 0, UINT32_MAX, seed_value);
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
    if (frames < every) {
        std::fprintf(stderr, "recorder: -f %lld with -e %lld writes no frame: FRAMES must be at least EVERY\n", frames,
                     every);
        return usage();
    }
    if (frames / every > 99999) {
        std::fprintf(stderr, "recorder: -f %lld with -e %lld writes more than 99999 frames\n", frames, every);
        return usage();
    }
    const std::string folder = argv[i];
    struct stat st;
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "recorder: no folder %s\n", folder.c_str());
        return 1;
    }
    set_fixed_time(static_cast<time_t>(seed_value)); // the clock Init seeds the generator from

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
    for (long long frame = 0; frame < frames && status == 0; ++frame) {
        const char drift = drifts[static_cast<size_t>(frame * static_cast<long long>(drifts.size()) / frames)];
        fade_r = drift == 'r', fade_g = drift == 'g', fade_b = drift == 'b';
        VennickSaysOmbrelIt(front);
        if ((frame + 1) % every != 0)
            continue;
        char name[32];
        std::snprintf(name, sizeof name, FRAME_NAME, ++written);
        std::string error;
        if (!save_bmp_file(front, folder + name, error)) {
            std::fprintf(stderr, "recorder: couldn't write %s%s: %s\n", folder.c_str(), name, error.c_str());
            status = 1;
        }
    }
    front = nullptr;
    release_pictures();
    if (status == 0) {
        const int removed = remove_older_frames(folder, written);
        std::printf("recorder: %d frames written to %s", written, folder.c_str());
        if (removed)
            std::printf(", %d older frames after them removed", removed);
        std::printf("\n");
    }
    return finish_output("recorder", status);
}
