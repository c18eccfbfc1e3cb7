// ending.h: the end of a run, asked for from outside the effect's loop.
//
// A signal, the host window going or a failure met once the effect has
// started (a snapshots' folder that can't be entered, the calm look that
// can't be made) asks the run to end; from then on the hook of the loop's one
// SDL_PollEvent a pass (hooks.cpp) gives SDL_QUIT, ahead of whatever else
// waits in the queue.
#ifndef ENDING_H
#define ENDING_H

// Asks the run to end; safe in a signal handler.
void request_quit();

// Whether an end has been asked for.
bool quit_requested();

// Asks the run to end as a failed start, keeping SDL's error, the reason its
// finder set, for main() to print once the effect has shut down (the first
// such reason only). Not for a signal handler.
void fail_run();

// The reason fail_run() kept; null when the run hasn't failed.
const char *run_failure();

// SIGTERM and SIGINT ask the run to end (status 0); SIGPIPE is ignored, so a
// closed stderr or stdout pipe fails a write instead of ending the run.
// Call before SDL_Init: SDL keeps a handler that is there already.
void install_signal_handlers();

#endif
