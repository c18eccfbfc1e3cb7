// kvfont_fuzz: feeds arbitrary bytes to the font loader through a file and draws
// text with whatever loads, at its own size and scaled, into small surfaces of
// every depth. The last bytes of the input also choose where and how big.
#include "kvfont.h"

#include <SDL.h>

#include <cassert>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

SDL_Surface *surfaces[4]; // 8, 16, 24 and 32 bits, 64 x 48

const std::string &font_path()
{
    static const std::string path = "/tmp/kvfont-fuzz-" + std::to_string(getpid()) + ".kvf";
    return path;
}

std::string all_codes()
{
    std::string text;
    for (int c = 1; c < 256; ++c)
        text += static_cast<char>(c);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    const int bits[4] = {8, 16, 24, 32};
    for (int i = 0; i < 4; ++i)
        surfaces[i] = SDL_CreateRGBSurface(SDL_SWSURFACE, 64, 48, bits[i], 0, 0, 0, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::FILE *f = std::fopen(font_path().c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    SDL_Font *font = SDL_InitFont(font_path().c_str());
    if (!font)
        return 0;

    const auto tail = [&](size_t i) { return size > i ? data[size - 1 - i] : 0; };
    const int x = static_cast<int8_t>(tail(0)), y = static_cast<int8_t>(tail(1));
    const int drawn_w = tail(2) % 48 - 8, drawn_h = tail(3) % 48 - 8;
    SDL_Surface *s = surfaces[tail(4) % 4];
    std::string text(reinterpret_cast<const char *>(data + (size > 24 ? size - 24 : 0)), size > 24 ? 24 : size);
    text = text.c_str(); // up to the first NUL

    static const std::string every = all_codes();
    SDL_PrintText(s, font, x, y, 0xFFFFFFFF, text.c_str());
    SDL_PrintText(s, font, x, y, 0x12345678, every.c_str());
    SDL_PrintTextScaled(s, font, x, y, drawn_w, drawn_h, 0xFFFFFFFF, text.c_str());
    SDL_PrintTextScaled(s, font, -x, -y, drawn_h, drawn_w, 0x87654321, every.c_str());

    const int huge = (1 << 24) + tail(5) * 977 + 1;
    if (font->width > 0) {
        const int fx = SDL_GetFX(font, huge - 1 - tail(6), huge);
        assert(fx >= 0 && fx < font->width);
        (void)fx;
    }
    if (font->height > 0) {
        const int fz = SDL_GetFZ(font, huge - 1 - tail(7), huge);
        assert(fz >= 0 && fz < font->height);
        (void)fz;
    }
    SDL_FreeFont(font);
    return 0;
}
