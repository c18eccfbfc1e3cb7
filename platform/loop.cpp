// loop.cpp: the SDL_PollEvent wrapper, and the signals that end a run.
#include "loop.h"

#include "drift.h"
#include "folders.h"
#include "warning.h"

#include <SDL.h>

#include <csignal>

namespace {

volatile std::sig_atomic_t quit_asked; // by a signal, or by the host window going
void (*pass_observer)();

extern "C" void on_signal(int)
{
    quit_asked = 1;
}

} // namespace

void request_quit()
{
    quit_asked = 1;
}

void install_signal_handlers()
{
    struct sigaction action = {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

void set_pass_observer(void (*observer)())
{
    pass_observer = observer;
}

extern "C" {
int __real_SDL_PollEvent(SDL_Event *event);

int __wrap_SDL_PollEvent(SDL_Event *event)
{
    if (!enter_snapshot_folder())
        quit_asked = 1; // a failed start, which main() reports
    warn_if_flashing();
    if (pass_observer)
        pass_observer();
    drift_pass();
    if (quit_asked) {
        if (event) {
            *event = SDL_Event{};
            event->type = SDL_QUIT;
        }
        return 1;
    }
    return __real_SDL_PollEvent(event);
}
}
