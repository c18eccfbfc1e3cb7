// new_bmp.cpp: a surface saved as a BMP file that replaces the old one only when complete.
#include "new_file.h"

#include <SDL.h>

bool write_bmp(SDL_Surface *surface, NewFile &f, std::string &error)
{
    SDL_ClearError(); // NOTE: SDL_SaveBMP_RW reports any pending error as its own
    if (SDL_SaveBMP_RW(surface, SDL_RWFromFP(f.file, 0), 1) != 0 && !std::ferror(f.file)) {
        error = SDL_GetError(); // SDL's own failure, not the disk's
        drop_file(f);
        return false;
    }
    return complete_file(f, error); // a failed write shows here, with the system's reason
}

bool save_bmp_file(SDL_Surface *surface, const std::string &path, std::string &error)
{
    NewFile file;
    return begin_file(file, path, error) && write_bmp(surface, file, error) && place_file(file, error);
}
