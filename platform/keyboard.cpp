// keyboard.cpp: maps keys, and a gamepad's face buttons, to the handheld's buttons through an SDL event filter.
#include "keyboard.h"

#include "effect.h"
#include "ending.h"

namespace {

// The presses and releases waiting for the effect, which takes one a pass:
// the newest INPUT_KEPT, oldest first. NOTE: not SDL's queue, which a burst
// fills (128 events, 60 read a second) so that what comes last, Escape
// among it, finds no room or waits seconds behind the rest.
SDL_Event waiting[INPUT_KEPT];
int first, count;

// The handheld's face buttons as SDL's joystick driver numbers them.
int button_for(SDLKey key)
{
    switch (key) {
    case SDLK_t: return 0; // Triangle
    case SDLK_o: return 1; // Circle
    case SDLK_x: return 2; // Cross
    case SDLK_s: return 3; // Square
    default: return -1;
    }
}

// A gamepad's face buttons as SDL numbers them on Linux, in the order of the
// driver's key codes: 0 bottom, 1 right, 2 left, 3 top on most pads, as in the
// browsers' standard layout. Each becomes the handheld's in the same place.
constexpr int pad_buttons[] = {2, 1, 3, 0}; // Cross, Circle, Square, Triangle

// NOTE: SDL_QUIT, the window closed, ends the run by the flag the loop's
// hook reads first: SDL's queue may have no room for it.
int SDLCALL quit_only(const SDL_Event *event)
{
    if (event->type == SDL_QUIT)
        request_quit();
    return 0;
}

} // namespace

void queue_input(const SDL_Event &event)
{
    if (count == INPUT_KEPT) { // the oldest gives way
        first = (first + 1) % INPUT_KEPT;
        --count;
    }
    waiting[(first + count++) % INPUT_KEPT] = event;
}

bool take_input(SDL_Event *event)
{
    if (count == 0)
        return false;
    if (event) { // SDL_PollEvent(nullptr) only asks
        *event = waiting[first];
        first = (first + 1) % INPUT_KEPT;
        --count;
    }
    return true;
}

int SDLCALL keyboard_as_controller(const SDL_Event *event)
{
    if (event->type == SDL_QUIT)
        return quit_only(event);
    if (event->type == SDL_JOYBUTTONDOWN || event->type == SDL_JOYBUTTONUP) {
        if (event->jbutton.button >= sizeof pad_buttons / sizeof pad_buttons[0])
            return 1;
        queue_input(button_event(pad_buttons[event->jbutton.button], event->type == SDL_JOYBUTTONDOWN));
        return 0;
    }
    if (event->type != SDL_KEYDOWN && event->type != SDL_KEYUP)
        return 1;
    const bool down = event->type == SDL_KEYDOWN;
    const SDLKey key = event->key.keysym.sym;

    if (key == SDLK_ESCAPE) {
        if (down)
            request_quit();
        return 0;
    }
    const int button = button_for(key);
    if (button < 0)
        return 1;
    queue_input(button_event(button, down));
    return 0;
}

void install_keyboard_controller()
{
    SDL_SetEventFilter(keyboard_as_controller);
}

void ignore_unread_events()
{
    static const Uint8 unread[] = {SDL_MOUSEMOTION,   SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_ACTIVEEVENT,
                                   SDL_VIDEOEXPOSE,   SDL_JOYAXISMOTION,   SDL_JOYBALLMOTION, SDL_JOYHATMOTION};
    for (Uint8 type : unread)
        SDL_EventState(type, SDL_IGNORE);
}

void install_no_input()
{
    SDL_SetEventFilter(quit_only);
    ignore_unread_events();
}
