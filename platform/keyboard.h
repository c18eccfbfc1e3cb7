// keyboard.h: the desktop keyboard and a gamepad presented as the handheld's controller.
//
// T, O, X and S are Triangle, Circle, Cross and Square: buttons 0 to 3 of
// joystick 0, their presses SDL_JOYBUTTONDOWN and releases SDL_JOYBUTTONUP.
// A gamepad's face buttons are the handheld's in the same place: SDL's 0 to
// 3 (bottom, right, left, top) are Cross, Circle, Square and Triangle.
// Escape, and SDL_QUIT (the window closed), ask the run to end (ending.h),
// whatever waits. Every other event passes the filter unchanged.
//
// The controller's events wait in a queue of their own, not SDL's: the effect
// takes one a pass, so what it can't take gives way, oldest first, and a
// press acts within a frame or two of the last, after any burst.
#ifndef KEYBOARD_H
#define KEYBOARD_H

#include <SDL.h>

// The presses and releases that wait, at most: a press and its release.
constexpr int INPUT_KEPT = 2;

// An SDL event filter: queues the controller's event in place of a mapped key
// or pad button and drops that (returns 0); Escape's press and SDL_QUIT ask
// the run to end and are dropped; returns 1 for everything else.
int SDLCALL keyboard_as_controller(const SDL_Event *event);

// Queues a press or release for the effect; with INPUT_KEPT waiting, the oldest gives way.
void queue_input(const SDL_Event &event);

// The oldest waiting press or release, taken into *event; false when none
// waits. With a null event, only whether one waits.
bool take_input(SDL_Event *event);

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
// reaches the program; SDL_QUIT still ends the run. Call after SDL_Init(SDL_INIT_VIDEO).
void install_no_input();

#endif
