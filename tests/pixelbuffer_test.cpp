// Pixel access: lock/unlock, setpixel, getpixel and slow_get at every depth code.
#include "pixelbuffer.h"
#include "support.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

// SDL's lock calls are counted, and can be made to fail.
static int lock_calls, unlock_calls;
// While this is set the wrapped lock answers -1 without reaching SDL, but the call is still
// counted.
static bool lock_fails;
// The linker's --wrap sends each call of SDL_LockSurface to the __wrap_ function below and leaves
// the library's own reachable as __real_; SDL_UnlockSurface works the same way.
extern "C" int __real_SDL_LockSurface(SDL_Surface *);
extern "C" void __real_SDL_UnlockSurface(SDL_Surface *);
extern "C" int __wrap_SDL_LockSurface(SDL_Surface *s)
{
    ++lock_calls;
    return lock_fails ? -1 : __real_SDL_LockSurface(s);
}
extern "C" void __wrap_SDL_UnlockSurface(SDL_Surface *s)
{
    ++unlock_calls;
    __real_SDL_UnlockSurface(s);
}

namespace {

using support::own;

// A 4 x 3 surface over memory of our own, rows padded, bytes patterned so
// that every write and every read shows which bytes it touched.
struct Canvas {
    static constexpr int W = 4, H = 3;
    // Must stay declared ahead of surface and memory: members are initialised in declaration
    // order, and both are taken from s.
    support::Surface s;
    SDL_Surface *surface;
    uint8_t *memory; // its rows

    Canvas(int bits, int pitch, Uint32 rmask = 0, Uint32 gmask = 0, Uint32 bmask = 0)
        : s(support::make_surface(W, H, bits, {rmask, gmask, bmask, 0}, pitch)), surface(s.get()), memory(s.rows)
    {
        // The longest canvas here is 20 * 3 = 60 bytes, so the pattern runs from 0x40 to 0x7B with
        // no value repeated.
        for (int i = 0; i < pitch * H; ++i)
            memory[i] = static_cast<uint8_t>(0x40 + i);
    }
    std::vector<uint8_t> bytes() const { return s.bytes(); }
};

struct DepthCase {
    int bits;       // surface depth
    Uint8 codes[2]; // the two codes that name it
    // Each pitch is 4 bytes more than the four pixels need, so an offset worked out from the width
    // misses: at 8 bits (2, 1) is byte 8 + 2 = 10, not 4 + 2 = 6.
    int pitch;
    Uint32 value;                   // stored at (2, 1)
    // None of these values lies in the canvas's pattern, so a byte left unwritten can't pass for a
    // written one.
    std::vector<uint8_t> expected;  // bytes at the pixel afterwards
};

class DepthCodes : public testing::TestWithParam<DepthCase> {};

TEST_P(DepthCodes, BothCodesWriteAndReadTheSameBytesAtTheSameOffset)
{
    const DepthCase &d = GetParam();
    const int bytes = d.bits / 8;
    std::vector<uint8_t> results[2];
    for (int i = 0; i < 2; ++i) {
        Canvas canvas(d.bits, d.pitch);
        const std::vector<uint8_t> before = canvas.bytes();
        Uint8 *pixels = lock(canvas.surface);
        ASSERT_EQ(pixels, canvas.memory);
        setpixel(pixels, 2, 1, d.value, d.codes[i], static_cast<Uint16>(d.pitch));
        unlock(canvas.surface);

        // Row 1, pixel 2: at 24 bits with pitch 16 this is 16 + 2 * 3 = 22.
        const size_t at = static_cast<size_t>(d.pitch) + 2 * bytes;
        EXPECT_EQ(std::vector<uint8_t>(canvas.memory + at, canvas.memory + at + bytes), d.expected)
            << "code " << int(d.codes[i]);
        for (size_t b = 0; b < before.size(); ++b) {
            if (b < at || b >= at + bytes) {
                ASSERT_EQ(canvas.memory[b], before[b]) << "byte " << b << " outside the pixel changed";
            }
        }
        results[i] = canvas.bytes();

        Uint8 rgb[3] = {1, 2, 3};
        const Uint32 read = getpixel(canvas.surface, 2, 1, d.codes[i], static_cast<Uint16>(d.pitch), rgb);
        // A 24-bit read goes through the format's shifts, and this canvas names no masks; the
        // GetPixel tests below check it with masks given.
        if (bytes != 3) {
            Uint32 expected = 0;
            // Only the low bytes are filled, the rest stay 0: {0xDD, 0xCC} becomes 0x0000CCDD.
            std::memcpy(&expected, d.expected.data(), bytes); // little-endian machine
            EXPECT_EQ(read, expected);
            EXPECT_EQ(rgb[0] * 65536 + rgb[1] * 256 + rgb[2], 0x010203) << "buffer written at depth " << d.bits;
        }
    }
    EXPECT_EQ(results[0], results[1]);
}

INSTANTIATE_TEST_SUITE_P(
    AllDepths, DepthCodes,
    testing::Values(DepthCase{8, {1, 8}, 8, 0xAABBCCDD, {0xDD}},
                    DepthCase{16, {2, 16}, 12, 0xAABBCCDD, {0xDD, 0xCC}},
                    // 24: bits 0-7, 8-15, 16-23 in this order, bits 24-31 dropped
                    DepthCase{24, {3, 24}, 16, 0xAA112233, {0x33, 0x22, 0x11}},
                    DepthCase{32, {4, 32}, 20, 0xAABBCCDD, {0xDD, 0xCC, 0xBB, 0xAA}}));

TEST(GetPixel, TwentyFourBitsTakesComponentsThroughTheFormatShifts)
{
    // Rshift 16, Gshift 8, Bshift 0: red in byte 2, blue in byte 0 (a BMP's order)
    Canvas canvas(24, 12, 0xFF0000, 0x00FF00, 0x0000FF);
    uint8_t *p = canvas.memory + 12 + 3 * 1;
    p[0] = 0x30, p[1] = 0x20, p[2] = 0x10;
    for (Uint8 code : {3, 24}) {
        Uint8 rgb[3] = {0, 0, 0};
        const Uint32 value = getpixel(canvas.surface, 1, 1, code, 12, rgb);
        EXPECT_EQ(rgb[0], 0x10);
        EXPECT_EQ(rgb[1], 0x20);
        EXPECT_EQ(rgb[2], 0x30);
        // The value is packed by the surface's format, not by the buffer's order; with these masks
        // it is 0x102030.
        EXPECT_EQ(value, SDL_MapRGB(canvas.surface->format, 0x10, 0x20, 0x30));
    }
}

// Pixel (2, 2) starts at byte 2 * 12 + 2 * 3 = 30 and holds 0x5E, 0x5F, 0x60. The three differ, so
// swapping any two on the way out or back changes the canvas.
TEST(GetPixel, TwentyFourBitValueStoredBackWritesTheSameBytesForEveryByteShiftOrder)
{
    const std::array<Uint32, 3> masks[] = {{0xFF0000, 0x00FF00, 0x0000FF}, {0x0000FF, 0x00FF00, 0xFF0000},
                                           {0x00FF00, 0xFF0000, 0x0000FF}, {0x0000FF, 0xFF0000, 0x00FF00},
                                           {0xFF0000, 0x0000FF, 0x00FF00}, {0x00FF00, 0x0000FF, 0xFF0000}};
    for (const auto &m : masks) {
        Canvas canvas(24, 12, m[0], m[1], m[2]);
        if (!canvas.surface) { // SDL 2 underneath makes only the two usual 24-bit orders
            // Only orders without green in the middle may be skipped, so the test can't pass by
            // making no surface at all.
            ASSERT_NE(m[1], 0x00FF00u) << "no surface for a usual order: " << SDL_GetError();
            continue;
        }
        const std::vector<uint8_t> before = canvas.bytes();
        Uint8 rgb[3];
        const Uint32 value = getpixel(canvas.surface, 2, 2, 24, 12, rgb);
        setpixel(canvas.memory, 2, 2, value, 24, 12);
        EXPECT_EQ(canvas.bytes(), before) << std::hex << "masks " << m[0] << " " << m[1] << " " << m[2];
    }
}

TEST(UnsupportedDepths, LockGivesNullSetpixelStoresNothingGetpixelGivesZero)
{
    Canvas fifteen(15, 8, 0x7C00, 0x03E0, 0x001F);
    // Were the depth rounded up to 16, the null expected from lock() below would be asked of a
    // supported depth.
    ASSERT_EQ(fifteen.surface->format->BitsPerPixel, 15);
    EXPECT_EQ(lock(fifteen.surface), nullptr);
    unlock(fifteen.surface);

    Canvas canvas(32, 16);
    const std::vector<uint8_t> before = canvas.bytes();
    // Mostly the neighbours of valid codes, to catch range checks in place of exact ones. The
    // stored 0xFF bytes occur nowhere in the pattern, so a store of any width would show.
    for (int code : {0, 5, 6, 7, 9, 15, 17, 23, 25, 31, 33, 64, 255}) {
        setpixel(canvas.memory, 1, 1, 0xFFFFFFFF, static_cast<Uint8>(code), 16);
        Uint8 rgb[3] = {7, 8, 9};
        EXPECT_EQ(getpixel(canvas.surface, 1, 1, static_cast<Uint8>(code), 16, rgb), 0u) << code;
        EXPECT_EQ(rgb[0] + rgb[1] + rgb[2], 24) << "code " << code << " wrote the component buffer";
    }
    EXPECT_EQ(canvas.bytes(), before);
}

TEST(SetPixel, NullPixelsStoresNothing)
{
    // These codes are all supported, so it is the null pointer that has to stop the store.
    for (Uint8 code : {8, 16, 24, 32})
        setpixel(nullptr, 3, 2, 0x12345678, code, 16); // must simply return
}

// The steps depend on their order: the zero check holds only if no 24-bit slow_get has run earlier
// in the process, and each later check builds on what the reads before it left in the buffer.
TEST(SlowGet, SharesOneBufferThatOnlyTwentyFourBitReadsChange)
{
    Canvas wide(32, 16);
    Uint8 *c = slow_get(wide.surface, 1, 1);
    EXPECT_EQ(c[0] | c[1] | c[2] | c[3], 0) << "buffer not zero before any 24-bit read";

    Canvas bmp(24, 12, 0xFF0000, 0x00FF00, 0x0000FF);
    // The last pixel of the canvas, bytes 33 to 35, stored blue first; the buffer gives it back
    // red first, with the fourth byte still 0.
    uint8_t *p = bmp.memory + 2 * 12 + 3 * 3;
    p[0] = 3, p[1] = 2, p[2] = 1;
    Uint8 *first = slow_get(bmp.surface, 3, 2);
    EXPECT_EQ(first, c);
    EXPECT_EQ((std::array<int, 4>{first[0], first[1], first[2], first[3]}), (std::array<int, 4>{1, 2, 3, 0}));

    bmp.memory[0] = 6, bmp.memory[1] = 5, bmp.memory[2] = 4;
    slow_get(bmp.surface, 0, 0);
    EXPECT_EQ((std::array<int, 3>{first[0], first[1], first[2]}), (std::array<int, 3>{4, 5, 6}))
        << "the first call's pointer shows the latest read";

    // Both canvases hold non-zero patterns, so a 32-bit or 16-bit read that touched the buffer
    // would replace 4, 5, 6.
    slow_get(wide.surface, 0, 0);
    Canvas sixteen(16, 8);
    slow_get(sixteen.surface, 0, 0);
    EXPECT_EQ((std::array<int, 4>{c[0], c[1], c[2], c[3]}), (std::array<int, 4>{4, 5, 6, 0}));
}

TEST(Lock, TakesSdlLockOnlyWhenTheSurfaceMustBeLocked)
{
    Canvas canvas(32, 16);
    SDL_Surface *s = canvas.surface;
    // Other tests lock surfaces too, so the counts start afresh here.
    lock_calls = unlock_calls = 0;
    EXPECT_EQ(lock(s), canvas.memory);
    unlock(s);
    EXPECT_EQ(lock_calls + unlock_calls, 0);

    // Set by hand on an ordinary surface, the flag alone makes SDL_MUSTLOCK true.
    s->flags |= SDL_HWSURFACE; // any of SDL_HWSURFACE, SDL_ASYNCBLIT, SDL_RLEACCEL
    lock_fails = true;
    EXPECT_EQ(lock(s), nullptr) << "a failed SDL lock gives null";
    // The unlock is passed on to SDL even after a failed lock, hence the count of 1 below.
    unlock(s);
    // The switch is shared by the whole program; left on, it would fail locks in later tests. The
    // checks around it are EXPECTs, which carry on after a failure, so this line and the flag's
    // reset are still reached.
    lock_fails = false;
    EXPECT_EQ(lock_calls, 1);
    EXPECT_EQ(unlock_calls, 1);
    // Put back before canvas goes out of scope, so the surface is released with the flags it was
    // made with.
    s->flags &= ~SDL_HWSURFACE;
}

} // namespace
