// display.cpp: the frame in a window of its own size, scaled in a larger
// window or on the whole display (whole, or covering it), or in a host window.
#include "display.h"

#include "effect.h"
#include "hooks.h"
#include "host.h"
#include "options.h"

namespace {

int asked_scale = 1; // --scale: the window's size
int fit_scale = 1;   // the whole frame's integer scale; 0: the largest that fits
bool fullscreen;     // --fullscreen
bool cover;          // the screen covered with the smoothed part (--frame cover), not the whole frame

SDL_Surface *screen; // SDL's screen, when the frame is scaled into it
SDL_Surface *frame;  // the effect's surface, then
Placement at;        // the frame's place on screen
Scaler scaler;

// The frame scaled into SDL's screen: a larger window, or the whole display.
SDL_Surface *open_scaled(int width, int height, int bpp, Uint32 flags)
{
    int w = width * asked_scale, h = height * asked_scale;
    if (fullscreen) {
        // The desktop's size before any mode is set (SDL 1.2.10 on); else the largest mode listed.
        const SDL_VideoInfo *info = SDL_GetVideoInfo();
        w = info ? info->current_w : 0, h = info ? info->current_h : 0;
        if (w <= 0 || h <= 0) {
            SDL_Rect **modes = SDL_ListModes(nullptr, flags | SDL_FULLSCREEN);
            if (modes && modes != reinterpret_cast<SDL_Rect **>(-1) && modes[0])
                w = modes[0]->w, h = modes[0]->h;
            else
                w = width, h = height;
        }
        flags |= SDL_FULLSCREEN;
    }
    screen = real_set_video_mode(w, h, bpp, flags);
    if (!screen) {
        if (fullscreen)
            set_error("the whole display at %dx%d: %s", w, h, SDL_GetError());
        else
            set_error("a window of %dx%d for --scale %d: %s", w, h, asked_scale, SDL_GetError());
        return nullptr;
    }
    const SDL_PixelFormat *f = screen->format;
    frame = SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, f->BitsPerPixel, f->Rmask, f->Gmask, f->Bmask,
                                 f->Amask);
    if (!frame) {
        set_error("no memory for the %dx%d frame: %s", width, height, SDL_GetError());
        return nullptr;
    }
    if (f->palette && frame->format->palette) // the same colours, so the same indices
        SDL_SetPalette(frame, SDL_LOGPAL, f->palette->colors, 0, f->palette->ncolors);
    at = fit_frame(width, height, screen->w, screen->h);
    prepare_scaler(&scaler, f->BytesPerPixel, at);
    // NOTE: both libraries give a full screen the keyboard themselves, even
    // where no window manager runs and nothing has the focus.
    if (fullscreen)
        SDL_ShowCursor(SDL_DISABLE);
    // Black everywhere, shown at once: only the frame's rectangle is drawn after.
    SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 0, 0, 0));
    real_update_rect(screen, 0, 0, 0, 0);
    // NOTE: the effect frees its screen surface at the end, as SDL leaves
    // its own alone: this one is the effect's to free, and it does.
    return frame;
}

void present_scaled(SDL_Surface *s, Sint32 x, Sint32 y, Uint32 w, Uint32 h)
{
    if (!screen || s != frame) {
        real_update_rect(s, x, y, w, h);
        return;
    }
    // The frame whole: the effect updates all of it every time.
    if (SDL_MUSTLOCK(screen) && SDL_LockSurface(screen) < 0)
        return;
    uint8_t *to = static_cast<uint8_t *>(screen->pixels) + at.y * screen->pitch + at.x * screen->format->BytesPerPixel;
    scale_frame(scaler, static_cast<const uint8_t *>(frame->pixels), frame->pitch, to, screen->pitch);
    if (SDL_MUSTLOCK(screen))
        SDL_UnlockSurface(screen);
    real_update_rect(screen, at.x, at.y, at.w, at.h);
}

void close_nothing() {}

// One way of showing the frame: the screen opened, each update shown, and
// what it holds let go.
struct Way {
    SDL_Surface *(*open)(int width, int height, int bpp, Uint32 flags);
    void (*present)(SDL_Surface *screen, Sint32 x, Sint32 y, Uint32 w, Uint32 h);
    void (*close)();
};

const Way IN_WINDOW = {real_set_video_mode, real_update_rect, close_nothing}; // the frame is SDL's screen
const Way SCALED = {open_scaled, present_scaled, close_nothing};
const Way HOSTED = {[](int width, int height, int, Uint32) { return host_frame(width, height); },
                    [](SDL_Surface *s, Sint32, Sint32, Uint32, Uint32) { host_show(s); }, close_host};

const Way *way = &IN_WINDOW; // as set_display() chose

} // namespace

void set_display(const Options &o)
{
    asked_scale = o.scale;
    fullscreen = o.fullscreen;
    cover = o.covers();
    fit_scale = fullscreen || o.hosted() ? 0 : o.scale;
    way = o.hosted() ? &HOSTED : o.scale == 1 && !fullscreen ? &IN_WINDOW : &SCALED;
}

SDL_Surface *open_screen(int width, int height, int bpp, Uint32 flags)
{
    return way->open(width, height, bpp, flags);
}

void present(SDL_Surface *s, Sint32 x, Sint32 y, Uint32 w, Uint32 h)
{
    way->present(s, x, y, w, h);
}

void close_display()
{
    way->close();
}

Placement fit_frame(int frame_w, int frame_h, int target_w, int target_h)
{
    if (cover)
        return cover_frame(SMOOTHED_W, SMOOTHED_H, target_w, target_h);
    const Placement p = place_frame(frame_w, frame_h, target_w, target_h, fit_scale);
    if (p.x < 0 || p.y < 0) // a screen smaller than asked for: the frame as large as it holds
        return place_frame(frame_w, frame_h, target_w, target_h, 0);
    return p;
}
