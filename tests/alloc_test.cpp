// The frame step allocates nothing: every allocation in the process, SDL's
// included, is counted around 100 frame steps on each kind of screen.
#include "effect.h"
#include "support.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

// Replaces the C allocator for the whole process (this binary is never built
// with a sanitizer, which has its own), forwarding to glibc's.
extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void *__libc_memalign(size_t, size_t);
void __libc_free(void *);
}
static bool counting;
static long allocations;
extern "C" void *malloc(size_t n)
{
    allocations += counting;
    return __libc_malloc(n);
}
extern "C" void *calloc(size_t n, size_t size)
{
    allocations += counting;
    return __libc_calloc(n, size);
}
extern "C" void *realloc(void *p, size_t n)
{
    allocations += counting;
    return __libc_realloc(p, n);
}
extern "C" void *memalign(size_t alignment, size_t n)
{
    allocations += counting;
    return __libc_memalign(alignment, n);
}
extern "C" void free(void *p)
{
    __libc_free(p);
}

namespace {

TEST(Allocation, NoneInAHundredFrameSteps)
{
    support::TempDir dir;
    support::write_pictures();
    ASSERT_TRUE(Init());
    counting = true; // the counter sees SDL's allocations too
    SDL_FreeSurface(SDL_CreateRGBSurface(SDL_SWSURFACE, 4, 4, 32, 0, 0, 0, 0));
    counting = false;
    ASSERT_GT(allocations, 0);
    const struct {
        int bits;
        Uint32 masks[3];
    } screens[] = {{32, {0xFF0000, 0x00FF00, 0x0000FF}}, {32, {0x0000FF, 0x00FF00, 0xFF0000}},
                   {24, {0xFF0000, 0x00FF00, 0x0000FF}}, {16, {0xF800, 0x07E0, 0x001F}}, {8, {0, 0, 0}}};
    for (const auto &s : screens) {
        const support::Surface screen =
            support::make_surface(SCREEN_W, SCREEN_H, s.bits, {s.masks[0], s.masks[1], s.masks[2], 0});
        front = screen.get();
        VennickSaysOmbrelIt(front); // a palette's table is made once, at its first frame
        const int frames = 100;
        allocations = 0;
        counting = true;
        for (int frame = 0; frame < frames; ++frame) {
            fade_r = frame % 3 == 0, fade_g = frame % 3 == 1, fade_b = frame % 3 == 2;
            VennickSaysOmbrelIt(front);
        }
        counting = false;
        EXPECT_EQ(allocations, 0) << s.bits << "-bit screen";
    }
    front = nullptr;
    release_pictures();
}

} // namespace
