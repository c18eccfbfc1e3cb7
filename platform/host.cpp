// host.cpp: drawing the frame into a host X window with Xlib and MIT-SHM.
#include "host.h"

#include "display.h"
#include "effect.h"
#include "ending.h"
#include "options.h"
#include "scale.h"
#include "xrender.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

namespace {

Display *display;
Window window;          // the host window
Visual *visual;         // its visual, TrueColor
int depth, bits;        // its depth, and the bits a pixel of it takes in an image
int width, height;      // its size, as last told
GC black;               // fills the borders
bool gone;              // the window was destroyed
bool borders_drawn;     // since the last change of size or exposure
int last_error;         // the X error code last met; 0: none

int frame_w, frame_h;   // the effect's frame
Placement at;           // the frame's place in the window
Scaler scaler;
ServerScaling server;   // the server scales (server.display set): image holds the part shown
XImage *image;          // at.w x at.h, or the part shown; in shared memory when `shared`
XShmSegmentInfo segment;
bool shared;
void (*draw)(const SDL_Surface *frame); // the frame into the window: scaled by the server, or by us

// NOTE: Xlib's own handler ends the program at any error; a window that
// goes away while a frame is on its way is the normal end of a screensaver.
int on_error(Display *, XErrorEvent *e)
{
    last_error = e->error_code;
    if (e->resourceid == window && (e->error_code == BadWindow || e->error_code == BadDrawable))
        gone = true;
    return 0;
}

// NOTE: Xlib's own handler prints its line and ends the program with status
// 1; the connection is the same one library's in every mode (SDL's window
// too), so one handler says it as this program's one line, and ends the run.
int on_lost_display(Display *lost)
{
    std::fprintf(stderr, "omss: lost the connection to display \"%s\": the X server ended or closed it\n",
                 lost ? DisplayString(lost) : "");
    std::fflush(stderr);
    _exit(1); // NOTE: nothing more can be said to the display, nor cleaned up on it
}

// Whether a window that is there can't be drawn on, with SDL's error saying why.
bool undrawable(const XWindowAttributes &a, int bits, unsigned long id, const char *named_by)
{
    if (a.c_class == InputOnly) {
        set_error("window 0x%lx (%s) is an InputOnly window: it takes input and shows nothing;"
                         " omss draws on windows of true colours, 15 to 30 bits", id, named_by);
        return true;
    }
    if (a.visual->c_class != TrueColor || (bits != 16 && bits != 24 && bits != 32)) {
        set_error("window 0x%lx (%s) has %d-bit colours %s;"
                         " omss draws on windows of true colours, 15 to 30 bits", id, named_by, a.depth,
                         a.visual->c_class == TrueColor ? "in odd pixels" : "from a colour map");
        return true;
    }
    return false;
}

int native_order()
{
    const uint16_t one = 1;
    return *reinterpret_cast<const uint8_t *>(&one) ? LSBFirst : MSBFirst;
}

void drop_image()
{
    stop_server_scaling(&server);
    if (!image)
        return;
    if (shared) {
        XShmDetach(display, &segment);
        XSync(display, False);
        shmdt(segment.shmaddr);
        shared = false;
        image->data = nullptr;
    }
    XDestroyImage(image); // NOTE: frees the data too, for an image of our own memory
    image = nullptr;
}

// An image of w x h, in shared memory where the display takes it; false when
// there is no memory for one.
bool create_image(int w, int h)
{
    // Shared memory needs the display on this machine and in its byte order.
    if (XShmQueryExtension(display) && ImageByteOrder(display) == native_order()) {
        image = XShmCreateImage(display, visual, depth, ZPixmap, nullptr, &segment, w, h);
        if (image) {
            segment.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * image->height,
                                   IPC_CREAT | 0600);
            void *memory = segment.shmid >= 0 ? shmat(segment.shmid, nullptr, 0) : reinterpret_cast<void *>(-1);
            if (memory != reinterpret_cast<void *>(-1)) {
                segment.shmaddr = image->data = static_cast<char *>(memory);
                segment.readOnly = False;
                last_error = 0;
                XShmAttach(display, &segment);
                XSync(display, False);
                shared = last_error == 0;
                if (!shared)
                    shmdt(memory);
            }
            if (segment.shmid >= 0)
                shmctl(segment.shmid, IPC_RMID, nullptr); // gone once both sides let go
            if (!shared) {
                image->data = nullptr;
                XDestroyImage(image);
                image = nullptr;
            }
        }
    }
    if (!image) {
        image = XCreateImage(display, visual, depth, ZPixmap, 0, nullptr, w, h, 32, 0);
        if (image) {
            image->byte_order = native_order(); // the pixels as the frame holds them: Xlib turns them round
            image->data = static_cast<char *>(std::malloc(static_cast<size_t>(image->bytes_per_line) * image->height));
            if (!image->data) {
                XDestroyImage(image);
                image = nullptr;
            }
        }
    }
    if (!image) {
        set_error("no memory for a %dx%d picture of the window", w, h);
        return false;
    }
    return true;
}

// The frame's part shown, as it is, into the image, which the server scales.
void draw_by_server(const SDL_Surface *frame)
{
    const auto *from = static_cast<const uint8_t *>(frame->pixels);
    char *to = image->data;
    const size_t bytes = static_cast<size_t>(server.part_w) * (bits / 8);
    for (int y = 0; y < server.part_h; ++y, from += frame->pitch, to += image->bytes_per_line)
        std::memcpy(to, from, bytes);
    draw_server_scaled(server, image, shared, black);
}

// The frame scaled here into the image, and the image into the window.
void draw_scaled_here(const SDL_Surface *frame)
{
    scale_frame(scaler, static_cast<const uint8_t *>(frame->pixels), frame->pitch,
                reinterpret_cast<uint8_t *>(image->data), image->bytes_per_line);
    if (shared)
        XShmPutImage(display, window, black, image, 0, 0, at.x, at.y, at.w, at.h, False);
    else
        XPutImage(display, window, black, image, 0, 0, at.x, at.y, at.w, at.h);
}

// The image for the frame's place at the window's present size, and who
// scales into it: the server, from the part shown, where it can; else us.
bool make_image()
{
    drop_image();
    at = fit_frame(frame_w, frame_h, width, height);
    borders_drawn = false;
    int part_w = 0, part_h = 0;
    shown_part(at, &part_w, &part_h);
    if (at.scale > 1 && server_scales(display, visual) && create_image(part_w, part_h)) {
        if (start_server_scaling(&server, display, window, visual, depth, at)) {
            draw = draw_by_server;
            return true;
        }
        drop_image();
    }
    if (!prepare_scaler(&scaler, bits / 8, at)) {
        set_error("couldn't scale the frame to %dx%d", at.w, at.h);
        return false;
    }
    draw = draw_scaled_here;
    return create_image(at.w, at.h);
}

void draw_borders()
{
    XRectangle r[4];
    int n = 0;
    auto add = [&](int x, int y, int w, int h) {
        if (w > 0 && h > 0)
            r[n++] = {static_cast<short>(x), static_cast<short>(y), static_cast<unsigned short>(w),
                      static_cast<unsigned short>(h)};
    };
    add(0, 0, width, at.y);
    add(0, at.y + at.h, width, height - at.y - at.h);
    add(0, at.y, at.x, at.h);
    add(at.x + at.w, at.y, width - at.x - at.w, at.h);
    if (n)
        XFillRectangles(display, window, black, r, n);
    borders_drawn = true;
}

} // namespace

void catch_lost_display()
{
    XSetIOErrorHandler(on_lost_display);
}

int open_host(bool root, unsigned long id)
{
    const char *named = std::getenv("DISPLAY");
    if (!named || !*named) {
        set_error("no display to draw into: DISPLAY is not set");
        return 1;
    }
    display = XOpenDisplay(nullptr);
    if (!display) {
        set_error("couldn't open display \"%s\" to draw into; check DISPLAY and XAUTHORITY",
                         XDisplayName(nullptr));
        return 1;
    }
    const char *named_by = "--window-id";
    if (root) {
        const char *given = std::getenv("XSCREENSAVER_WINDOW");
        if (given && *given) {
            if (!parse_window_id(given, &id)) {
                set_error("XSCREENSAVER_WINDOW holds \"%s\", not an X window's id", given);
                return 2;
            }
            named_by = "XSCREENSAVER_WINDOW";
        } else {
            id = DefaultRootWindow(display);
            named_by = "the root window";
        }
    }
    window = id;
    XSetErrorHandler(on_error);
    catch_lost_display();
    XWindowAttributes a;
    if (!XGetWindowAttributes(display, window, &a)) {
        set_error("there is no window 0x%lx (%s) on display \"%s\"", id, named_by, DisplayString(display));
        return 2;
    }
    int formats = 0;
    XPixmapFormatValues *f = XListPixmapFormats(display, &formats);
    for (int i = 0; i < formats; ++i)
        if (f[i].depth == a.depth)
            bits = f[i].bits_per_pixel;
    if (f)
        XFree(f);
    if (undrawable(a, bits, id, named_by))
        return 1;
    visual = a.visual, depth = a.depth, width = a.width, height = a.height;
    // Only what no other client is kept from selecting: the host's own input stays its own.
    XSelectInput(display, window, StructureNotifyMask | ExposureMask);
    black = XCreateGC(display, window, 0, nullptr);
    XSetForeground(display, black, 0); // black, in true colours
    XSync(display, False);
    if (gone) {
        set_error("window 0x%lx (%s) went away at the start", id, named_by);
        return 1;
    }
    return 0;
}

SDL_Surface *host_frame(int w, int h)
{
    frame_w = w, frame_h = h;
    SDL_Surface *frame =
        SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, bits, visual->red_mask, visual->green_mask, visual->blue_mask, 0);
    if (!frame) {
        set_error("no memory for the %dx%d frame: %s", w, h, SDL_GetError());
        return nullptr;
    }
    if (!make_image()) {
        SDL_FreeSurface(frame);
        return nullptr;
    }
    return frame;
}

void host_show(SDL_Surface *frame)
{
    bool resized = false;
    while (!gone && XPending(display)) {
        XEvent e;
        XNextEvent(display, &e);
        if (e.type == DestroyNotify && e.xdestroywindow.window == window) {
            gone = true;
        } else if (e.type == ConfigureNotify && e.xconfigure.window == window &&
                   (e.xconfigure.width != width || e.xconfigure.height != height)) {
            width = e.xconfigure.width, height = e.xconfigure.height;
            resized = true;
        } else if (e.type == Expose) {
            borders_drawn = false;
        }
    }
    if (!gone && resized && !make_image())
        gone = true; // NOTE: no memory for the new size: the run ends as if the window went
    if (gone) {
        request_quit();
        return;
    }
    if (!borders_drawn)
        draw_borders();
    draw(frame);
    XSync(display, False); // the shared picture is read before the next frame is drawn into it
    if (gone)
        request_quit();
}

void close_host()
{
    if (!display)
        return;
    drop_image();
    if (black)
        XFreeGC(display, black);
    XCloseDisplay(display);
    display = nullptr;
}
