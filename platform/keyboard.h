// keyboard.h: the desktop keyboard presented as the handheld's controller.
//
// T, O, X and S are Triangle, Circle, Cross and Square: buttons 0 to 3 of
// joystick 0, their presses SDL_JOYBUTTONDOWN and releases SDL_JOYBUTTONUP.
// Escape asks to quit. Every other event passes unchanged.
#ifndef KEYBOARD_H
#define KEYBOARD_H

#include <SDL.h>

// An SDL event filter: pushes the controller's event in place of a mapped key
// and drops the key (returns 0); returns 1 for everything else.
int SDLCALL keyboard_as_controller(const SDL_Event *event);

// Installs the filter. Call after SDL_Init(SDL_INIT_VIDEO): SDL clears the
// filter when it starts its event loop. Empties the event queue.
void install_keyboard_controller();

#endif
