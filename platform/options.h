// options.h: the desktop program's command line.
#ifndef OPTIONS_H
#define OPTIONS_H

constexpr int DEFAULT_DRIFT_EVERY = 10; // seconds, as a screensaver: a change every 10 to 20 s
constexpr int MAX_DRIFT_EVERY = 3600;

// What of the frame is shown where it doesn't fill the screen: the whole
// frame on black, or the screen covered with a part of it.
enum class Shown { own, whole, cover }; // own: cover as a screensaver, else whole

struct Options {
    int fps;                 // frames a second at most; 0: unpaced
    int scale = 1;           // a window this many times the frame's size
    bool fullscreen = false; // the whole display, at the largest integer scale
    bool root = false;       // a screensaver's: XSCREENSAVER_WINDOW's window, or the root window
    unsigned long window = 0; // --window-id: draw into this X window
    Shown frame = Shown::own; // --frame
    int drift_every = -1;    // --drift-every: seconds; 0: never; -1: the mode's own
    const char *look = nullptr;      // --look: the pictures made by the program; null: read
    const char *pictures = nullptr;  // where font.kvf and img1.bmp ... are read; null: looked for
    const char *snapshots = nullptr; // where omss<N>.bmp go; null: the working folder
    // What named snapshots, for its message: --snapshots, or without it
    // OMSS_SNAPSHOTS (run.sh's: the folder it was started from), which a
    // screensaver's run leaves alone.
    const char *snapshots_named_by = "--snapshots";
    bool help = false;
    bool told_flashes = false; // --i-know-it-flashes: pictures that flash start without the wait

    bool hosted() const { return root || window != 0; }
    bool covers() const { return frame == Shown::cover || (frame == Shown::own && hosted()); }
    // The drift changes by itself every this many seconds to twice that; 0: never.
    int drift_seconds() const { return drift_every >= 0 ? drift_every : hosted() ? DEFAULT_DRIFT_EVERY : 0; }
};

constexpr const char *USAGE = "usage: omss [--fps N] [--scale N | --fullscreen | --root | --window-id ID]"
                              " [--frame whole|cover] [--drift-every SECONDS] [--look NAME | --pictures DIR]"
                              " [--snapshots DIR] [--i-know-it-flashes] [--help]";

// Reads argv into *o (which holds the defaults). 0: go on; 2: a bad argument,
// with SDL's error saying which, for one line and then USAGE on stderr.
int read_arguments(int argc, char *argv[], Options *o);

// An X window's id as xwininfo and XSCREENSAVER_WINDOW write it: decimal
// (leading zeros too), or hexadecimal after 0x. False for anything else, or 0.
bool parse_window_id(const char *text, unsigned long *id);

#endif
