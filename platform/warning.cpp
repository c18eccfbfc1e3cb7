// warning.cpp: the pictures' cheap check (looks.h) at the start.
#include "warning.h"

#include "effect.h"
#include "looks.h"
#include "title.h"

#include <cstdio>

void warn_if_flashing()
{
    static bool checked;
    if (checked || !img[PICTURES - 1])
        return;
    checked = true;
    looks::PictureBytes pictures[PICTURES];
    for (int i = 0; i < PICTURES; ++i) { // 24 bits a pixel since Init, at least 480 x 272
        SDL_Surface *s = img[i];
        SDL_LockSurface(s);
        const SDL_PixelFormat *f = s->format;
        pictures[i] = {static_cast<const uint8_t *>(s->pixels), static_cast<std::size_t>(s->pitch), f->Rshift / 8,
                       f->Gshift / 8, f->Bshift / 8};
    }
    const bool flashing = looks::pictures_flash(pictures);
    for (int i = 0; i < PICTURES; ++i)
        SDL_UnlockSurface(img[i]);
    if (!flashing)
        return;
    std::fprintf(stderr, "omss: %s\n", looks::FLASH_WARNING);
    title_warning(looks::FLASH_WARNING);
}
