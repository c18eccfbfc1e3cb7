// warning.cpp: the pictures' cheap check (looks.h) at the start.
#include "warning.h"

#include "effect.h"
#include "look_pictures.h"
#include "looks.h"
#include "title.h"

#include <cstdio>

void warn_if_flashing()
{
    static bool checked;
    if (checked || !img[PICTURES - 1])
        return;
    checked = true;
    const bool flashing = surfaces_flash(img); // 24 bits a pixel since Init, at least 480 x 272
    if (!flashing)
        return;
    std::fprintf(stderr, "omss: %s\n", looks::FLASH_WARNING);
    title_warning(looks::FLASH_WARNING);
}
