// kvfshow: tells what a .kvf font file holds and draws a sample of it.
//
// Usage: kvfshow FONT.kvf [OUT.bmp [TEXT]]
// Prints the header's fields and whether the font loads, and why not. With
// OUT.bmp it draws TEXT (or a sample of every printable code) at the font's
// own size with SDL_PrintText, and two lines scaled x2 and x3 with
// SDL_PrintTextScaled, white and coloured on black, into a 24-bit BMP.
#include "kvfont.h"
#include "new_file.h"

#include <SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr const char *SAMPLE = "The quick brown fox jumps over the lazy dog.\n"
                               "0123456789 !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~\n"
                               "Loading... Snap Shot Saved.";

constexpr const char *USAGE = "usage: kvfshow FONT.kvf [OUT.bmp [TEXT]]\n";

int usage()
{
    std::fputs(USAGE, stderr);
    return 2;
}

// Reports the header as the loader reads it; returns false when the file can't be read.
bool describe(const char *path)
{
    std::string error;
    std::FILE *f = plain_input(path, error) ? std::fopen(path, "rb") : nullptr;
    if (!f) {
        std::fprintf(stderr, "kvfshow: couldn't open %s: %s\n", path, error.empty() ? std::strerror(errno) : error.c_str());
        return false;
    }
    unsigned char b[16] = {};
    const size_t got = std::fread(b, 1, sizeof b, f);
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fclose(f);
    const auto field = [&](int i) {
        return static_cast<uint32_t>(b[4 * i] | b[4 * i + 1] << 8 | b[4 * i + 2] << 16 | uint32_t(b[4 * i + 3]) << 24);
    };
    const int32_t magic = static_cast<int32_t>(field(0)), height = static_cast<int32_t>(field(2));
    const uint32_t width = field(1);
    std::printf("%s: %ld bytes%s\n", path, size, got < 16 ? " (header cut short: missing bytes read as 0)" : "");
    std::printf("magic        %d%s\n", magic, magic == KVF_MAGIC ? "" : " (not a .kvf font: it must be -100)");
    std::printf("width        %u%s\n", width, width > KVF_MAX_SIZE ? " (more than 250 read unsigned)" : "");
    std::printf("height       %d%s\n", height,
                height > KVF_MAX_SIZE ? " (more than 250)" : height <= 0 ? " (no cells: draws nothing)" : "");
    std::printf("default cell %d\n", static_cast<int32_t>(field(3)));
    if (magic == KVF_MAGIC && width <= KVF_MAX_SIZE && height > 0 && width > 0) {
        const long long complete = 16 + 512LL * width * height;
        std::printf("cell data    %lld bytes expected, %s\n", complete - 16,
                    size == complete ? "complete" : size < complete ? "cut short: the rest keep the default" : "followed by bytes that are not read");
    }
    return true;
}

bool render(SDL_Font *font, const char *out, const char *text)
{
    const int h = font->height > 0 ? font->height : 1;
    int lines = 1;
    for (const char *p = text; *p; ++p)
        lines += *p == '\n';
    const int own_height = 8 + (lines + 1) * h, scaled_height = 2 * h + 3 * h + 24;
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface(
        SDL_CreateRGBSurface(SDL_SWSURFACE, 640, own_height + scaled_height, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0),
        SDL_FreeSurface);
    if (!surface) {
        std::fprintf(stderr, "kvfshow: couldn't make a surface: %s\n", SDL_GetError());
        return false;
    }
    SDL_Surface *s = surface.get();
    SDL_FillRect(s, nullptr, 0);
    if (SDL_PrintText(s, font, 4, 4, SDL_MapRGB(s->format, 255, 255, 255), text) == 1)
        std::printf("the text reached the bottom of the picture and was stopped\n");
    SDL_PrintTextScaled(s, font, 4, own_height, 2 * font->width, 2 * h, SDL_MapRGB(s->format, 255, 255, 0),
                        "Snap Shot Saved. x2");
    SDL_PrintTextScaled(s, font, 4, own_height + 2 * h + 8, 3 * font->width, 3 * h,
                        SDL_MapRGB(s->format, 255, 0, 0), "Loading... x3");
    std::string error;
    if (!save_bmp_file(s, out, error)) { // an old picture at out stays
        std::fprintf(stderr, "kvfshow: couldn't write %s: %s\n", out, error.c_str());
        return false;
    }
    std::printf("drew a sample into %s (%d x %d)\n", out, s->w, s->h);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(USAGE, stdout);
        return finish_output("kvfshow", 0);
    }
    if (argc < 2 || argc > 4)
        return usage();
    if (!describe(argv[1]))
        return 1;
    SDL_Font *font = SDL_InitFont(argv[1]);
    std::printf("loads        %s\n", font ? "yes" : "no");
    if (!font)
        return 1;
    const bool ok = argc < 3 || render(font, argv[2], argc == 4 ? argv[3] : SAMPLE);
    SDL_FreeFont(font);
    return finish_output("kvfshow", ok ? 0 : 1); // what it tells is its result
}
