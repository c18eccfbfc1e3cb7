// effect.cpp: the program's entry point, its main loop, the notices and the snapshots.
#include "effect.h"

#include <climits>
#include <cstdio>

SDL_Surface *front;
SDL_Font *font;

namespace {

constexpr const char *FONT_NAME = "font.kvf";
constexpr int NOTICE_X = 10, NOTICE_Y = 10;
constexpr Uint32 SNAPSHOT_PAUSE_MS = 5;

// "x" creates a snapshot only if no file has the name, so none is ever
// replaced. NOTE: the handheld's C library may not know "x" (it came with C11);
// there the existence test in save_shot stands alone, on a machine with one user.
#ifdef __PSP__
constexpr const char *SNAPSHOT_MODE = "wb";
#else
constexpr const char *SNAPSHOT_MODE = "wbx";
#endif

void press(int button)
{
    switch (button) {
    case 0: // Triangle: drift towards red
        fade_r = 1, fade_g = 0, fade_b = 0;
        break;
    case 1: // Circle: green
        fade_r = 0, fade_g = 1, fade_b = 0;
        break;
    case 2: // Cross: blue
        fade_r = 0, fade_g = 0, fade_b = 1;
        break;
    case 3: // Square: snapshot
        save_shot();
        break;
    default: // L, R, the pad, Select, Start, Home, Hold
        break;
    }
}

// Black screen with one line of text at the notices' place, shown at once.
void show_notice(const char *text, Uint8 r, Uint8 g, Uint8 b)
{
    SDL_FillRect(front, nullptr, 0);
    SDL_PrintText(front, font, NOTICE_X, NOTICE_Y, SDL_MapRGB(front->format, r, g, b), text);
    SDL_UpdateRect(front, 0, 0, SCREEN_W, SCREEN_H);
}

bool exists(const char *name)
{
    std::FILE *f = std::fopen(name, "rb"); // NOTE: succeeds for a directory too, which is what we want
    if (f)
        std::fclose(f);
    return f != nullptr;
}

// Releases what start-up brought up, in the fixed order: pictures, screen, font, joystick.
void shutdown(SDL_Joystick *joystick)
{
    release_pictures();
    SDL_FreeSurface(front); // SDL leaves the screen surface itself alone
    SDL_FreeFont(font);
    font = nullptr;
    if (joystick)
        SDL_JoystickClose(joystick);
}

} // namespace

void save_shot()
{
    static int counter = 0; // the last snapshot number this run used up

    // A name already taken is skipped; the file is created exclusively ("x"),
    // so even one made between the test and the creation is never replaced.
    char name[1024] = "";
    SDL_RWops *file = nullptr;
    bool tried = false; // a free name was tried
    while (!tried && counter < INT_MAX) {
        std::snprintf(name, sizeof name, "omss%d.bmp", ++counter);
        if (exists(name))
            continue;
        file = SDL_RWFromFile(name, SNAPSHOT_MODE);
        tried = file || !exists(name); // created, or failed for another reason than the name
    }
    if (!tried)
        SDL_SetError("every snapshot number is taken");

    bool saved = false;
    if (file) {
        SDL_ClearError(); // NOTE: SDL_SaveBMP_RW reports any pending error as its own
        saved = SDL_SaveBMP_RW(front, file, 1) == 0;
        if (!saved)
            std::remove(name); // ours, and incomplete
    }
    if (!saved)
        std::fprintf(stderr, "omss: couldn't save %s: %s\n", *name ? name : "a snapshot", SDL_GetError());

    if (saved)
        show_notice("Snap Shot Saved.", 255, 255, 255);
    else
        show_notice("Snap Shot Failed.", 255, 0, 0);
    SDL_Delay(SNAPSHOT_PAUSE_MS);
}

extern "C" int SDL_main(int, char *[])
{
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0)
        return -1;
    front = SDL_SetVideoMode(SCREEN_W, SCREEN_H, 0, 0);
    if (!front)
        return -1;
    SDL_Joystick *joystick = SDL_JoystickOpen(0); // may be null: the loop then sees no buttons
    SDL_JoystickEventState(SDL_ENABLE);

    font = SDL_InitFont(FONT_NAME); // without it there are no notices, and the run goes on
    if (font)
        show_notice("Loading...", 255, 0, 0);

    if (!Init()) {
        shutdown(joystick);
        return -1;
    }

    for (bool running = true; running;) {
        VennickSaysOmbrelIt(front);
        SDL_Event event;
        if (SDL_PollEvent(&event)) { // one event per pass; the rest wait their turn
            if (event.type == SDL_JOYBUTTONDOWN)
                press(event.jbutton.button);
            else if (event.type == SDL_QUIT)
                running = false;
        }
        SDL_UpdateRect(front, 0, 0, SCREEN_W, SCREEN_H);
    }

    shutdown(joystick);
    return 0;
}
