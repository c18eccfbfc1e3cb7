// reference.cpp: the frame step as its algorithms read, kept for measuring and comparing.
#include "reference.h"

#include "pixelbuffer.h"

#include <cstdlib>

namespace reference {

// Computes one frame the plain, slow way. Init fills an image from randomly picked pictures; each
// FrameStep then averages it in place, adds one picture and stores the result in the screen
// surface. The image carries over between steps, so each frame builds on the last. Init draws
// rand() in its loop order and FrameStep draws once, so two runs match only with the same seed and
// the same order of calls.
void Init(Image &image, SDL_Surface *const pictures[PICTURES])
{
    for (int x = 0; x < SCREEN_W; ++x)
        for (int y = 0; y < SCREEN_H; ++y)
            for (int channel = 0; channel < 3; ++channel)
                image[x][y][channel] = slow_get(pictures[std::rand() % PICTURES], x, y)[channel];
}

void Morph(Image &image, int32_t red, int32_t green, int32_t blue)
{
    // Works in place: with x and y ascending, the right and lower neighbours still hold their old
    // values when read. Another loop order would change the result.
    for (int x = 0; x < 439; ++x) {
        for (int y = 0; y < 271; ++y) {
            int a[3];
            for (int ch = 0; ch < 3; ++ch)
                a[ch] = (image[x][y][ch] + image[x + 1][y][ch] + image[x][y + 1][ch] + image[x + 1][y + 1][ch]) / 4;
            int d[3];
            if (red == 1)
                d[0] = 1, d[1] = -1, d[2] = -1;
            else if (green == 1)
                d[0] = -1, d[1] = 1, d[2] = -1;
            else if (blue == 1)
                d[0] = -1, d[1] = -1, d[2] = 1;
            else
                continue;
            // Wraps modulo 256: an average of 0 less 1 is stored as 255.
            for (int ch = 0; ch < 3; ++ch)
                image[x][y][ch] = static_cast<uint8_t>(a[ch] + d[ch]);
        }
    }
}

void Blend(Image &image, SDL_Surface *picture)
{
    static float alpha = 1.0f;
    Uint8 rgb[3] = {0, 0, 0};
    lock(picture);
    for (int x = 0; x < SCREEN_W; ++x) {
        for (int y = 0; y < SCREEN_H; ++y) {
            getpixel(picture, x, y, picture->format->BitsPerPixel, picture->pitch, rgb);
            // The sum wraps instead of saturating: 200 + 100 = 300 is stored as 44.
            for (int ch = 0; ch < 3; ++ch)
                image[x][y][ch] = static_cast<uint8_t>(static_cast<unsigned>(image[x][y][ch] + rgb[ch] * alpha));
        }
    }
    unlock(picture);
}

void CopyBuffer(const Image &image, SDL_Surface *surface, SDL_PixelFormat *format)
{
    Uint8 *pixels = lock(surface);
    for (int x = 0; x < surface->w && x < SCREEN_W; ++x)
        for (int y = 0; y < surface->h && y < SCREEN_H; ++y)
            setpixel(pixels, x, y, SDL_MapRGB(format, image[x][y][0], image[x][y][1], image[x][y][2]),
                     surface->format->BitsPerPixel, surface->pitch);
    unlock(surface);
}

void FrameStep(Image &image, SDL_Surface *const pictures[PICTURES], int32_t red, int32_t green, int32_t blue,
               SDL_Surface *screen)
{
    Morph(image, red, green, blue);
    Blend(image, pictures[std::rand() % PICTURES]);
    CopyBuffer(image, screen, screen->format);
}

} // namespace reference
