// mkpictures: writes the four pictures of a look, img1.bmp to img4.bmp.
//
// Usage: mkpictures [--look NAME] FOLDER
//        mkpictures --flashes FOLDER
// Each is a 24-bit 480 x 272 BMP computed from a formula (looks.cpp), so
// every build makes the same bytes. The default look is the first, "calm".
// Pictures that flash (storm's) get the warning on stderr; the status stays 0.
// All four are replaced or none is. --flashes writes nothing: it prints
// "flashes" or "calm" for the img1.bmp to img4.bmp in FOLDER, as the program
// decides it at start (looks.h's pictures_flash), for tools/own-pictures.
#include "effect.h"
#include "look_pictures.h"
#include "looks.h"
#include "new_file.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

int usage(std::FILE *to, int status)
{
    std::fprintf(to, "usage: mkpictures [--look NAME] FOLDER | --flashes FOLDER\n"
                     "  writes a look's img1.bmp to img4.bmp into FOLDER, or with --flashes prints whether\n"
                     "  the effect flashes on those in FOLDER (\"flashes\" or \"calm\"); the looks (default %s):\n",
                 looks::list[0].name);
    for (const looks::Look &look : looks::list)
    {
        std::fprintf(to, "  %-6s %s\n", look.name, look.about);
        if (look.flashes)
            std::fprintf(to, "         (%s)\n", looks::FLASHES);
    }
    return status;
}

// Writes the four pictures, each complete beside its old one, then renames all
// into place: all four are replaced, or (but for a rename that fails, which
// is said) none is.
bool write_pictures(const std::string &folder, SDL_Surface *const pictures[4])
{
    // As own-pictures does: a link in the way is neither written through nor replaced.
    for (int i = 1; i <= 4; ++i) {
        const std::string path = folder + "/" + PICTURE_NAMES[i - 1];
        struct stat s;
        if (lstat(path.c_str(), &s) == 0 && S_ISLNK(s.st_mode)) {
            std::fprintf(stderr, "mkpictures: %s is a link: a picture is never written through one, nor put in its"
                                 " place; move it away first\n", path.c_str());
            return false;
        }
    }
    NewFile files[4];
    std::string error;
    int begun = 0;
    for (; begun < 4; ++begun) {
        const std::string path = folder + "/" + PICTURE_NAMES[begun];
        if (!begin_file(files[begun], path, error)) {
            std::fprintf(stderr, "mkpictures: couldn't write %s: %s; no picture was replaced\n", path.c_str(),
                         error.c_str());
            break;
        }
    }
    bool written = begun == 4;
    for (int i = 0; written && i < 4; ++i) {
        written = write_bmp(pictures[i], files[i], error);
        if (!written)
            std::fprintf(stderr, "mkpictures: couldn't write %s: %s; no picture was replaced\n",
                         files[i].path.c_str(), error.c_str());
    }
    if (!written) {
        for (int i = 0; i < begun; ++i)
            drop_file(files[i]);
        return false;
    }
    for (int i = 0; i < 4; ++i) {
        if (!place_file(files[i], error)) {
            const std::string replaced = i == 0   ? std::string("no picture was replaced")
                                         : i == 1 ? std::string("only ") + PICTURE_NAMES[0] + " was replaced"
                                                  : std::string("only ") + PICTURE_NAMES[0] + " to " +
                                                        PICTURE_NAMES[i - 1] + " were replaced";
            std::fprintf(stderr, "mkpictures: couldn't move %s into place: %s; %s\n", files[i].path.c_str(),
                         error.c_str(), replaced.c_str());
            for (int j = i + 1; j < 4; ++j)
                drop_file(files[j]);
            return false;
        }
    }
    return true;
}

// Prints whether the pictures in folder flash: 0, or 1 having said why one
// can't be read.
int tell_flashes(const std::string &folder)
{
    SDL_Surface *pictures[4] = {};
    int status = 0;
    for (int i = 0; i < 4 && status == 0; ++i) {
        const std::string path = folder + "/" + PICTURE_NAMES[i];
        pictures[i] = SDL_LoadBMP(path.c_str());
        if (!pictures[i]) {
            std::fprintf(stderr, "mkpictures: couldn't read %s: %s\n", path.c_str(), SDL_GetError());
            status = 1;
        } else if (pictures[i]->format->BitsPerPixel != 24 || pictures[i]->w < looks::W || pictures[i]->h < looks::H) {
            std::fprintf(stderr, "mkpictures: %s is not a 24-bit BMP of at least %d x %d pixels\n", path.c_str(),
                         looks::W, looks::H);
            status = 1;
        }
    }
    if (status == 0)
        std::printf("%s\n", surfaces_flash(pictures) ? "flashes" : "calm");
    for (SDL_Surface *picture : pictures)
        SDL_FreeSurface(picture);
    return status;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 3 && std::strcmp(argv[1], "--flashes") == 0)
        return finish_output("mkpictures", tell_flashes(argv[2]));
    const char *name = looks::list[0].name, *folder = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0)
            return finish_output("mkpictures", usage(stdout, 0));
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
    const bool written = write_pictures(folder, pictures);
    for (SDL_Surface *picture : pictures)
        SDL_FreeSurface(picture);
    return written ? 0 : 1;
}
