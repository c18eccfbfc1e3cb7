// main.cpp: the desktop start-up, in place of the handheld's system software.
//
// Brings up SDL's video first so that the keyboard filter survives SDL_main's
// own SDL_Init, calls SDL_main once, and turns its result into an exit status
// and, for a failed start, one line on stderr saying what failed.
#include "effect.h"
#include "keyboard.h"

#include <cstdio>
#include <cstdlib>

namespace {

bool set(const char *name)
{
    const char *value = std::getenv(name);
    return value && *value;
}

} // namespace

int main(int argc, char *argv[])
{
    // Without a display or a chosen driver classic SDL falls back to drawing
    // in the terminal, or into whatever stdout is; say what is missing instead.
    if (!set("SDL_VIDEODRIVER") && !set("DISPLAY") && !set("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "omss: no display to open a window on: DISPLAY is not set"
                             " (SDL_VIDEODRIVER=dummy runs without one; SDL_VIDEODRIVER=caca draws in the terminal)\n");
        return 1;
    }

    // A failure here is met again, and reported, through SDL_main's own SDL_Init.
    if (SDL_Init(SDL_INIT_VIDEO) == 0) {
        SDL_WM_SetCaption("omss", "omss");
        install_keyboard_controller();
    }

    const int result = SDL_main(argc, argv);
    if (result != 0) {
        if (!SDL_WasInit(SDL_INIT_VIDEO) || !SDL_WasInit(SDL_INIT_JOYSTICK))
            std::fprintf(stderr, "omss: couldn't initialise SDL: %s\n", SDL_GetError());
        else if (!SDL_GetVideoSurface())
            std::fprintf(stderr, "omss: couldn't set %dx%d video mode: %s\n", SCREEN_W, SCREEN_H, SDL_GetError());
        // Otherwise the pictures failed, and the start-up has said which one.
    }
    SDL_Quit();
    return result == 0 ? 0 : 1;
}
