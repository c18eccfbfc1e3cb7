// xrender.cpp: the frame scaled by the X server, through RENDER.
#include "xrender.h"

#include <X11/extensions/XShm.h>

namespace {

// The transform's step for 1 / n of a pixel, in 16.16 fixed point, rounded up.
int step_for(int n)
{
    return (65536 + n - 1) / n;
}

// Whether the server's nearest sampling of target pixels 0 to extent - 1, at
// a step of m from the offset below, lands on pixel i / n of the source, as
// scale.h's tables do. NOTE: RENDER samples pixel i's centre, i + 0.5,
// rounds the transformed point to 16.16, and takes the pixel it falls in,
// an exact half down; so the offset cancels the half step, leaving i * m.
bool exact(int n, int extent)
{
    const long long m = step_for(n);
    for (long long i = 0; i < extent; ++i)
        if (i * m / 65536 != i / n)
            return false;
    return true;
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
    const int n = at.scale;
    if (n < 2 || !exact(n, at.w) || !exact(n, at.h))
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
    const XFixed m = step_for(n), offset = 1 - (m + 1) / 2;
    XTransform t = {{{m, 0, offset}, {0, m, offset}, {0, 0, 65536}}};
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
