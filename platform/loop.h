// loop.h: the end of a run, asked for from outside the effect's loop.
//
// A signal, the host window going or a snapshots' folder that can't be
// entered asks the run to end; from then on the hook of the loop's one
// SDL_PollEvent a pass (hooks.cpp) gives SDL_QUIT, ahead of whatever else
// waits in the queue.
#ifndef LOOP_H
#define LOOP_H

// Asks the run to end; safe in a signal handler.
void request_quit();

// Whether an end has been asked for.
bool quit_requested();

// SIGTERM and SIGINT ask the run to end (status 0); SIGPIPE is ignored, so a
// closed stderr or stdout pipe fails a write instead of ending the run.
// Call before SDL_Init: SDL keeps a handler that is there already.
void install_signal_handlers();

#endif
