// keyboard.h: the desktop keyboard and a gamepad presented as the handheld's controller.
//
// T, O, X and S are Triangle, Circle, Cross and Square: buttons 0 to 3 of
// joystick 0, their presses SDL_JOYBUTTONDOWN and releases SDL_JOYBUTTONUP.
// A gamepad's face buttons are the handheld's in the same place: SDL's 0 to
// 3 (bottom, right, left, top) are Cross, Circle, Square and Triangle.
// Escape asks to quit. Every other event passes the filter unchanged.
#ifndef KEYBOARD_H
#define KEYBOARD_H

#include <SDL.h>

// An SDL event filter: pushes the controller's event in place of a mapped key
// or pad button and drops that (returns 0); returns 1 for everything else.
int SDLCALL keyboard_as_controller(const SDL_Event *event);

// Installs the filter. Call after SDL_Init(SDL_INIT_VIDEO): SDL clears the
// filter when it starts its event loop. Empties the event queue.
void install_keyboard_controller();

// Stops SDL from queueing the events the program never reads: the pointer's
// motion and buttons, focus changes, exposures, a joystick's axes, balls and
// hats. NOTE: the effect takes one event a pass, 60 a second; a mouse moving
// at a few hundred events a second keeps SDL's queue (128 events) full, and a
// press the filter pushes then finds no room and is lost. Call after
// SDL_Init(SDL_INIT_VIDEO): starting SDL's event loop enables every event again.
void ignore_unread_events();

// For a run in a host window (a screensaver): no key, mouse or gamepad event
// reaches the program; SDL_QUIT still does. Call after SDL_Init(SDL_INIT_VIDEO).
void install_no_input();

#endif
