// session.h: runs the real SDL_main in a child process with scripted events.
//
// The test binary wraps SDL_PollEvent, SDL_UpdateRect, SDL_SetVideoMode,
// fopen and SDL_FreeSurface at link time. At each pass's poll it
// pushes the events scripted for that pass into SDL's own queue, then polls
// it for real, and records what the pass drew. A fresh process per session
// gives fresh program state; the record lives in memory shared with the parent.
#ifndef TESTS_SESSION_H
#define TESTS_SESSION_H

#include "support.h"

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

namespace session {

constexpr int W = 480, H = 272;
constexpr int MAX_PASSES = 40;
constexpr int MAX_LOG = 64;

struct Scripted {
    int pass;        // pushed at this pass's poll, before polling
    SDL_Event event;
};

SDL_Event button_down(int button);
SDL_Event button_up(int button);
SDL_Event quit();

struct Pass {
    int32_t fade[3];                  // selectors when the pass polled
    uint8_t image[W][H][4];           // the working image after the frame step
    support::Rgb drawn[H][W];         // the screen after the frame step, before the event
    support::Rgb shown[H][W];         // the screen at the pass's update
    int mismatched;                   // screen pixels that were not the image's colours
    Uint8 event_type;                 // what the poll gave (0: none)
    Uint8 button;
};

struct Record {
    int result;
    bool returned;                    // SDL_main came back (no crash, no hang)
    char sdl_error[640];              // SDL_GetError() after a failed start
    int screen_bits;
    int polls, updates, partial_updates;
    int updates_before_first_poll;
    int set_video_mode_calls;
    int opens;
    char opened[MAX_LOG][80];         // names the program gave fopen, in order
    char modes[MAX_LOG][8];
    support::Rgb loading[H][W];       // the screen at the last update before the first pass
    int frees;                        // SDL_FreeSurface calls after the loop, in order
    int freed[MAX_LOG];               // 0-3: img entries, 4: the screen, -1: other
    bool pictures_released;
    Pass pass[MAX_PASSES];
};

struct Options {
    std::vector<Scripted> script;
    int quit_at = -1;                 // push a quit at this pass (none: only when passes run out)
    bool fail_video_mode = false;
    const char *video_driver = nullptr; // overrides SDL_VIDEODRIVER in the child
    long file_size_limit = 0;         // RLIMIT_FSIZE for the child, in bytes (0: none)
    const char *folder = nullptr;     // the child works in this subfolder of the current directory
    int remove_folder_at = -1;        // ...which is emptied and removed at this pass's poll
};

// Runs SDL_main once in a child, in the current directory (or options.folder).
// Its stderr goes to "stderr.txt" in the current directory. The record stays
// valid until the next run.
const Record &run(const Options &options);

std::string child_stderr();

// The pass that polled the n-th press of a button (from 0), or -1. A window
// may take passes of its own for its events, so scripted presses can arrive late.
int pass_of_press(const Record &r, int button, int n = 0);

// The SDL-2-based SDL 1.2 has no renderer for an 8-bit X display: there the
// screen can't be opened, and says so; a test on such a display is skipped.
bool no_screen_on_this_display(const Record &r);

// Expected selectors after an event, as the controls say.
void apply(const Pass &p, int32_t fade[3]);

} // namespace session

#endif
