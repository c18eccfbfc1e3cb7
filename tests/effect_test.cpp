// Effect engine: Morph, Blend, CopyBuffer, Init and the frame step on crafted images.
#include "effect.h"
#include "files.h"
#include "reference.h"
#include "support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <sys/stat.h>
#include <random>
#include <vector>

namespace {

using reference::Image;
using support::Byte3;
using support::fill_random;
using support::own;
using support::Rgb;
using support::SurfacePtr;

void set_fades(int32_t r, int32_t g, int32_t b)
{
    fade_r = r, fade_g = g, fade_b = b;
}

// Morph computed from a copy of the image taken before the pass.
void morph_from_copy(Image &image, int delta_r, int delta_g, int delta_b)
{
    // The copy makes the loop order irrelevant: each average reads old values even where the image
    // has already been rewritten. It is static because an image takes about half a megabyte, a lot
    // for the stack.
    static Image before;
    std::memcpy(before, image, sizeof before);
    const int delta[3] = {delta_r, delta_g, delta_b};
    // Each cell reads its neighbours at x + 1 and y + 1, so y ends at 270. Columns from 439 on and
    // row 271 keep their old values.
    for (int x = 0; x < 439; ++x)
        for (int y = 0; y < 271; ++y)
            for (int ch = 0; ch < 3; ++ch) {
                // Four bytes add up to at most 1020, so the sum is exact in an int. The division
                // truncates and the cast wraps modulo 256: an average of 0 with delta -1 gives
                // 255, and 255 with +1 gives 0.
                const int sum = before[x][y][ch] + before[x + 1][y][ch] + before[x][y + 1][ch] + before[x + 1][y + 1][ch];
                image[x][y][ch] = static_cast<uint8_t>(sum / 4 + delta[ch]);
            }
}

// The engine works on globals: back_buffer, the three fades, img and front. Each test therefore
// starts from a black image with red selected, and ends by releasing whatever pictures Init
// loaded, so no test sees another's state.
class EffectTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::memset(back_buffer, 0, sizeof back_buffer);
        set_fades(1, 0, 0);
    }
    void TearDown() override
    {
        for (SDL_Surface *&p : img) {
            SDL_FreeSurface(p);
            // Cleared as well as freed, so that the TearDown of a later test that never calls Init
            // doesn't free the same surface twice.
            p = nullptr;
        }
        // front merely borrows a surface owned by a local of the test body, which is gone by now.
        front = nullptr;
    }
};

// ---- Morph

struct BlockCase {
    int32_t fades[3];
    Rgb block[4]; // (0,0), (1,0), (0,1), (1,1)
    Rgb expected; // cell (0,0) afterwards
};

class MorphBlock : public EffectTest, public testing::WithParamInterface<BlockCase> {};

TEST_P(MorphBlock, AveragesTheBlockAndDriftsTheFirstSetSelectorsColour)
{
    const BlockCase &c = GetParam();
    set_fades(c.fades[0], c.fades[1], c.fades[2]);
    // The order must match that of BlockCase::block, x first and then y.
    const int at[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int i = 0; i < 4; ++i) {
        uint8_t *cell = back_buffer[at[i][0]][at[i][1]];
        cell[0] = c.block[i].r, cell[1] = c.block[i].g, cell[2] = c.block[i].b;
    }
    // Cells outside the block are still zero from SetUp. They affect the neighbours' averages but
    // not cell (0,0), the one compared.
    Morph();
    const uint8_t *cell = back_buffer[0][0];
    // The extra parentheses keep the commas inside the braces from being taken as separators of
    // macro arguments.
    EXPECT_EQ((Rgb{cell[0], cell[1], cell[2]}), c.expected)
        << int(cell[0]) << "," << int(cell[1]) << "," << int(cell[2]);
    EXPECT_EQ(cell[3], 0);
}

// Take the fourth case, with green selected. Red averages (10 + 14 + 10 + 14) / 4 = 12 and drifts
// down to 11, green averages 22 and rises to 23, blue averages 32 and falls to 31. In the last
// case red sums to 1019, which truncates to 254 and ends at 253, while blue rises from 255 and
// wraps to 0.
INSTANTIATE_TEST_SUITE_P(
    Blocks, MorphBlock,
    testing::Values(
        BlockCase{{1, 0, 0}, {{255, 0, 0}, {255, 0, 0}, {255, 0, 0}, {255, 0, 0}}, {0, 255, 255}}, // wraps both ways
        BlockCase{{1, 0, 0}, {{1, 0, 0}, {2, 0, 0}, {2, 0, 0}, {2, 0, 0}}, {2, 255, 255}},         // 7 / 4 truncates to 1
        BlockCase{{1, 1, 0}, {{10, 20, 30}, {10, 20, 30}, {10, 20, 30}, {10, 20, 30}}, {11, 19, 29}}, // red wins
        BlockCase{{0, 1, 0}, {{10, 20, 30}, {14, 24, 34}, {10, 20, 30}, {14, 24, 34}}, {11, 23, 31}},
        BlockCase{{0, 1, 1}, {{0, 255, 0}, {0, 255, 0}, {0, 255, 0}, {0, 255, 0}}, {255, 0, 255}},  // green wins
        BlockCase{{2, 0, 1}, {{0, 0, 255}, {0, 0, 255}, {0, 0, 255}, {0, 0, 255}}, {255, 255, 0}},  // 2 is not set
        BlockCase{{0, 0, 1}, {{255, 255, 255}, {254, 255, 255}, {255, 255, 255}, {255, 255, 255}}, {253, 254, 0}}));

TEST_F(EffectTest, MorphWithNoSelectorSetChangesNothing)
{
    // A selector counts as set when it equals 1 exactly, so 2 and -1 must act like 0. The buffer
    // isn't refilled between rounds: each must leave it unchanged, so one saved copy serves them
    // all.
    const int32_t unset[][3] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {-1, 0, 0}};
    fill_random(back_buffer, 7, Byte3::random);
    static Image before;
    std::memcpy(before, back_buffer, sizeof before);
    for (const auto &f : unset) {
        set_fades(f[0], f[1], f[2]);
        Morph();
        ASSERT_EQ(std::memcmp(back_buffer, before, sizeof before), 0) << f[0] << f[1] << f[2];
    }
}

// Morphing in place matches the copy as long as a cell's neighbours at x + 1 and y + 1 are read
// before they are rewritten. Running the loops of Morph backwards would feed new values into the
// averages and fail here.
TEST_F(EffectTest, MorphInPlaceEqualsMorphFromACopyAndLeavesTheEdgesAndByteThree)
{
    const int32_t fades[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // Row i belongs to row i of fades: the selected colour rises by one and the other two fall by
    // one.
    const int deltas[3][3] = {{1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}};
    for (int i = 0; i < 3; ++i) {
        fill_random(back_buffer, 100 + i, Byte3::random);
        static Image expected, before;
        std::memcpy(expected, back_buffer, sizeof expected);
        std::memcpy(before, back_buffer, sizeof before);
        morph_from_copy(expected, deltas[i][0], deltas[i][1], deltas[i][2]);
        set_fades(fades[i][0], fades[i][1], fades[i][2]);
        Morph();
        ASSERT_EQ(std::memcmp(back_buffer, expected, sizeof expected), 0) << "selector " << i;
        for (int x = 0; x < SCREEN_W; ++x)
            for (int y = 0; y < SCREEN_H; ++y) {
                ASSERT_EQ(back_buffer[x][y][3], before[x][y][3]);
                // These cells have no full block inside the area Morph covers, so all four of
                // their bytes must survive.
                if (x >= 439 || y == 271) {
                    ASSERT_EQ(std::memcmp(back_buffer[x][y], before[x][y], 4), 0) << x << "," << y;
                }
            }
    }
}

// ---- Blend

// A 24-bit picture of 480 x 272 with red, green, blue at the given byte shifts.
SurfacePtr picture24(int rshift, int gshift, int bshift, const std::function<Rgb(int, int)> &colour)
{
    // The masks put each component in a byte of its own, and the alpha mask is 0.
    SurfacePtr p =
        std::move(support::make_surface(SCREEN_W, SCREEN_H, 24, {0xFFu << rshift, 0xFFu << gshift, 0xFFu << bshift, 0})
                      .surface);
    for (int y = 0; y < SCREEN_H; ++y)
        for (int x = 0; x < SCREEN_W; ++x) {
            // Rows are stepped by the surface's pitch, which may include padding, and pixels by
            // three bytes.
            uint8_t *px = static_cast<uint8_t *>(p->pixels) + y * p->pitch + 3 * x;
            const Rgb c = colour(x, y);
            // On a little-endian machine a shift divided by 8 is the component's byte offset, so
            // shifts 16, 8, 0 store blue, green, red in memory.
            px[rshift / 8] = c.r, px[gshift / 8] = c.g, px[bshift / 8] = c.b;
        }
    return p;
}

TEST_F(EffectTest, BlendAddsEachComponentWithByteWrapAround)
{
    // Sums are taken modulo 256: 200 + 100 = 300 becomes 44, and 255 + 255 = 510 becomes 254. A
    // blend that saturated would give 255 for both.
    const struct {
        uint8_t old, component, sum;
    } sums[] = {{200, 100, 44}, {0, 0, 0}, {255, 1, 0}, {255, 255, 254}, {1, 2, 3}, {128, 128, 0}};
    // Running both byte orders shows that Blend follows the picture's format. With a fixed order,
    // red and blue would change places in one of them.
    const int orders[2][3] = {{16, 8, 0}, {0, 8, 16}};
    for (const int *order : orders) {
        for (const auto &s : sums) {
            // Blend accumulates into the buffer, so it is refilled before every sum. The 0x5A in
            // byte 3 shows whether the blend touches it.
            for (auto &column : back_buffer)
                for (auto &cell : column)
                    cell[0] = cell[1] = cell[2] = s.old, cell[3] = 0x5A;
            // Column x carries the component in channel x % 3 and zero in the others, so a value
            // added to the wrong channel is noticed.
            SurfacePtr p = picture24(order[0], order[1], order[2], [&](int x, int) {
                return x % 3 == 0 ? Rgb{s.component, 0, 0} : x % 3 == 1 ? Rgb{0, s.component, 0} : Rgb{0, 0, s.component};
            });
            Blend(p.get());
            for (int x = 0; x < SCREEN_W; ++x)
                for (int y = 0; y < SCREEN_H; ++y) {
                    const uint8_t *cell = back_buffer[x][y];
                    ASSERT_EQ(cell[x % 3], s.sum) << int(s.old) << "+" << int(s.component) << " at " << x;
                    ASSERT_EQ(cell[(x + 1) % 3], s.old);
                    ASSERT_EQ(cell[3], 0x5A);
                }
        }
    }
}

TEST_F(EffectTest, BlendOfBlackChangesNothingAndARandomPictureAddsPixelByPixel)
{
    fill_random(back_buffer, 3, Byte3::random);
    static Image before;
    std::memcpy(before, back_buffer, sizeof before);
    SurfacePtr black = picture24(16, 8, 0, [](int, int) { return Rgb{0, 0, 0}; });
    Blend(black.get());
    ASSERT_EQ(std::memcmp(back_buffer, before, sizeof before), 0);

    // The colours are drawn into a table first, so the same ones can be looked up for the expected
    // sums. The fixed seed makes a failure repeatable.
    std::mt19937 gen(4);
    std::vector<Rgb> colours(SCREEN_W * SCREEN_H);
    for (Rgb &c : colours)
        c = {static_cast<uint8_t>(gen()), static_cast<uint8_t>(gen()), static_cast<uint8_t>(gen())};
    SurfacePtr p = picture24(16, 8, 0, [&](int x, int y) { return colours[y * SCREEN_W + x]; });
    Blend(p.get());
    for (int x = 0; x < SCREEN_W; ++x)
        for (int y = 0; y < SCREEN_H; ++y) {
            const Rgb c = colours[y * SCREEN_W + x];
            // The image is indexed by column and then row, whereas the colour table runs row by
            // row. Mixing the two up would compare different pixels.
            const uint8_t *old = before[x][y], *cell = back_buffer[x][y];
            ASSERT_EQ(cell[0], uint8_t(old[0] + c.r));
            ASSERT_EQ(cell[1], uint8_t(old[1] + c.g));
            ASSERT_EQ(cell[2], uint8_t(old[2] + c.b));
            ASSERT_EQ(cell[3], old[3]);
        }
}

// ---- CopyBuffer

// A destination over memory of its own, every byte 0xEE, to see what a copy leaves alone.
support::Surface destination(int w, int h, int bits, int pitch, Uint32 rmask, Uint32 gmask, Uint32 bmask)
{
    return support::make_surface(w, h, bits, {rmask, gmask, bmask, 0}, pitch, 0, 0xEE);
}

TEST_F(EffectTest, CopyBufferFillsExactlyASmallerDestinationFromTheTopLeftCells)
{
    fill_random(back_buffer, 5, Byte3::random);
    // The pitch is 412 bytes for 400 bytes of pixels, which leaves 12 bytes of padding per row to
    // catch a copy that runs on past the width.
    const support::Surface d = destination(100, 50, 32, 100 * 4 + 12, 0xFF0000, 0x00FF00, 0x0000FF);
    front = d.get();
    CopyBuffer(d.get());
    for (int y = 0; y < 50; ++y) {
        const uint8_t *row = d.rows + y * d->pitch;
        for (int x = 0; x < 100; ++x) {
            const uint8_t *cell = back_buffer[x][y];
            const uint8_t *px = row + 4 * x; // B, G, R, 0 in memory
            ASSERT_EQ((Rgb{px[2], px[1], px[0]}), (Rgb{cell[0], cell[1], cell[2]})) << x << "," << y;
            // The unused fourth byte of a pixel is written as 0, unlike the row padding, which has
            // to keep its 0xEE.
            ASSERT_EQ(px[3], 0);
        }
        for (int pad = 400; pad < d.surface->pitch; ++pad)
            ASSERT_EQ(row[pad], 0xEE) << "row padding written";
    }
}

struct DepthCase {
    const char *name;
    int bits;
    Uint32 masks[3];
};

class CopyBufferDepth : public EffectTest, public testing::WithParamInterface<DepthCase> {};

TEST_P(CopyBufferDepth, EqualsThePixelRoutinesAndLeavesAreaBeyondTheImageAlone)
{
    const DepthCase &c = GetParam();
    fill_random(back_buffer, 6, Byte3::random);
    const int w = 520, h = 300; // larger than the image: only its top-left 480 x 272 is written
    // This rounds up to a multiple of 4 and leaves 4 spare bytes in each row for all the depths
    // used: 24-bit rows hold 1560 bytes, and (1560 + 7) & ~3 is 1564.
    const int pitch = (w * ((c.bits + 7) / 8) + 7) & ~3;
    // the same palette on both, as on one screen
    const support::Surface fast = destination(w, h, c.bits, pitch, c.masks[0], c.masks[1], c.masks[2]);
    const support::Surface slow = destination(w, h, c.bits, pitch, c.masks[0], c.masks[1], c.masks[2]);
    front = fast.get();
    CopyBuffer(fast.get());
    // The reference maps colours with the format of front, the surface the fast copy used, so the
    // two outputs can be compared byte for byte, padding included.
    reference::CopyBuffer(back_buffer, slow.get(), front->format);
    ASSERT_EQ(fast.bytes(), slow.bytes());
    const int bytes = fast->format->BytesPerPixel;
    // Here x counts bytes and not pixels, so the image ends at 480 times the bytes per pixel: 1440
    // in a 24-bit row of 1564.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < pitch; ++x)
            if (y >= SCREEN_H || x >= SCREEN_W * bytes) {
                ASSERT_EQ(fast.rows[y * pitch + x], 0xEE) << x << "," << y;
            }
}

INSTANTIATE_TEST_SUITE_P(Depths, CopyBufferDepth,
                         testing::Values(DepthCase{"paletted8", 8, {0, 0, 0}},
                                         DepthCase{"rgb565", 16, {0xF800, 0x07E0, 0x001F}},
                                         DepthCase{"bgr24", 24, {0x0000FF, 0x00FF00, 0xFF0000}},
                                         DepthCase{"xrgb32", 32, {0xFF0000, 0x00FF00, 0x0000FF}}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(EffectTest, CopyBufferIntoAnUnsupportedDepthStoresNothing)
{
    fill_random(back_buffer, 8, Byte3::random);
    // A 15-bit surface also takes two bytes a pixel, hence the pitch of 200, but it must not be
    // treated as a 16-bit one.
    const support::Surface d = destination(100, 50, 15, 200, 0x7C00, 0x03E0, 0x001F);
    front = d.get();
    CopyBuffer(d.get());
    for (uint8_t b : d.bytes())
        ASSERT_EQ(b, 0xEE);
}

// ---- Init and the frame step

// Component ch of pixel (x, y) of picture i: the pixel and the component fix
// it up to the picture, so a byte of the working image tells where it came from.
uint8_t base(int x, int y, int ch)
{
    return static_cast<uint8_t>(x * 7 + y * 13 + ch * 5);
}

Rgb pattern(int i, int x, int y)
{
    // Steps of 64 keep the four pictures apart modulo 256, with offsets 0, 64, 128 and 192. A
    // fifth picture would wrap round to the first one's values.
    return {uint8_t(base(x, y, 0) + 64 * i), uint8_t(base(x, y, 1) + 64 * i), uint8_t(base(x, y, 2) + 64 * i)};
}

void write_pictures(int w = SCREEN_W, int h = SCREEN_H)
{
    support::write_pictures(".", pattern, w, h);
}

TEST_F(EffectTest, InitTakesEveryComponentFromTheSamePixelOfARandomPicture)
{
    support::TempDir dir;
    write_pictures(500, 300); // larger pictures: only their top-left part is read
    ASSERT_TRUE(Init());
    int used[PICTURES] = {};
    for (int x = 0; x < SCREEN_W; ++x)
        for (int y = 0; y < SCREEN_H; ++y) {
            for (int ch = 0; ch < 3; ++ch) {
                // At (10, 20), channel 1, base is 70 + 260 + 5 = 335, or 79 as a byte. A stored
                // 207 is 128 above it, so it came from picture 2. A value from the pixel to the
                // right would be off by 7 more, and the remainder by 64 would give it away.
                const int offset = uint8_t(back_buffer[x][y][ch] - base(x, y, ch));
                ASSERT_EQ(offset % 64, 0) << x << "," << y << " channel " << ch;
                ++used[offset / 64];
            }
            ASSERT_EQ(back_buffer[x][y][3], 0);
        }
    // An even spread gives each picture 97,920 draws. The bound of 78,336 leaves room for chance
    // but fails if one picture is clearly neglected.
    for (int n : used) // 391,680 draws spread over four pictures
        EXPECT_GT(n, 391680 / 5);
}

TEST_F(EffectTest, InitDrawsOneRandomPerComponentInOrderAsTheReferenceDoes)
{
    support::TempDir dir;
    write_pictures();
    ASSERT_TRUE(Init());
    // Taken straight after Init, this value marks how far the generator has advanced. Any call to
    // rand in between would spoil the comparison at the end.
    const int next = std::rand();

    static Image expected;
    std::srand(static_cast<unsigned>(std::time(nullptr))); // the fixed clock's (fixed_clock.h), as Init's
    // It reads the pictures that Init has already loaded into img, so they must not be released
    // before this.
    reference::Init(expected, img);
    EXPECT_EQ(std::memcmp(back_buffer, expected, sizeof expected), 0);
    EXPECT_EQ(std::rand(), next) << "Init drew a different number of values";
}

TEST_F(EffectTest, InitWithFourIdenticalPicturesGivesThePicture)
{
    support::TempDir dir;
    // The index is ignored, so all four files are alike and the result can't depend on the random
    // draws. A wrong pixel here is an error in reading or placing it.
    support::write_pictures(".", [](int, int x, int y) { return pattern(2, x, y); });
    ASSERT_TRUE(Init());
    for (int x = 0; x < SCREEN_W; ++x)
        for (int y = 0; y < SCREEN_H; ++y) {
            const Rgb c = pattern(2, x, y);
            ASSERT_EQ((Rgb{back_buffer[x][y][0], back_buffer[x][y][1], back_buffer[x][y][2]}), c);
        }
}

TEST_F(EffectTest, FrameStepEqualsTheReferenceAndDrawsOneRandom)
{
    support::TempDir dir;
    write_pictures();
    ASSERT_TRUE(Init());
    const support::Surface screen = destination(SCREEN_W, SCREEN_H, 32, SCREEN_W * 4, 0xFF0000, 0x00FF00, 0x0000FF),
                           expected_screen =
                               destination(SCREEN_W, SCREEN_H, 32, SCREEN_W * 4, 0xFF0000, 0x00FF00, 0x0000FF);
    front = screen.get();
    static Image expected;
    // Both images start from what Init produced and then evolve separately, so a difference in one
    // frame would carry into the next.
    std::memcpy(expected, back_buffer, sizeof expected);
    for (int frame = 0; frame < 4; ++frame) {
        // Frame 0 has no selector set, so it tests the blend and the copy without a morph. Frames
        // 1 to 3 select red, green and blue in turn.
        set_fades(frame == 1, frame == 2, frame == 3);
        std::srand(100 + frame);
        VennickSaysOmbrelIt(nullptr); // draws into front, whatever it is given
        const int next = std::rand();
        // Seeding again with the same number makes the reference pick the same picture. The rand
        // that follows then matches only if both sides drew equally often.
        std::srand(100 + frame);
        reference::FrameStep(expected, img, fade_r, fade_g, fade_b, expected_screen.get());
        ASSERT_EQ(std::rand(), next);
        ASSERT_EQ(std::memcmp(back_buffer, expected, sizeof expected), 0) << "frame " << frame;
        ASSERT_EQ(screen.bytes(), expected_screen.bytes()) << "frame " << frame;
    }
}

// ---- Pictures that can't be used as they are

// 8-, 16- and 32-bit pictures: patches of colours that every depth can hold.
Rgb patches(int x, int y)
{
    // The picture is 12 patches across and 8 down, cycling through 16 colours, few enough for a
    // 4-bit palette. At (100, 40) i is 2 + 12 = 14, which gives red 224, green 31 and blue 160.
    const int i = (x / 40 + y / 34 * 12) % 16;
    return {uint8_t(i * 16), uint8_t(255 - i * 16), uint8_t(i % 4 * 80)};
}

Rgb two_colours(int x, int y)
{
    // One bit a pixel leaves room for two colours, so this is a checkerboard of 16-pixel squares.
    return (x / 16 + y / 16) % 2 ? Rgb{255, 255, 255} : Rgb{0, 64, 128};
}

struct PictureCase {
    const char *name;
    std::function<void(const std::string &path)> write; // writes img2.bmp; none leaves it missing
    const char *message;                                // in SDL's error; empty when the picture loads
    Rgb (*colour)(int, int) = patches;                  // what a loaded picture shows
    bool either = false; // one SDL 1.2 reads it, another may not: the message or the picture
};

std::vector<uint8_t> good_bmp()
{
    return support::bmp_bytes(SCREEN_W, SCREEN_H, 24, [](int x, int y) { return pattern(1, x, y); });
}

// Writes a good picture's first bytes only: keep of them, or all but -keep.
std::function<void(const std::string &)> good_bmp_cut_to(long keep)
{
    // keep is captured by value because the returned function outlives this call. With -5000 the
    // 391,734 bytes shrink to 386,734, the length the expected message names.
    return [keep](const std::string &path) {
        auto b = good_bmp();
        b.resize(keep >= 0 ? static_cast<size_t>(keep) : b.size() - static_cast<size_t>(-keep));
        support::write_file(path, b);
    };
}

// A 24-bit 480 x 272 picture whose header claims another bit count; with
// fill, followed by as many bytes as rows of that count need.
void write_bit_count(const std::string &path, int bits, bool fill = false)
{
    auto b = support::bmp_bytes(SCREEN_W, SCREEN_H, 24, patches);
    // The BMP header keeps the bit count in bytes 28 and 29, low byte first. The pixel data stays
    // as written for 24 bits.
    b[28] = static_cast<uint8_t>(bits), b[29] = static_cast<uint8_t>(bits >> 8);
    if (fill)
        b.resize(54 + static_cast<size_t>(SCREEN_W * bits + 31) / 32 * 4 * SCREEN_H, 0);
    support::write_file(path, b);
}

TEST(WrittenBmp, IsWholeOnlyAtItsHeadersSizeAndSaysWhatItCameOutAs)
{
    support::TempDir dir;
    const auto good = good_bmp(); // 391,734 bytes
    // length is what the file holds and size is what its header claims, -1 if the file ends before
    // the size field does. Six bytes that claim six count as complete, so this judges length alone
    // and not whether there is a picture. An empty file and a missing one both have no bytes here,
    // and exists tells them apart.
    const struct {
        const char *name;
        std::vector<uint8_t> bytes; // none: the file is missing
        bool exists;
        bool complete;
        long length, size;
    } cases[] = {
        {"complete", good, true, true, 391734, 391734},
        {"empty", {}, true, false, 0, -1},
        {"two_bytes", {'B', 'M'}, true, false, 2, -1},
        {"five_bytes", {'B', 'M', 6, 0, 0}, true, false, 5, -1},
        {"six_bytes_that_say_six", {'B', 'M', 6, 0, 0, 0}, true, true, 6, 6},
        {"one_byte_short", std::vector<uint8_t>(good.begin(), good.end() - 1), true, false, 391733, 391734},
        {"one_byte_more", [&] { auto b = good; b.push_back(0); return b; }(), true, false, 391735, 391734},
        {"missing", {}, false, false, 0, -1},
    };
    for (const auto &c : cases) {
        if (c.exists)
            support::write_file(c.name, c.bytes);
        const files::BmpSize s = files::bmp_size(c.name);
        EXPECT_EQ(files::complete(s), c.complete) << c.name;
        EXPECT_EQ(s.error, c.exists ? 0 : ENOENT) << c.name;
        EXPECT_EQ(s.length, c.length) << c.name;
        EXPECT_EQ(s.size, c.size) << c.name;
    }
}

class BadPicture : public EffectTest, public testing::WithParamInterface<PictureCase> {};

TEST_P(BadPicture, StopsInitWithSDLsErrorNamingTheFileAndWhyOrIsConverted)
{
    const PictureCase &c = GetParam();
    support::TempDir dir;
    // Four good pictures are written first and the second is then replaced, so whatever goes wrong
    // can be put down to img2.bmp.
    write_pictures();
    std::remove("img2.bmp");
    if (c.write)
        c.write("img2.bmp");
    // Without this, an error left by an earlier test could be mistaken for one from Init.
    SDL_ClearError();
    testing::internal::CaptureStderr();
    const bool ok = Init();
    const std::string out = testing::internal::GetCapturedStderr(), err = SDL_GetError();
    EXPECT_EQ(out, "") << "Init prints nothing: the start-up prints SDL's error";
    // A case with a message must fail, unless it is marked either and the picture did load. Such a
    // picture goes on to the pixel checks like the ones expected to load.
    if (*c.message && !(c.either && ok)) {
        EXPECT_FALSE(ok);
        EXPECT_NE(err.find("img2.bmp"), std::string::npos) << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_NE(img[0], nullptr) << "the pictures loaded before stay for release";
        // The failed slot has to stay null, because TearDown frees each entry of img.
        EXPECT_EQ(img[1], nullptr);
        return;
    }
    ASSERT_TRUE(ok) << err;
    for (SDL_Surface *p : img)
        ASSERT_EQ(p->format->BitsPerPixel, 24);
    for (int x = 0; x < SCREEN_W; ++x)
        for (int y = 0; y < SCREEN_H; ++y)
            for (int ch = 0; ch < 3; ++ch) {
                const uint8_t v = back_buffer[x][y][ch];
                // The picture behind each component is random, so a value that fits the 24-bit
                // patterns is accepted first. What remains must have come from img2.bmp.
                if (uint8_t(v - base(x, y, ch)) % 64 == 0)
                    continue; // from one of the 24-bit pictures
                const Rgb want = c.colour(x, y);
                const int expected = ch == 0 ? want.r : ch == 1 ? want.g : want.b;
                // Five bits drop the low three of a byte, a loss of up to 7: green 31 can come
                // back as 24.
                ASSERT_NEAR(v, expected, 7) << c.name << " at " << x << "," << y; // 5-bit channels widen
            }
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, BadPicture,
    testing::Values(
        PictureCase{"missing", nullptr, "there is no such file in /tmp/omss-test-"},
        PictureCase{"empty", [](const std::string &p) { support::write_file(p, {}); }, "the file is empty"},
        PictureCase{"cut_to_20_bytes", good_bmp_cut_to(20), "cut short at 20 bytes, inside its header"},
        PictureCase{"cut_to_30_bytes", good_bmp_cut_to(30), "cut short at 30 bytes, inside its header"},
        PictureCase{"truncated_pixels", good_bmp_cut_to(-5000),
                    "cut short at 386734 of the 391734 bytes its header gives"},
        PictureCase{"not_a_bmp",
                    [](const std::string &p) {
                        const std::string text = "this is not a picture\n";
                        support::write_file(p, std::vector<uint8_t>(text.begin(), text.end()));
                    },
                    "not a BMP picture"},
        PictureCase{"height_int_min",
                    [](const std::string &p) {
                        auto b = good_bmp();
                        // Bytes 22 to 25 hold the height, low byte first, so this sets 0x80000000.
                        // A negative height means rows stored from the top down, but this one has
                        // no positive counterpart in 32 bits and can't simply be negated.
                        b[22] = b[23] = b[24] = 0, b[25] = 0x80;
                        support::write_file(p, b);
                    },
                    "header is damaged (it gives 480 x -2147483648 pixels)"},
        PictureCase{"folder", [](const std::string &p) { std::filesystem::create_directory(p); },
                    "it is a folder, not a file"},
        PictureCase{"fifo", [](const std::string &p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
                    "it is a FIFO (named pipe), not a file"},
        PictureCase{"link_to_nothing", [](const std::string &p) { std::filesystem::create_symlink("gone.bmp", p); },
                    "it is a link to nothing"},
        PictureCase{"link_to_a_picture",
                    [](const std::string &p) {
                        support::write_bmp("elsewhere.bmp", 480, 272, 24, patches);
                        // The target is relative, so it is looked up in the link's own folder,
                        // where elsewhere.bmp was just written.
                        std::filesystem::create_symlink("elsewhere.bmp", p);
                    },
                    ""},
        PictureCase{"narrow",
                    [](const std::string &p) { support::write_bmp(p, 479, 272, 24, patches); },
                    "479 x 272"},
        PictureCase{"short", [](const std::string &p) { support::write_bmp(p, 480, 271, 24, patches); },
                    "480 x 271"},
        PictureCase{"paletted8", [](const std::string &p) { support::write_bmp(p, 480, 272, 8, patches); }, ""},
        PictureCase{"rgb555", [](const std::string &p) { support::write_bmp(p, 480, 272, 16, patches); }, ""},
        PictureCase{"xrgb32", [](const std::string &p) { support::write_bmp(p, 480, 272, 32, patches); }, ""},
        PictureCase{"paletted4", [](const std::string &p) { support::write_bmp(p, 480, 272, 4, patches); }, ""},
        PictureCase{"paletted1", [](const std::string &p) { support::write_bmp(p, 480, 272, 1, two_colours); }, "",
                    two_colours},
        PictureCase{"top_down", [](const std::string &p) { support::write_bmp(p, 480, -272, 24, patches); }, ""},
        PictureCase{"rle8",
                    [](const std::string &p) { support::write_file(p, support::bmp_bytes(480, 272, 8, patches, support::RLE)); },
                    "it is RLE-compressed, which only the SDL-2-based SDL 1.2 reads", patches, true},
        // Bit counts classic SDL keeps in a byte: as 24 with rows of 0 bytes and as 8
        // without a palette (files too short for the rows they claim), and 40 bits,
        // five bytes a pixel, in a file that holds them.
        PictureCase{"bit_count_0xFF18", [](const std::string &p) { write_bit_count(p, 0xFF18); }, "couldn't load"},
        PictureCase{"bit_count_0x1808", [](const std::string &p) { write_bit_count(p, 0x1808); }, "couldn't load"},
        PictureCase{"bit_count_40", [](const std::string &p) { write_bit_count(p, 40, true); }, "couldn't load"},
        PictureCase{"huge_size_claimed",
                    [](const std::string &p) {
                        // The real file is tiny: 54 bytes of header and four rows of 12 make 102.
                        // The claimed size is 100,000 rows of 300,000 bytes plus 54, which
                        // overflows 32 bits, so the message is right only if the product is worked
                        // out in a wider type.
                        auto b = support::bmp_bytes(4, 4, 24, patches);
                        for (int at : {18, 22}) // width and height: 100,000
                            b[at] = 0xA0, b[at + 1] = 0x86, b[at + 2] = 0x01, b[at + 3] = 0;
                        support::write_file(p, b);
                    },
                    "cut short at 102 of the 30000000054 bytes its header gives"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
