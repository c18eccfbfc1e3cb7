// kvfont_fuzz: feeds arbitrary bytes to the font loader as a file and draws
// text with whatever loads, at its own size and scaled, into small surfaces of
// every depth. The last bytes of the input also choose where, how big and what.
#include "fuzz_support.h"
#include "kvfont.h"

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

SDL_Surface *surfaces[4]; // 8, 16, 24 and 32 bits, 64 x 48
std::string font_path; // the input, as a file the loader opens

// Every code from 1 to 255 once, for the one drawing that reaches every glyph.
std::string all_codes()
{
    std::string text;
    for (int c = 1; c < 256; ++c)
        text += static_cast<char>(c);
    return text;
}

// NOTE: not assert(): the sanitizer build has NDEBUG.
void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "kvfont_fuzz: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    const int bits[4] = {8, 16, 24, 32};
    for (int i = 0; i < 4; ++i)
        surfaces[i] = SDL_CreateRGBSurface(SDL_SWSURFACE, 64, 48, bits[i], 0, 0, 0, 0);
    font_path = fuzz::private_folder("kvfont-fuzz") + "/font.kvf";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::put_file(font_path, data, size);
    SDL_Font *font = SDL_InitFont(font_path.c_str());
    if (!font)
        return 0;
    check(font->width >= 0 && font->width <= KVF_MAX_SIZE && font->height <= KVF_MAX_SIZE, "size out of range");

    const auto tail = [&](size_t i) { return size > i ? data[size - 1 - i] : 0; };
    const int x = static_cast<int8_t>(tail(0)), y = static_cast<int8_t>(tail(1));
    const int drawn_w = tail(2) % 48 - 8, drawn_h = tail(3) % 48 - 8;
    SDL_Surface *s = surfaces[tail(4) % 4];
    std::string text(reinterpret_cast<const char *>(data + (size > 24 ? size - 24 : 0)), size > 24 ? 24 : size);
    text = text.c_str(); // up to the first NUL

    // The own-size drawing of every code stops at the bottom edge, so it costs
    // little; scaled, only the input's own text is drawn, which keeps a large
    // font from costing 255 resampled glyphs per input.
    static const std::string every = all_codes();
    SDL_PrintText(s, font, x, y, 0xFFFFFFFF, text.c_str());
    SDL_PrintText(s, font, x, y, 0x12345678, every.c_str());
    SDL_PrintTextScaled(s, font, x, y, drawn_w, drawn_h, 0xFFFFFFFF, text.c_str());
    SDL_PrintTextScaled(s, font, -x, -y, drawn_h, drawn_w, 0x87654321, text.c_str());

    const int huge = (1 << 24) + tail(5) * 977 + 1;
    if (font->width > 0) {
        const int fx = SDL_GetFX(font, huge - 1 - tail(6), huge);
        check(fx >= 0 && fx < font->width, "SDL_GetFX left the glyph");
    }
    if (font->height > 0) {
        const int fz = SDL_GetFZ(font, huge - 1 - tail(7), huge);
        check(fz >= 0 && fz < font->height, "SDL_GetFZ left the glyph");
    }
    SDL_FreeFont(font);
    return 0;
}
