// The frame step against its plain form: the same bytes, frame after frame,
// for every drift selector state and every kind of screen, in every form of
// the frame step that this build holds.
#include "effect.h"
#include "palette.h"
#include "reference.h"
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

using reference::Image;
using support::own;
using support::SurfacePtr;

struct Screen {
    const char *name;
    int bits;
    Uint32 masks[4]; // red, green, blue, alpha
    int pitch;       // 0: as SDL makes it
    int offset;      // with a pitch of its own: where its pixels start, in bytes past a cache line of 64
    SDL_Color (*colours)(int i); // a paletted screen's colours; null: palette8()
};

struct Selectors {
    const char *name;
    int32_t fade[3];
};

// In this order the drift changes, stops and comes back, as the prepared
// pictures hold it.
const Selectors SELECTORS[] = {{"red", {1, 0, 0}},           {"green", {0, 1, 0}}, {"blue", {0, 0, 1}},
                               {"red_and_green", {1, 1, 0}}, {"none", {0, 0, 0}},  {"two", {0, 2, 0}},
                               {"red_again", {1, 0, 0}}};
constexpr int FRAMES = 50;

// A screen of that kind, with its palette where it has one.
support::Surface make_screen(const Screen &s)
{
    support::Surface screen = support::make_surface(
        SCREEN_W, SCREEN_H, s.bits, {s.masks[0], s.masks[1], s.masks[2], s.masks[3]}, s.pitch, s.offset);
    if (s.colours)
        support::set_colours(screen.get(), s.colours); // else palette8(), with gaps and ties, as a screen may have
    return screen;
}

struct Case {
    const char *form;
    Screen screen;
};

void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.form << " on " << c.screen.name;
}

class Differential : public testing::TestWithParam<Case> {
protected:
    support::TempDir dir;
    void SetUp() override
    {
        ASSERT_TRUE(use_frame_form(GetParam().form));
        support::write_pictures(".", support::noise);
        std::memset(back_buffer, 0, sizeof back_buffer); // as at start-up
        ASSERT_TRUE(Init());
    }
    void TearDown() override
    {
        release_pictures();
        front = nullptr;
        use_frame_form(best);
    }
    const char *best = frame_form();
};

TEST_P(Differential, FrameStepGivesTheReferenceBytesForEverySelectorState)
{
    const support::Surface screen = make_screen(GetParam().screen), expected_screen = make_screen(GetParam().screen);
    front = screen.get();
    // NOTE: with a palette the plain form searches it for every pixel, which
    // is slow; 50 frames shared out over the states still map 7 M pixels.
    const int frames = screen->format->palette ? (FRAMES + 5) / 6 : FRAMES;
    static Image expected;
    for (const Selectors &s : SELECTORS) {
        support::fill_random(back_buffer, 7, support::Byte3::zero); // as in the program; the plain form keeps it
        std::memcpy(expected, back_buffer, sizeof expected);
        fade_r = s.fade[0], fade_g = s.fade[1], fade_b = s.fade[2];
        for (int frame = 0; frame < frames; ++frame) {
            std::srand(1000 + frame);
            VennickSaysOmbrelIt(front);
            const int next = std::rand();
            std::srand(1000 + frame);
            reference::FrameStep(expected, img, s.fade[0], s.fade[1], s.fade[2], expected_screen.get());
            ASSERT_EQ(std::rand(), next) << s.name << ": the step drew a different number of values";
            ASSERT_EQ(std::memcmp(back_buffer, expected, sizeof expected), 0) << s.name << ", frame " << frame;
            ASSERT_EQ(std::memcmp(screen->pixels, expected_screen->pixels, screen->pitch * SCREEN_H), 0)
                << s.name << ", frame " << frame;
        }
    }
}

// Byte 3 of every cell is 0 after Init and stays 0, which lets the one pass
// write packed words as they are: frame after frame, as the buttons change the drift.
TEST_P(Differential, ByteThreeStaysZeroThroughARunOfPresses)
{
    const support::Surface screen = make_screen(GetParam().screen);
    front = screen.get();
    for (const Selectors &s : {SELECTORS[0], SELECTORS[1], SELECTORS[2], SELECTORS[0]}) {
        fade_r = s.fade[0], fade_g = s.fade[1], fade_b = s.fade[2];
        for (int frame = 0; frame < 4; ++frame) {
            VennickSaysOmbrelIt(front);
            for (int x = 0; x < SCREEN_W; ++x)
                for (int y = 0; y < SCREEN_H; ++y)
                    ASSERT_EQ(back_buffer[x][y][3], 0) << s.name << ", frame " << frame << ", cell " << x << "," << y;
        }
    }
}

TEST_P(Differential, MorphBlendAndCopyBufferEachGiveTheReferenceBytes)
{
    const support::Surface screen = make_screen(GetParam().screen), expected_screen = make_screen(GetParam().screen);
    front = screen.get();
    static Image expected;
    support::fill_random(back_buffer, 9, support::Byte3::random);
    std::memcpy(expected, back_buffer, sizeof expected);
    for (const Selectors &s : SELECTORS) {
        fade_r = s.fade[0], fade_g = s.fade[1], fade_b = s.fade[2];
        Morph();
        reference::Morph(expected, s.fade[0], s.fade[1], s.fade[2]);
        ASSERT_EQ(std::memcmp(back_buffer, expected, sizeof expected), 0) << "Morph, " << s.name;
    }
    for (SDL_Surface *picture : img) {
        Blend(picture);
        reference::Blend(expected, picture);
        ASSERT_EQ(std::memcmp(back_buffer, expected, sizeof expected), 0) << "Blend";
    }
    CopyBuffer(screen.get());
    reference::CopyBuffer(expected, expected_screen.get(), screen->format);
    ASSERT_EQ(std::memcmp(screen->pixels, expected_screen->pixels, screen->pitch * SCREEN_H), 0) << "CopyBuffer";
}

// The prepared pictures are laid out for the form in use at Init; a form
// chosen later (as the benchmark does) lays them out again for itself.
TEST(FormChange, AFormChosenAfterInitGivesTheReferenceBytes)
{
    support::TempDir dir;
    support::write_pictures(".", support::noise);
    const char *best = frame_form();
    ASSERT_TRUE(use_frame_form("portable"));
    std::memset(back_buffer, 0, sizeof back_buffer);
    ASSERT_TRUE(Init());
    const auto handheld = [] { // red in the low byte, rows 2,048 bytes apart
        return support::make_surface(SCREEN_W, SCREEN_H, 32, {0x0000FF, 0x00FF00, 0xFF0000, 0}, 2048);
    };
    const support::Surface screen = handheld(), expected_screen = handheld();
    front = screen.get();
    static Image expected;
    std::memcpy(expected, back_buffer, sizeof expected);
    int frame = 0;
    for (const char *form : {"avx2", "sse2", "portable", "sse2"}) {
        if (!use_frame_form(form))
            continue; // not in this build, or not on this processor
        for (int k = 0; k < 2; ++k, ++frame) {
            fade_r = frame % 3 == 0, fade_g = frame % 3 == 1, fade_b = frame % 3 == 2;
            std::srand(500 + frame);
            VennickSaysOmbrelIt(front);
            std::srand(500 + frame);
            reference::FrameStep(expected, img, fade_r, fade_g, fade_b, expected_screen.get());
            ASSERT_EQ(std::memcmp(back_buffer, expected, sizeof expected), 0) << form << ", frame " << frame;
            ASSERT_EQ(screen.bytes(), expected_screen.bytes()) << form << ", frame " << frame;
        }
    }
    release_pictures();
    front = nullptr;
    fade_r = 1, fade_g = 0, fade_b = 0;
    use_frame_form(best);
}

std::vector<Case> cases()
{
    const Screen screens[] = {{"xrgb32", 32, {0xFF0000, 0x00FF00, 0x0000FF, 0}, 0, 0, nullptr},
                              {"xbgr32", 32, {0x0000FF, 0x00FF00, 0xFF0000, 0}, 0, 0, nullptr},
                              {"argb32", 32, {0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000}, 0, 0, nullptr},
                              {"abgr32", 32, {0x0000FF, 0x00FF00, 0xFF0000, 0xFF000000}, 0, 0, nullptr},
                              // the handheld's rows, 512 pixels apart, in both orders, and
                              // starting inside a cache line (the strips then move)
                              {"xrgb32_rows_2048", 32, {0xFF0000, 0x00FF00, 0x0000FF, 0}, 2048, 0, nullptr},
                              {"xbgr32_rows_2048", 32, {0x0000FF, 0x00FF00, 0xFF0000, 0}, 2048, 0, nullptr},
                              {"argb32_rows_2048", 32, {0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000}, 2048, 0, nullptr},
                              {"xbgr32_rows_2048_into_a_line", 32, {0x0000FF, 0x00FF00, 0xFF0000, 0}, 2048, 36,
                               nullptr},
                              {"xrgb32_rows_2048_into_a_line", 32, {0xFF0000, 0x00FF00, 0x0000FF, 0}, 2048, 8, nullptr},
                              // rows that don't start on a word
                              {"xbgr32_rows_1925", 32, {0x0000FF, 0x00FF00, 0xFF0000, 0}, 1925, 1, nullptr},
                              {"paletted8", 8, {0, 0, 0, 0}, 0, 0, nullptr},
                              {"paletted8_scattered", 8, {0, 0, 0, 0}, 0, 0, support::scattered},
                              {"paletted8_random", 8, {0, 0, 0, 0}, 0, 0, support::random_colour},
                              {"rgb565", 16, {0xF800, 0x07E0, 0x001F, 0}, 0, 0, nullptr},
                              {"bgr24", 24, {0x0000FF, 0x00FF00, 0xFF0000, 0}, 0, 0, nullptr}};
    std::vector<Case> all;
    for (const char *form : {"portable", "sse2", "avx2"})
        for (const Screen &s : screens)
            if (has_frame_form(form)) // the forms this build holds and this processor runs
                all.push_back({form, s});
    return all;
}

// ---- Paletted screens: every colour there is, against SDL_MapRGB

struct PaletteCase {
    const char *name;
    int count;
    SDL_Color (*colour)(int i);
};

void PrintTo(const PaletteCase &c, std::ostream *out)
{
    *out << c.name << ", " << c.count << " colours";
}

// The dummy driver's screen: 3 bits of red and green, 2 of blue, each
// widened by repeating it. Colours halfway between two levels are ties.
SDL_Color dummy_screens(int i)
{
    const auto widen = [](int v, int bits) { return Uint8(v << (8 - bits) | v << (8 - 2 * bits) >> bits); };
    return {widen(i >> 5, 3), widen(i >> 2 & 7, 3), Uint8((i & 3) * 85), 0};
}

// Repeats: 17 colours over 256 entries, in a scattered order, two of them a
// distance apart that leaves colours exactly between them.
SDL_Color repeats(int i)
{
    static const SDL_Color few[17] = {{0, 0, 0, 0},     {2, 0, 0, 0},       {255, 255, 255, 0}, {128, 128, 128, 0},
                                      {255, 0, 0, 0},   {0, 255, 0, 0},     {0, 0, 255, 0},     {10, 200, 30, 0},
                                      {200, 10, 30, 0}, {30, 10, 200, 0},   {64, 64, 0, 0},     {0, 64, 64, 0},
                                      {64, 0, 64, 0},   {190, 190, 60, 0},  {60, 190, 190, 0},  {190, 60, 190, 0},
                                      {100, 100, 101, 0}};
    return few[(i * 7) % 17];
}

// A few entries, the rest of the palette unused.
SDL_Color sixteen(int i)
{
    return {Uint8(i * 17), Uint8(255 - i * 17), Uint8(i % 4 * 85), 0};
}

// The dummy driver's colours with fourth bytes that differ, which an SDL
// might weigh in its search.
SDL_Color fourth_bytes(int i)
{
    SDL_Color c = dummy_screens(i);
    c.unused = Uint8(i);
    return c;
}

// Random colours, their fourth bytes too, as a palette filled with random
// bytes has them.
SDL_Color random_bytes(int i)
{
    SDL_Color c = support::random_colour(i);
    c.unused = Uint8(i * 97 + 13);
    return c;
}

// A line through the cube that no channel follows on its own: every cube of
// 4 x 4 x 4 colours meets several entries.
SDL_Color slanted_line(int i)
{
    return {Uint8(i), Uint8(255 - i), Uint8(i / 2), 0};
}

// A small crowd: a 16 x 16 square of colours a step apart around mid grey.
// Far from it, every cube meets several entries, and cubes far apart meet
// the same ones.
SDL_Color crowd(int i)
{
    return {Uint8(120 + i % 16), Uint8(120 + i / 16), 128, 0};
}

class Palette : public testing::TestWithParam<PaletteCase> {};

// CopyBuffer of the whole colour cube, a screen at a time, and then a frame
// after the palette changed: every pixel is what SDL_MapRGB gives, from the
// palette's table (a table that disagreed would be left for SDL_MapRGB's
// search, which gives the same pixels fifty times slower).
TEST_P(Palette, EveryColourIsWhatSDLMapRGBGivesAndAChangedPaletteIsSeen)
{
    const PaletteCase &c = GetParam();
    const support::Surface screen = support::make_surface(SCREEN_W, SCREEN_H, 8);
    ASSERT_NE(screen.get(), nullptr);
    std::vector<SDL_Color> colours(c.count);
    for (int i = 0; i < c.count; ++i)
        colours[i] = c.colour(i);
    SDL_SetColors(screen.get(), colours.data(), 0, c.count);
    front = screen.get();
    SDL_PixelFormat *format = screen->format;
    const auto check_screen = [&](uint32_t first, const char *when) {
        for (int x = 0; x < SCREEN_W; ++x)
            for (int y = 0; y < SCREEN_H; ++y) {
                const uint8_t *cell = back_buffer[x][y];
                const Uint8 got = static_cast<Uint8 *>(screen->pixels)[y * screen->pitch + x];
                const Uint32 want = SDL_MapRGB(format, cell[0], cell[1], cell[2]);
                if (got != want)
                    return testing::AssertionResult(false) << when << ": colour " << int(cell[0]) << "," << int(cell[1])
                                                           << "," << int(cell[2]) << " gave " << int(got) << ", not "
                                                           << want << " (screen from " << first << ")";
            }
        return testing::AssertionSuccess();
    };
    constexpr uint32_t CUBE = 1u << 24;
    for (uint32_t first = 0; first < CUBE; first += SCREEN_W * SCREEN_H) {
        uint32_t colour = first;
        for (auto &column : back_buffer)
            for (auto &cell : column) {
                const uint32_t v = colour < CUBE ? colour : CUBE - 1;
                cell[0] = uint8_t(v >> 16), cell[1] = uint8_t(v >> 8), cell[2] = uint8_t(v);
                ++colour;
            }
        CopyBuffer(front);
        ASSERT_TRUE(check_screen(first, "the cube"));
    }
    EXPECT_TRUE(frame::nearest_table(format)) << "the table disagrees with SDL_MapRGB";
    std::rotate(colours.begin(), colours.begin() + 1, colours.end());
    colours[0] = {7, 7, 7, 0};
    SDL_SetColors(screen.get(), colours.data(), 0, c.count);
    CopyBuffer(front);
    EXPECT_TRUE(check_screen(CUBE - SCREEN_W * SCREEN_H, "after the palette changed"));
    EXPECT_TRUE(frame::nearest_table(format)) << "the changed palette's table disagrees with SDL_MapRGB";
    front = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Palettes, Palette,
                         testing::Values(PaletteCase{"dummy_screens", 256, dummy_screens},
                                         PaletteCase{"repeats", 256, repeats}, PaletteCase{"sixteen", 16, sixteen},
                                         PaletteCase{"fourth_bytes_differ", 256, fourth_bytes},
                                         PaletteCase{"scattered", 256, support::scattered},
                                         PaletteCase{"random", 256, support::random_colour},
                                         PaletteCase{"random_bytes", 256, random_bytes},
                                         PaletteCase{"greys", 256, support::grey},
                                         PaletteCase{"slanted_line", 256, slanted_line},
                                         PaletteCase{"crowd", 256, crowd}),
                         [](const auto &info) { return std::string(info.param.name); });

// Named form_screen, so that a run can take one form: --gtest_filter='*/sse2_*'.
INSTANTIATE_TEST_SUITE_P(Forms, Differential, testing::ValuesIn(cases()), [](const auto &info) {
    return std::string(info.param.form) + "_" + info.param.screen.name;
});

} // namespace
