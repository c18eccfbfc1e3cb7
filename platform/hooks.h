// hooks.h: SDL's own calls behind the desktop's hooks (hooks.cpp), for the
// files that do the hooks' work: the program's calls of these names reach
// the hooks, and these reach SDL.
#ifndef HOOKS_H
#define HOOKS_H

#include <SDL.h>

SDL_Surface *real_set_video_mode(int width, int height, int bpp, Uint32 flags);
void real_update_rect(SDL_Surface *screen, Sint32 x, Sint32 y, Uint32 w, Uint32 h);
int real_poll_event(SDL_Event *event);

#endif
