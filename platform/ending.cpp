// ending.cpp: the signals and the other ways a run is asked to end.
#include "ending.h"

#include <SDL.h>

#include <csignal>
#include <string>

namespace {

volatile std::sig_atomic_t quit_asked; // by a signal, the host window going or a failed start
std::string failure; // the failed start's reason, SDL's error when it was met; empty: none

extern "C" void on_signal(int)
{
    quit_asked = 1;
}

} // namespace

void request_quit()
{
    quit_asked = 1;
}

bool quit_requested()
{
    return quit_asked;
}

void fail_run()
{
    if (failure.empty())
        failure = SDL_GetError();
    quit_asked = 1;
}

const char *run_failure()
{
    return failure.empty() ? nullptr : failure.c_str();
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
