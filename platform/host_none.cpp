// host_none.cpp: a build without X11 draws into no host window.
#include "host.h"

#include <cstdio>

bool host_windows()
{
    return false;
}

void catch_lost_display() {}

bool open_host(bool, unsigned long, int *status, char *why, std::size_t size)
{
    std::snprintf(why, size, "this build can't draw into another program's window: it was built without X11");
    *status = 2;
    return false;
}

SDL_Surface *host_frame(int, int, bool)
{
    return nullptr;
}

void host_show(SDL_Surface *) {}

void close_host() {}
