// effect.cpp: the working image, the per-frame effect and the program's entry point.
#include "effect.h"

#include "pixelbuffer.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

uint8_t back_buffer[SCREEN_W][SCREEN_H][4];
SDL_Surface *img[PICTURES];
int32_t fade_r = 1, fade_g = 0, fade_b = 0;
SDL_Surface *front;
SDL_Font *font;

namespace {

constexpr const char *picture_names[PICTURES] = {"img1.bmp", "img2.bmp", "img3.bmp", "img4.bmp"};
constexpr const char *FONT_NAME = "font.kvf";
constexpr int NOTICE_X = 10, NOTICE_Y = 10;
constexpr Uint32 SNAPSHOT_PAUSE_MS = 5;

// Morph's block: columns 0 to 438 and rows 0 to 270 are smoothed; the rest
// of the image changes only through Blend.
constexpr int MORPH_COLUMNS = 439;
constexpr int MORPH_ROWS = 271;

// Loads one picture as a 24-bit surface, or says on stderr why it can't be used.
SDL_Surface *load_picture(const char *name)
{
    SDL_Surface *picture = SDL_LoadBMP_RW(SDL_RWFromFile(name, "rb"), 1);
    if (!picture) {
        std::fprintf(stderr, "omss: couldn't load %s: %s\n", name, SDL_GetError());
        return nullptr;
    }
    if (picture->w < SCREEN_W || picture->h < SCREEN_H) {
        std::fprintf(stderr, "omss: %s is %d x %d pixels; it needs at least %d x %d\n", name,
                     picture->w, picture->h, SCREEN_W, SCREEN_H);
        SDL_FreeSurface(picture);
        return nullptr;
    }
    const SDL_PixelFormat *f = picture->format;
    if (f->BitsPerPixel == 24 && f->Rshift % 8 == 0 && f->Gshift % 8 == 0 && f->Bshift % 8 == 0)
        return picture;

    // Only 24-bit pixels carry their components through getpixel(), so
    // other depths are converted once, here, to the layout of a 24-bit BMP.
    SDL_Surface *layout = SDL_CreateRGBSurface(SDL_SWSURFACE, 1, 1, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0);
    SDL_Surface *converted = layout ? SDL_ConvertSurface(picture, layout->format, SDL_SWSURFACE) : nullptr;
    if (!converted)
        std::fprintf(stderr, "omss: couldn't convert %s (%d bits per pixel) to 24 bits per pixel: %s\n",
                     name, f->BitsPerPixel, SDL_GetError());
    SDL_FreeSurface(layout);
    SDL_FreeSurface(picture);
    return converted;
}

// Every cell's bytes as one word: the sums of Morph's blocks are formed in two
// sets of 16-bit lanes, even bytes and odd bytes, so no channel carries into
// the next. Built from byte arrays, so the lanes follow memory on any byte order.
constexpr uint32_t LANES = 0x00FF00FF;

uint32_t load_cell(const uint8_t *cell)
{
    uint32_t word;
    std::memcpy(&word, cell, 4);
    return word;
}

uint32_t byte_word(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3)
{
    const uint8_t bytes[4] = {b0, b1, b2, b3};
    return load_cell(bytes);
}

// Colour of a cell in a destination's pixel format. Without a palette SDL_MapRGB
// is the OR of its one-channel values (each carries the alpha mask), so three
// tables give it exactly; with a palette it searches, so it is called per pixel.
struct TableMap {
    Uint32 r[256], g[256], b[256];
    Uint32 operator()(const uint8_t *cell) const { return r[cell[0]] | g[cell[1]] | b[cell[2]]; }
};

struct PaletteMap {
    SDL_PixelFormat *format;
    Uint32 operator()(const uint8_t *cell) const { return SDL_MapRGB(format, cell[0], cell[1], cell[2]); }
};

TableMap channel_tables; // CopyBuffer's tables, rebuilt each call from the format it is given

template <int Bytes> void store(Uint8 *p, Uint32 value)
{
    if constexpr (Bytes == 1) {
        *p = static_cast<Uint8>(value);
    } else if constexpr (Bytes == 2) {
        const Uint16 v = static_cast<Uint16>(value);
        std::memcpy(p, &v, 2);
    } else if constexpr (Bytes == 3) { // lowest-order byte first, as setpixel()
        p[0] = static_cast<Uint8>(value);
        p[1] = static_cast<Uint8>(value >> 8);
        p[2] = static_cast<Uint8>(value >> 16);
    } else {
        std::memcpy(p, &value, 4);
    }
}

template <int Bytes, class Map> void copy_cells(Uint8 *pixels, Uint16 pitch, int w, int h, const Map &map)
{
    for (int x = 0; x < w; ++x) {
        Uint8 *out = pixels + x * Bytes;
        for (int y = 0; y < h; ++y, out += pitch)
            store<Bytes>(out, map(back_buffer[x][y]));
    }
}

template <class Map> void copy_at_depth(int bytes, Uint8 *pixels, Uint16 pitch, int w, int h, const Map &map)
{
    switch (bytes) {
    case 1: copy_cells<1>(pixels, pitch, w, h, map); break;
    case 2: copy_cells<2>(pixels, pitch, w, h, map); break;
    case 3: copy_cells<3>(pixels, pitch, w, h, map); break;
    case 4: copy_cells<4>(pixels, pitch, w, h, map); break;
    default: break;
    }
}

void press(int button)
{
    switch (button) {
    case 0: // Triangle: drift towards red
        fade_r = 1, fade_g = 0, fade_b = 0;
        break;
    case 1: // Circle: green
        fade_r = 0, fade_g = 1, fade_b = 0;
        break;
    case 2: // Cross: blue
        fade_r = 0, fade_g = 0, fade_b = 1;
        break;
    case 3: // Square: snapshot
        save_shot();
        break;
    default: // L, R, the pad, Select, Start, Home, Hold
        break;
    }
}

// Black screen with one line of text at the notices' place, shown at once.
void show_notice(const char *text, Uint8 r, Uint8 g, Uint8 b)
{
    SDL_FillRect(front, nullptr, 0);
    SDL_PrintText(front, font, NOTICE_X, NOTICE_Y, SDL_MapRGB(front->format, r, g, b), text);
    SDL_UpdateRect(front, 0, 0, SCREEN_W, SCREEN_H);
}

bool exists(const char *name)
{
    std::FILE *f = std::fopen(name, "rb"); // NOTE: succeeds for a directory too, which is what we want
    if (f)
        std::fclose(f);
    return f != nullptr;
}

// Releases what start-up brought up, in the fixed order: pictures, screen, font, joystick.
void shutdown(SDL_Joystick *joystick)
{
    for (SDL_Surface *&picture : img) {
        SDL_FreeSurface(picture);
        picture = nullptr;
    }
    SDL_FreeSurface(front); // SDL leaves the screen surface itself alone
    SDL_FreeFont(font);
    font = nullptr;
    if (joystick)
        SDL_JoystickClose(joystick);
}

} // namespace

bool Init()
{
    for (int i = 0; i < PICTURES; ++i) {
        img[i] = load_picture(picture_names[i]);
        if (!img[i])
            return false;
    }
    std::srand(static_cast<unsigned>(std::time(nullptr)));

    // Each component of each cell comes from its own picture, drawn in the
    // order x, y, red, green, blue: the same draws and bytes as reading every
    // component through slow_get(), without locking once per read.
    struct Source {
        const Uint8 *pixels;
        int pitch;
        int offset[3]; // byte of red, green, blue within a pixel
    } sources[PICTURES];
    for (int i = 0; i < PICTURES; ++i) {
        lock(img[i]);
        const SDL_PixelFormat *f = img[i]->format;
        sources[i] = {static_cast<const Uint8 *>(img[i]->pixels), img[i]->pitch,
                      {f->Rshift / 8, f->Gshift / 8, f->Bshift / 8}};
    }
    for (int x = 0; x < SCREEN_W; ++x) {
        for (int y = 0; y < SCREEN_H; ++y) {
            for (int channel = 0; channel < 3; ++channel) {
                const Source &s = sources[std::rand() % PICTURES];
                back_buffer[x][y][channel] = s.pixels[y * s.pitch + 3 * x + s.offset[channel]];
            }
        }
    }
    for (SDL_Surface *picture : img)
        unlock(picture);
    return true;
}

void Morph()
{
    // The drift: +1 on the chosen channel, -1 (255) on the other two, wrapping.
    uint32_t drift;
    if (fade_r == 1)
        drift = byte_word(1, 255, 255, 0);
    else if (fade_g == 1)
        drift = byte_word(255, 1, 255, 0);
    else if (fade_b == 1)
        drift = byte_word(255, 255, 1, 0);
    else
        return; // no selector set: no cell changes
    const uint32_t drift_even = drift & LANES, drift_odd = (drift >> 8) & LANES;
    const uint32_t keep = byte_word(0, 0, 0, 255); // byte 3 is never changed

    // NOTE: in place. Cell (x, y) is written after its block was read, and
    // every later block lies in a later row or column, so each block still
    // sees the image as it was before the pass.
    for (int x = 0; x < MORPH_COLUMNS; ++x) {
        uint8_t *left = back_buffer[x][0];
        const uint8_t *right = back_buffer[x + 1][0];
        uint32_t cell = load_cell(left);
        uint32_t top_even = (cell & LANES) + (load_cell(right) & LANES);
        uint32_t top_odd = ((cell >> 8) & LANES) + ((load_cell(right) >> 8) & LANES);
        for (int y = 0; y < MORPH_ROWS; ++y) {
            const uint32_t below = load_cell(left + 4 * (y + 1));
            const uint32_t below_right = load_cell(right + 4 * (y + 1));
            const uint32_t bottom_even = (below & LANES) + (below_right & LANES);
            const uint32_t bottom_odd = ((below >> 8) & LANES) + ((below_right >> 8) & LANES);
            const uint32_t even = ((((top_even + bottom_even) >> 2) & LANES) + drift_even) & LANES;
            const uint32_t odd = ((((top_odd + bottom_odd) >> 2) & LANES) + drift_odd) & LANES;
            const uint32_t out = ((even | (odd << 8)) & ~keep) | (cell & keep);
            std::memcpy(left + 4 * y, &out, 4);
            cell = below;
            top_even = bottom_even;
            top_odd = bottom_odd;
        }
    }
}

void Blend(SDL_Surface *picture)
{
    lock(picture);
    const SDL_PixelFormat *f = picture->format;
    if (depth_bytes(f->BitsPerPixel) == 3) { // only 24-bit pixels give components
        const Uint8 *pixels = static_cast<const Uint8 *>(picture->pixels);
        const int pitch = picture->pitch;
        const int r = f->Rshift / 8, g = f->Gshift / 8, b = f->Bshift / 8;
        // NOTE: the blend factor is 1.0, so old + component * 1.0f in single
        // precision is exact and an integer add gives the same wrapped byte.
        for (int x = 0; x < SCREEN_W; ++x) {
            const Uint8 *p = pixels + 3 * x;
            for (int y = 0; y < SCREEN_H; ++y, p += pitch) {
                uint8_t *cell = back_buffer[x][y];
                cell[0] = static_cast<uint8_t>(cell[0] + p[r]);
                cell[1] = static_cast<uint8_t>(cell[1] + p[g]);
                cell[2] = static_cast<uint8_t>(cell[2] + p[b]);
            }
        }
    }
    unlock(picture);
}

void CopyBuffer(SDL_Surface *surface)
{
    Uint8 *pixels = lock(surface);
    if (pixels) {
        // A larger destination gets the top-left 480 x 272: nothing outside the image is read.
        const int w = std::min(surface->w, SCREEN_W), h = std::min(surface->h, SCREEN_H);
        const int bytes = depth_bytes(surface->format->BitsPerPixel);
        SDL_PixelFormat *format = front->format; // NOTE: the screen's format, whatever the destination
        if (format->palette) {
            copy_at_depth(bytes, pixels, surface->pitch, w, h, PaletteMap{format});
        } else {
            for (int v = 0; v < 256; ++v) {
                const Uint8 u = static_cast<Uint8>(v);
                channel_tables.r[v] = SDL_MapRGB(format, u, 0, 0);
                channel_tables.g[v] = SDL_MapRGB(format, 0, u, 0);
                channel_tables.b[v] = SDL_MapRGB(format, 0, 0, u);
            }
            copy_at_depth(bytes, pixels, surface->pitch, w, h, channel_tables);
        }
    }
    unlock(surface);
}

void VennickSaysOmbrelIt(SDL_Surface *)
{
    Morph();
    Blend(img[std::rand() % PICTURES]);
    CopyBuffer(front);
}

void save_shot()
{
    static int counter = 0; // the last snapshot number this run used up

    // A name already taken is skipped; the file is created exclusively ("x"),
    // so even one made between the test and the creation is never replaced.
    char name[1024] = "";
    SDL_RWops *file = nullptr;
    bool tried = false; // a free name was tried
    while (!tried && counter < INT_MAX) {
        std::snprintf(name, sizeof name, "omss%d.bmp", ++counter);
        if (exists(name))
            continue;
        file = SDL_RWFromFile(name, "wbx");
        tried = file || !exists(name); // created, or failed for another reason than the name
    }
    if (!tried)
        SDL_SetError("every snapshot number is taken");

    bool saved = false;
    if (file) {
        SDL_ClearError(); // NOTE: SDL_SaveBMP_RW reports any pending error as its own
        saved = SDL_SaveBMP_RW(front, file, 1) == 0;
        if (!saved)
            std::remove(name); // ours, and incomplete
    }
    if (!saved)
        std::fprintf(stderr, "omss: couldn't save %s: %s\n", *name ? name : "a snapshot", SDL_GetError());

    if (saved)
        show_notice("Snap Shot Saved.", 255, 255, 255);
    else
        show_notice("Snap Shot Failed.", 255, 0, 0);
    SDL_Delay(SNAPSHOT_PAUSE_MS);
}

extern "C" int SDL_main(int, char *[])
{
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0)
        return -1;
    front = SDL_SetVideoMode(SCREEN_W, SCREEN_H, 0, 0);
    if (!front)
        return -1;
    SDL_Joystick *joystick = SDL_JoystickOpen(0); // may be null: the loop then sees no buttons
    SDL_JoystickEventState(SDL_ENABLE);

    font = SDL_InitFont(FONT_NAME); // without it there are no notices, and the run goes on
    if (font)
        show_notice("Loading...", 255, 0, 0);

    if (!Init()) {
        shutdown(joystick);
        return -1;
    }

    for (bool running = true; running;) {
        VennickSaysOmbrelIt(front);
        SDL_Event event;
        if (SDL_PollEvent(&event)) { // one event per pass; the rest wait their turn
            if (event.type == SDL_JOYBUTTONDOWN)
                press(event.jbutton.button);
            else if (event.type == SDL_QUIT)
                running = false;
        }
        SDL_UpdateRect(front, 0, 0, SCREEN_W, SCREEN_H);
    }

    shutdown(joystick);
    return 0;
}
