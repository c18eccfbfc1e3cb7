// xrender.h: the X server scaling the frame itself (the RENDER extension).
//
// Only the part of the frame that the window shows goes to the server, once
// a frame, into a pixmap of its own; the server draws that pixmap into the
// window at the placement's integer scale through a transform with a nearest
// filter: on a desktop with a GPU that is the GPU's work, and the program
// writes no scaled pixel. The transform is chosen so that every target pixel
// takes the very source pixel the program's own scaling would (scale.h's
// column and row tables), and is checked for that before use.
#ifndef XRENDER_H
#define XRENDER_H

#include "scale.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrender.h>

struct ServerScaling {
    Display *display = nullptr;
    Pixmap pixmap = 0;      // the part shown, part_w x part_h
    Picture from = 0, to = 0;
    int part_w = 0, part_h = 0;
    Placement at{};
};

// Whether the display scales: it has RENDER and a picture format for visual.
bool server_scales(Display *display, Visual *visual);

// The pixels of the frame's top-left that a placement shows, as w x h.
void shown_part(const Placement &at, int *w, int *h);

// Prepares s to draw into target (a window, or any drawable of its depth) as
// at says (an integer scale of 2 or more); false, holding nothing, where the
// server can't scale so exactly.
bool start_server_scaling(ServerScaling *s, Display *display, Drawable target, Visual *visual, int depth,
                          const Placement &at);

// The frame's part, in image (part_w x part_h or larger), sent to the
// server (through shared memory when shared) and drawn scaled into the target.
void draw_server_scaled(const ServerScaling &s, XImage *image, bool shared, GC gc);

// Lets the server's pixmap and pictures go.
void stop_server_scaling(ServerScaling *s);

#endif
