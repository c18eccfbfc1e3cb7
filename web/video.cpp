// video.cpp: the screen, start-up and joystick of SDL 1.2 for the page, and
// its BMP saving.
//
// These take the place of Emscripten's JavaScript versions, which the link
// then leaves out (see web.h); so do softsdl's errors, surfaces, streams and
// BMP reading (softsdl/, shared with the handheld's build). Every surface
// lives in the program's own memory with the format it was asked for; the
// screen is 32 bits with red in the lowest byte, as a canvas holds it, and
// reaches the canvas only through SDL_UpdateRect, which then waits for the
// page's next frame.
#include "web.h"

#include "softsdl.h"

#include <emscripten.h>

#include <cstdint>
#include <string>

// The page's side (page.js), called through these.
EM_JS(int, page_open_screen, (int w, int h), { return Module.omssOpenScreen(w, h) ? 1 : 0; });
EM_JS(void, page_show, (const void *pixels, int w, int h, int x, int y, int rw, int rh),
      { Module.omssShow(HEAPU8, pixels, w, h, x, y, rw, rh); });
EM_JS(int, page_wants_wait, (), { return Module.omssWantsWait() ? 1 : 0; });
EM_ASYNC_JS(void, page_next_frame, (), { await Module.omssNextFrame(); });
// Has the page take the bytes of a saved snapshot for its downloads; returns
// 1, or 0 with why the page couldn't in why.
EM_JS(int, page_offer, (const char *name, char *why, int size), {
    const text = Module.omssOffer(UTF8ToString(name));
    if (!text)
        return 1;
    stringToUTF8(text, why, size);
    return 0;
});

// ---- the screen

extern "C" SDL_Surface *SDL_SetVideoMode(int width, int height, int, Uint32)
{
    if (softsdl_screen && softsdl_screen->w == width && softsdl_screen->h == height)
        return softsdl_screen;
    SDL_Surface *made = softsdl_surface(width, height, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000, nullptr, 0);
    if (!made)
        return nullptr;
    if (!page_open_screen(width, height)) {
        SDL_FreeSurface(made);
        SDL_SetError("No canvas to show a %d x %d screen on", width, height);
        return nullptr;
    }
    SDL_Surface *old = softsdl_screen;
    softsdl_screen = made;
    SDL_FreeSurface(old);
    return made;
}

extern "C" SDL_Surface *SDL_GetVideoSurface(void)
{
    return softsdl_screen;
}

// Shows the rectangle (all of the screen for 0, 0, 0, 0), then waits for the
// display's next refresh: one frame per refresh, none while the page is hidden.
extern "C" void SDL_UpdateRect(SDL_Surface *surface, Sint32 x, Sint32 y, Uint32 w, Uint32 h)
{
    SDL_Surface *screen = softsdl_screen;
    if (!surface || surface != screen)
        return;
    if (x == 0 && y == 0 && w == 0 && h == 0)
        w = static_cast<Uint32>(screen->w), h = static_cast<Uint32>(screen->h);
    if (x >= 0 && y >= 0 && x + static_cast<int64_t>(w) <= screen->w && y + static_cast<int64_t>(h) <= screen->h)
        page_show(screen->pixels, screen->w, screen->h, x, y, static_cast<int>(w), static_cast<int>(h));
    if (page_wants_wait())
        page_next_frame();
    web_between_frames();
}

// ---- BMP files

// A saved BMP reaches the person as a download of the same name, so only a
// stream from SDL_RWFromFile here is taken; any other has no name and is
// refused (still closed when freedst is set, as SDL closes it on every
// failure). The page copies its bytes now, so a page that can't is a failed
// save; it frees the file between this frame and the next, once the program
// has checked it, and the program's own count keeps the number used.
extern "C" int SDL_SaveBMP_RW(SDL_Surface *surface, SDL_RWops *dst, int freedst)
{
    const char *opened = softsdl_stream_name(dst);
    if (dst && !opened) {
        SDL_SetError("Saving a BMP here takes a stream from SDL_RWFromFile, not another");
        if (freedst)
            SDL_RWclose(dst);
        return -1;
    }
    const std::string name = opened ? opened : ""; // the stream and its name go when it closes
    if (softsdl_write_bmp(surface, dst, freedst) != 0)
        return -1;
    if (!freedst)
        return 0;
    char why[256];
    if (page_offer(name.c_str(), why, sizeof why))
        return 0;
    SDL_SetError("the page couldn't keep it for downloading: %s", why);
    return -1;
}

// ---- start-up and the joystick
//
// Emscripten's versions would read the browser's gamepads themselves, with
// another layout than the handheld's, once one is connected before a run
// starts; the page hands in its buttons as joystick 0 instead (main.cpp).

extern "C" int SDL_Init(Uint32)
{
    return 0;
}

extern "C" SDL_Joystick *SDL_JoystickOpen(int index)
{
    static char page_buttons; // stands for the page's joystick 0
    if (index != 0) {
        SDL_SetError("Joystick %d is not there; the page's buttons are joystick 0", index);
        return nullptr;
    }
    return reinterpret_cast<SDL_Joystick *>(&page_buttons);
}

extern "C" void SDL_JoystickClose(SDL_Joystick *) {}

extern "C" int SDL_JoystickEventState(int state)
{
    return state == SDL_QUERY ? SDL_ENABLE : state;
}
