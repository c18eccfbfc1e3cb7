// mkpictures: writes the four pictures of a look, img1.bmp to img4.bmp.
//
// Usage: mkpictures [--look NAME] FOLDER
// Each is a 24-bit 480 x 272 BMP computed from a formula (looks.cpp), so
// every build makes the same bytes. The default look is the first, "calm".
// Pictures that flash (storm's) get the warning on stderr; the status stays 0.
#include "look_pictures.h"
#include "looks.h"
#include "new_file.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int usage(std::FILE *to, int status)
{
    std::fprintf(to, "usage: mkpictures [--look NAME] FOLDER\n"
                     "  writes a look's img1.bmp to img4.bmp into FOLDER; the looks (default %s):\n",
                 looks::list[0].name);
    for (const looks::Look &look : looks::list)
    {
        std::fprintf(to, "  %-6s %s\n", look.name, look.about);
        if (look.flashes)
            std::fprintf(to, "         (%s)\n", looks::FLASHES);
    }
    return status;
}

} // namespace

int main(int argc, char *argv[])
{
    const char *name = looks::list[0].name, *folder = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0)
            return usage(stdout, 0);
        if (std::strcmp(argv[i], "--look") == 0 && i + 1 < argc) {
            name = argv[++i];
            if (!looks::find_look(name)) {
                std::fprintf(stderr, "mkpictures: there is no look called \"%s\"\n", name);
                return usage(stderr, 2);
            }
        } else if (!folder && std::strcmp(argv[i], "--look") != 0) {
            folder = argv[i];
        } else {
            return usage(stderr, 2);
        }
    }
    if (!folder)
        return usage(stderr, 2);
    SDL_Surface *pictures[4];
    if (!make_look_pictures(name, pictures)) {
        std::fprintf(stderr, "mkpictures: %s\n", SDL_GetError());
        return 1;
    }
    if (surfaces_flash(pictures))
        std::fprintf(stderr, "mkpictures: %s\n", looks::FLASH_WARNING);
    bool written = true;
    for (int i = 0; i < 4; ++i) {
        const std::string path = std::string(folder) + "/img" + std::to_string(i + 1) + ".bmp";
        std::string error;
        if (written && !save_bmp_file(pictures[i], path, error)) {
            std::fprintf(stderr, "mkpictures: couldn't write %s: %s\n", path.c_str(), error.c_str());
            written = false;
        }
    }
    for (SDL_Surface *picture : pictures)
        SDL_FreeSurface(picture);
    return written ? 0 : 1;
}
