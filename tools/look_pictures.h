// look_pictures.h: a look's four pictures (looks.h) as SDL surfaces: 24 bits
// a pixel, laid out as SDL loads the BMPs that mkpictures writes of them, so
// the program can take them in place of those files; and the cheap check of
// flashing on such surfaces.
#ifndef TOOLS_LOOK_PICTURES_H
#define TOOLS_LOOK_PICTURES_H

#include <SDL.h>

// Makes the four pictures of the look called name into pictures[0] to
// pictures[3], each the caller's to free. False, with nothing left made and
// SDL's error saying why, for a name that is no look or no memory.
bool make_look_pictures(const char *name, SDL_Surface *pictures[4]);

// Whether four 24-bit pictures of at least 480 x 272 would flash, by the
// looks' cheap check (looks::pictures_flash); each is locked while it is read.
bool surfaces_flash(SDL_Surface *const pictures[4]);

#endif
