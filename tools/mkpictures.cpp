// mkpictures: writes the four pictures of a look, img1.bmp to img4.bmp.
//
// Usage: mkpictures [--look NAME] FOLDER
// Each is a 24-bit 480 x 272 BMP computed from a formula (looks.cpp), so
// every build makes the same bytes. The default look is the first, "calm".
// Pictures that flash (storm's) get the warning on stderr; the status stays 0.
#include "looks.h"
#include "new_file.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

int usage(std::FILE *to, int status)
{
    std::fprintf(to, "usage: mkpictures [--look NAME] FOLDER\n"
                     "  writes a look's img1.bmp to img4.bmp into FOLDER; the looks (default %s):\n",
                 looks::list[0].name);
    for (const looks::Look &look : looks::list)
        std::fprintf(to, "  %-6s %s\n", look.name, look.about);
    return status;
}

bool write_picture(const std::string &path, const uint8_t *rgb)
{
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface(
        SDL_CreateRGBSurface(SDL_SWSURFACE, looks::W, looks::H, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0),
        SDL_FreeSurface);
    if (!surface) {
        std::fprintf(stderr, "mkpictures: couldn't create a %dx%d surface: %s\n", looks::W, looks::H, SDL_GetError());
        return false;
    }
    for (int y = 0; y < looks::H; ++y) {
        Uint8 *row = static_cast<Uint8 *>(surface->pixels) + y * surface->pitch;
        for (int x = 0; x < looks::W; ++x, rgb += 3) {
            const Uint32 v = SDL_MapRGB(surface->format, rgb[0], rgb[1], rgb[2]);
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
    std::vector<uint8_t> bytes(4 * looks::PICTURE_BYTES);
    uint8_t *const pictures[4] = {&bytes[0], &bytes[looks::PICTURE_BYTES], &bytes[2 * looks::PICTURE_BYTES],
                                  &bytes[3 * looks::PICTURE_BYTES]};
    if (!looks::make_look(name, pictures))
        return usage(stderr, 2);
    for (int i = 0; i < 4; ++i) {
        if (!write_picture(std::string(folder) + "/img" + std::to_string(i + 1) + ".bmp", pictures[i]))
            return 1;
    }
    const looks::PictureBytes made[4] = {looks::plain_picture(pictures[0]), looks::plain_picture(pictures[1]),
                                         looks::plain_picture(pictures[2]), looks::plain_picture(pictures[3])};
    if (looks::pictures_flash(made))
        std::fprintf(stderr, "mkpictures: %s\n", looks::FLASH_WARNING);
    return 0;
}
