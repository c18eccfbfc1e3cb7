// loop.h: the start-up's part in each pass of the effect's main loop.
//
// The program is linked with --wrap=SDL_PollEvent, which the loop calls once
// a pass, after everything has been read: the first call enters the
// snapshots' folder (folders.h) and warns when the pictures flash
// (warning.h), each call lets the drift change by itself when that is due
// (drift.h), and once an end has been asked for, by a signal, by the host
// window going or by a snapshots' folder that can't be entered, every call
// returns SDL_QUIT, ahead of whatever else waits in the queue.
#ifndef LOOP_H
#define LOOP_H

// Asks the run to end; safe in a signal handler.
void request_quit();

// SIGTERM and SIGINT ask the run to end (status 0); SIGPIPE is ignored, so a
// closed stderr or stdout pipe fails a write instead of ending the run.
// Call before SDL_Init: SDL keeps a handler that is there already.
void install_signal_handlers();

// A function called at the start of every pass (for the frame-rate benchmark).
void set_pass_observer(void (*observer)());

#endif
