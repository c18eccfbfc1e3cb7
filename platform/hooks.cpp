// hooks.cpp: every hook of the desktop's into the effect's SDL calls, in one
// place. The program is linked with --wrap for each of these calls
// (OMSS_PLATFORM_WRAPS in CMakeLists.txt, which the configure step holds to
// this file): the effect's call reaches the hook, which only says what happens
// then, and in what order, and leaves the work to the file named beside each
// step. The path of one frame through them: docs/desktop.md.
#include "hooks.h"

#include "display.h"
#include "drift.h"
#include "folders.h"
#include "keyboard.h"
#include "ending.h"
#include "pacing.h"
#include "title.h"
#include "flash_warning.h"

extern "C" {
SDL_Surface *__real_SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags);
void __real_SDL_UpdateRect(SDL_Surface *screen, Sint32 x, Sint32 y, Uint32 w, Uint32 h);
int __real_SDL_PollEvent(SDL_Event *event);

// Once, at the start: the effect's 480 x 272 screen.
SDL_Surface *__wrap_SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags)
{
    return open_screen(width, height, bpp, flags); // display.cpp
}

// Each frame, and each notice: the title, the frame's turn, then the frame shown.
void __wrap_SDL_UpdateRect(SDL_Surface *screen, Sint32 x, Sint32 y, Uint32 w, Uint32 h)
{
    title_snapshot();            // title.cpp: a snapshot taken since the last update
    wait_for_frame();            // pacing.cpp
    present(screen, x, y, w, h); // display.cpp: as it is, scaled or in the host window
}

// Once a pass of the effect's loop, between the frame step and the update.
int __wrap_SDL_PollEvent(SDL_Event *event)
{
    if (!enter_snapshot_folder()) // folders.cpp: at the first pass, everything read
        fail_run();               // a failed start, which main() reports
    warn_if_flashing();           // flash_warning.cpp: at the first pass, before the first frame is shown; may wait
    drift_pass();                 // drift.cpp: a press when a change is due
    // SDL reads the display's events through keyboard.cpp's filter (the
    // presses into its queue, Escape as an end) and gives none yet.
    const bool waits = __real_SDL_PollEvent(nullptr);
    if (quit_requested()) {       // ending.cpp: Escape, the window closed, a signal, the host window gone, or the failed start
        if (event) {
            *event = SDL_Event{};
            event->type = SDL_QUIT;
        }
        return 1; // ahead of whatever else waits
    }
    if (take_input(event))        // keyboard.cpp: the newest presses, the oldest of them first
        return 1;
    if (!event || !waits)
        return waits;
    return SDL_PeepEvents(event, 1, SDL_GETEVENT, SDL_ALLEVENTS) > 0; // SDL's next event
}
}

SDL_Surface *real_set_video_mode(int width, int height, int bpp, Uint32 flags)
{
    return __real_SDL_SetVideoMode(width, height, bpp, flags);
}

void real_update_rect(SDL_Surface *screen, Sint32 x, Sint32 y, Uint32 w, Uint32 h)
{
    __real_SDL_UpdateRect(screen, x, y, w, h);
}

int real_poll_event(SDL_Event *event)
{
    return __real_SDL_PollEvent(event);
}
