// title.cpp: what became of the last snapshot, in the window's title.
#include "title.h"

#include "files.h"

#include <SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The last snapshot the effect tried to write.
struct {
    bool pending;        // not yet in the title
    char name[200];
    bool created;
    int create_error;    // errno when it couldn't be created
    bool written;        // SDL_SaveBMP_RW was called for it
    bool write_failed;
    int write_error;     // errno of a failed write; 0: SDL's words in sdl_error
    char sdl_error[256];
} shot;

const char *kept_warning; // every title ends with it, once given

} // namespace

extern "C" {
SDL_RWops *__real_SDL_RWFromFile(const char *file, const char *mode);
int __real_SDL_SaveBMP_RW(SDL_Surface *surface, SDL_RWops *dst, int freedst);

SDL_RWops *__wrap_SDL_RWFromFile(const char *file, const char *mode)
{
    SDL_RWops *opened = __real_SDL_RWFromFile(file, mode);
    if (mode && mode[0] == 'w') { // the program writes nothing else
        const int error = errno;
        shot.pending = true;
        std::snprintf(shot.name, sizeof shot.name, "%s", file);
        shot.created = opened != nullptr;
        shot.create_error = opened ? 0 : error;
        shot.written = shot.write_failed = false;
        errno = error; // the effect reads it
    }
    return opened;
}

int __wrap_SDL_SaveBMP_RW(SDL_Surface *surface, SDL_RWops *dst, int freedst)
{
    errno = 0;
    const int result = __real_SDL_SaveBMP_RW(surface, dst, freedst);
    shot.written = true;
    if (result != 0) {
        const int error = errno;
        shot.write_failed = true;
        shot.write_error = error;
        std::snprintf(shot.sdl_error, sizeof shot.sdl_error, "%s", SDL_GetError());
        errno = error;
    }
    return result;
}
}

void title_warning(const char *warning)
{
    kept_warning = warning;
    char title[512];
    std::snprintf(title, sizeof title, "omss: %s", warning);
    SDL_WM_SetCaption(title, "omss");
}

void title_snapshot()
{
    if (!shot.pending)
        return;
    shot.pending = false;
    const int error = errno;
    char title[1024];
    if (shot.created && !shot.write_failed && files::whole(files::bmp_size(shot.name)))
        std::snprintf(title, sizeof title, "omss: saved %s", shot.name);
    else if (!shot.created)
        std::snprintf(title, sizeof title, "omss: couldn't save %s: %s", shot.name,
                      shot.create_error ? files::reason(shot.create_error) : "it couldn't be created");
    else if (shot.write_failed)
        std::snprintf(title, sizeof title, "omss: couldn't save %s: %s", shot.name,
                      shot.write_error ? files::reason(shot.write_error) : shot.sdl_error);
    else if (!shot.written) // no copy of the frame to write
        std::snprintf(title, sizeof title, "omss: couldn't save %s: %s", shot.name, SDL_GetError());
    else // written, then found short (or unreadable) and removed by the effect
        std::snprintf(title, sizeof title, "omss: couldn't save %s: it came out short", shot.name);
    if (kept_warning) {
        const size_t end = std::strlen(title);
        std::snprintf(title + end, sizeof title - end, "; %s", kept_warning);
    }
    SDL_WM_SetCaption(title, "omss");
    errno = error;
}
