// host_none.cpp: a build without X11 draws into no host window.
#include "host.h"

void catch_lost_display() {}

int open_host(bool, unsigned long)
{
    SDL_SetError("this build can't draw into another program's window: it was built without X11");
    return 2;
}

SDL_Surface *host_frame(int, int)
{
    return nullptr;
}

void host_show(SDL_Surface *) {}

void close_host() {}
