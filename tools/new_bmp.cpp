// new_bmp.cpp: a surface saved as a BMP file that replaces the old one only when whole.
#include "new_file.h"

#include <SDL.h>

bool save_bmp_file(SDL_Surface *surface, const std::string &path, std::string &error)
{
    NewFile file;
    if (!begin_file(file, path, error))
        return false;
    SDL_ClearError(); // NOTE: SDL_SaveBMP_RW reports any pending error as its own
    if (SDL_SaveBMP_RW(surface, SDL_RWFromFP(file.file, 0), 1) != 0 && !std::ferror(file.file)) {
        error = SDL_GetError(); // SDL's own failure, not the disk's
        drop_file(file);
        return false;
    }
    return finish_file(file, error); // a failed write shows here, with the system's reason
}
