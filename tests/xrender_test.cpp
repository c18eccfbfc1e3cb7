// xrender_test: the X server scaling a frame (platform/xrender.h) gives
// every pixel the program's own scaling gives (scale.h), on the display it
// runs on (with-xvfb, at depth 24 or 16): frames of noise, covering targets
// and the whole frame on them, at every integer scale up to MAX_SCALE.
#include <gtest/gtest.h> // NOTE: before Xlib, whose macros (None, Bool) it would meet

#include "scale.h"
#include "xrender.h"

#include <X11/Xutil.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

struct Connection {
    Display *display = XOpenDisplay(nullptr);
    ~Connection()
    {
        if (display)
            XCloseDisplay(display);
    }
};

int bits_a_pixel(Display *display, int depth)
{
    int formats = 0, bits = 0;
    XPixmapFormatValues *f = XListPixmapFormats(display, &formats);
    for (int i = 0; i < formats; ++i)
        if (f[i].depth == depth)
            bits = f[i].bits_per_pixel;
    XFree(f);
    return bits;
}

} // namespace

TEST(ServerScaling, EveryPixelAsTheProgramScalesIt)
{
    Connection x;
    ASSERT_TRUE(x.display) << "no display: run under with-xvfb";
    Display *d = x.display;
    Visual *visual = DefaultVisual(d, DefaultScreen(d));
    const int depth = DefaultDepth(d, DefaultScreen(d)), bytes = bits_a_pixel(d, depth) / 8;
    if (!server_scales(d, visual))
        GTEST_SKIP() << "the display has no RENDER";
    ASSERT_TRUE(bytes == 2 || bytes == 4);
    const unsigned long all = depth >= 32 ? ~0ul : (1ul << depth) - 1;

    const struct {
        int frame_w, frame_h; // the frame
        int part_w, part_h;   // its part a cover shows; 0: the whole frame shown
        int target_w, target_h;
    } cases[] = {
        {480, 272, 439, 271, 1280, 720},  // a screensaver's cover at 3x
        {480, 272, 439, 271, 3840, 2160}, // and at 9x
        {480, 272, 0, 0, 1920, 1088},     // the whole frame at 4x
        {480, 272, 0, 0, 1000, 700},      // at 2x, on black
        {30, 20, 27, 19, 64, 40},         // cut inside a square, each way
        {30, 20, 27, 19, 131, 97},
        {30, 20, 27, 19, 200, 150},
        {30, 20, 27, 19, 270, 230},
        {30, 20, 27, 19, 340, 300},
        {30, 20, 27, 19, 430, 100},
        {30, 20, 27, 19, 2000, 1000}, // past MAX_SCALE: centred
        {480, 20, 439, 19, 6000, 266},  // wide rows at 14x and 15x, whose steps aren't 1 / 14 or 1 / 15
        {480, 20, 439, 19, 6500, 285},
        {30, 20, 0, 0, 30 * 7, 20 * 7 + 3},
        {30, 20, 0, 0, 30 * 11 + 5, 20 * 13},
        {30, 20, 0, 0, 30 * 16, 20 * 16},
    };
    std::mt19937 random(5);
    for (const auto &c : cases) {
        const Placement at = c.part_w ? cover_frame(c.part_w, c.part_h, c.target_w, c.target_h)
                                      : place_frame(c.frame_w, c.frame_h, c.target_w, c.target_h, 0);
        SCOPED_TRACE(testing::Message() << "a " << c.frame_w << "x" << c.frame_h << " frame to " << c.target_w << "x"
                                        << c.target_h << " at " << at.scale << "x");
        ASSERT_GE(at.scale, 2);
        std::vector<uint8_t> frame(static_cast<size_t>(c.frame_w) * c.frame_h * bytes);
        for (size_t i = 0; i < frame.size(); i += bytes) {
            const unsigned long v = random() & all;
            std::memcpy(&frame[i], &v, bytes); // NOTE: the low bytes, in this machine's order
        }
        Scaler scaler;
        ASSERT_TRUE(prepare_scaler(&scaler, bytes, at));
        std::vector<uint8_t> ours(static_cast<size_t>(at.w) * at.h * bytes);
        scale_frame(scaler, frame.data(), c.frame_w * bytes, ours.data(), at.w * bytes);

        const Pixmap target = XCreatePixmap(d, DefaultRootWindow(d), c.target_w, c.target_h, depth);
        ServerScaling server;
        ASSERT_TRUE(start_server_scaling(&server, d, target, visual, depth, at));
        XImage *part = XCreateImage(d, visual, depth, ZPixmap, 0, nullptr, server.part_w, server.part_h, 32, 0);
        ASSERT_TRUE(part);
        part->data = static_cast<char *>(std::malloc(static_cast<size_t>(part->bytes_per_line) * part->height));
        for (int y = 0; y < server.part_h; ++y)
            for (int x = 0; x < server.part_w; ++x) {
                unsigned long v = 0;
                std::memcpy(&v, &frame[(static_cast<size_t>(y) * c.frame_w + x) * bytes], bytes);
                XPutPixel(part, x, y, v);
            }
        GC gc = XCreateGC(d, target, 0, nullptr);
        draw_server_scaled(server, part, false, gc);
        XImage *shown = XGetImage(d, target, at.x, at.y, at.w, at.h, AllPlanes, ZPixmap);
        ASSERT_TRUE(shown);
        long wrong = 0;
        for (int y = 0; y < at.h; ++y)
            for (int x = 0; x < at.w; ++x) {
                unsigned long v = 0;
                std::memcpy(&v, &ours[(static_cast<size_t>(y) * at.w + x) * bytes], bytes);
                if ((XGetPixel(shown, x, y) & all) != v && wrong++ == 0)
                    ADD_FAILURE() << "first at " << x << "," << y << ": " << std::hex << (XGetPixel(shown, x, y) & all)
                                  << " where the program's scaling has " << v;
            }
        EXPECT_EQ(wrong, 0) << "pixels that differ";
        XDestroyImage(shown);
        XDestroyImage(part);
        XFreeGC(d, gc);
        stop_server_scaling(&server);
        XFreePixmap(d, target);
    }
}
