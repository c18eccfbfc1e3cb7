// options.h: the desktop program's command line.
#ifndef OPTIONS_H
#define OPTIONS_H

constexpr int MAX_SCALE = 16;

struct Options {
    int fps;                 // frames a second at most; 0: unpaced
    int scale = 1;           // a window this many times the frame's size
    bool fullscreen = false; // the whole display, at the largest whole scale
    bool root = false;       // a screensaver's: XSCREENSAVER_WINDOW's window, or the root window
    unsigned long window = 0; // --window-id: draw into this X window
    const char *pictures = nullptr;  // where font.kvf and img1.bmp ... are read; null: looked for
    const char *snapshots = nullptr; // where omss<N>.bmp go; null: the working folder
    bool help = false;

    bool hosted() const { return root || window != 0; }
};

constexpr const char *USAGE = "usage: omss [--fps N] [--scale N | --fullscreen | --root | --window-id ID]"
                              " [--pictures DIR] [--snapshots DIR] [--help]";

// Reads argv into *o (which holds the defaults). 0: go on; 2: a bad argument,
// with one line saying which and the usage line printed on stderr.
int read_arguments(int argc, char *argv[], Options *o);

// An X window's id as xwininfo and XSCREENSAVER_WINDOW write it: decimal, or
// hexadecimal after 0x. False for anything else, or 0.
bool parse_window_id(const char *text, unsigned long *id);

#endif
