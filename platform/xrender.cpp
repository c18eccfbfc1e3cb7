// xrender.cpp: the frame scaled by the X server, through RENDER.
#include "xrender.h"

#include <X11/extensions/XShm.h>

#include <algorithm>

namespace {

// One axis of the transform, in 16.16 fixed point: a step and an offset that
// take target pixel i, for i below extent, to source pixel i / n, as scale.h's
// tables do. NOTE: RENDER samples pixel i at its centre, i + 0.5, rounds the
// transformed point to 16.16, and takes the pixel it falls in, an exact edge
// down: i * step + start, floored, with start the offset plus half a step,
// rounded, less one. 1 / n itself has no exact step but for powers of 2: the
// one below or above, from a start that keeps each square's last pixel in it.
bool axis_for(int n, int extent, XFixed *step, XFixed *offset)
{
    for (const long long m : {65536LL / n, (65536LL + n - 1) / n}) {
        long long low = 0, high = 65535; // the starts that keep every pixel in its square
        for (long long i = 0; i < extent; ++i) {
            low = std::max(low, i / n * 65536 - i * m);
            high = std::min(high, (i / n + 1) * 65536 - 1 - i * m);
        }
        if (low <= high) {
            *step = static_cast<XFixed>(m);
            *offset = static_cast<XFixed>(low + 1 - (m + 1) / 2);
            return true;
        }
    }
    return false;
}

} // namespace

bool server_scales(Display *display, Visual *visual)
{
    int event_base = 0, error_base = 0;
    return XRenderQueryExtension(display, &event_base, &error_base) && XRenderFindVisualFormat(display, visual);
}

void shown_part(const Placement &at, int *w, int *h)
{
    const int n = at.scale > 0 ? at.scale : 1;
    *w = (at.w + n - 1) / n, *h = (at.h + n - 1) / n;
}

bool start_server_scaling(ServerScaling *s, Display *display, Drawable target, Visual *visual, int depth,
                          const Placement &at)
{
    stop_server_scaling(s);
    XFixed step_x = 0, step_y = 0, offset_x = 0, offset_y = 0;
    if (at.scale < 2 || !axis_for(at.scale, at.w, &step_x, &offset_x) ||
        !axis_for(at.scale, at.h, &step_y, &offset_y))
        return false;
    XRenderPictFormat *format = XRenderFindVisualFormat(display, visual);
    if (!format)
        return false;
    s->display = display;
    s->at = at;
    shown_part(at, &s->part_w, &s->part_h);
    s->pixmap = XCreatePixmap(display, target, s->part_w, s->part_h, depth);
    s->from = XRenderCreatePicture(display, s->pixmap, format, 0, nullptr);
    s->to = XRenderCreatePicture(display, target, format, 0, nullptr);
    XTransform t = {{{step_x, 0, offset_x}, {0, step_y, offset_y}, {0, 0, 65536}}};
    XRenderSetPictureTransform(display, s->from, &t);
    XRenderSetPictureFilter(display, s->from, FilterNearest, nullptr, 0);
    return true;
}

void draw_server_scaled(const ServerScaling &s, XImage *image, bool shared, GC gc)
{
    if (shared)
        XShmPutImage(s.display, s.pixmap, gc, image, 0, 0, 0, 0, s.part_w, s.part_h, False);
    else
        XPutImage(s.display, s.pixmap, gc, image, 0, 0, 0, 0, s.part_w, s.part_h);
    XRenderComposite(s.display, PictOpSrc, s.from, None, s.to, 0, 0, 0, 0, s.at.x, s.at.y, s.at.w, s.at.h);
}

void stop_server_scaling(ServerScaling *s)
{
    if (!s->display)
        return;
    XRenderFreePicture(s->display, s->to);
    XRenderFreePicture(s->display, s->from);
    XFreePixmap(s->display, s->pixmap);
    *s = ServerScaling{};
}
