// The frame step against its plain form: the same bytes, frame after frame,
// for every drift selector state and every kind of screen, in every form of
// the frame step that this build holds.
#include "effect.h"
#include "reference.h"
#include "support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <random>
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
};

struct Selectors {
    const char *name;
    int32_t fade[3];
};

const Selectors SELECTORS[] = {{"red", {1, 0, 0}},       {"green", {0, 1, 0}},     {"blue", {0, 0, 1}},
                               {"red_and_green", {1, 1, 0}}, {"none", {0, 0, 0}}, {"two", {0, 2, 0}}};
constexpr int FRAMES = 50;

// A screen of that kind; with a pitch of its own, its rows are held in rows.
SurfacePtr make_screen(const Screen &s, std::vector<uint8_t> &rows)
{
    rows.assign(static_cast<size_t>(s.pitch) * SCREEN_H, 0);
    SurfacePtr screen = own(s.pitch ? SDL_CreateRGBSurfaceFrom(rows.data(), SCREEN_W, SCREEN_H, s.bits, s.pitch,
                                                               s.masks[0], s.masks[1], s.masks[2], s.masks[3])
                                    : SDL_CreateRGBSurface(SDL_SWSURFACE, SCREEN_W, SCREEN_H, s.bits, s.masks[0],
                                                           s.masks[1], s.masks[2], s.masks[3]));
    support::set_palette8(screen.get()); // with gaps and ties, as a screen may have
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
    std::vector<uint8_t> rows[2];
    SurfacePtr screen = make_screen(GetParam().screen, rows[0]), expected_screen = make_screen(GetParam().screen, rows[1]);
    front = screen.get();
    // NOTE: with a palette the plain form searches it for every pixel, which
    // is slow; 50 frames shared out over the states still map 7 M pixels.
    const int frames = screen->format->palette ? (FRAMES + 5) / 6 : FRAMES;
    static Image expected;
    for (const Selectors &s : SELECTORS) {
        std::mt19937 gen(7);
        for (auto &column : back_buffer)
            for (auto &cell : column)
                for (auto &byte : cell)
                    byte = uint8_t(gen()); // byte 3 too: it must come through unchanged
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

TEST_P(Differential, MorphBlendAndCopyBufferEachGiveTheReferenceBytes)
{
    std::vector<uint8_t> rows[2];
    SurfacePtr screen = make_screen(GetParam().screen, rows[0]), expected_screen = make_screen(GetParam().screen, rows[1]);
    front = screen.get();
    static Image expected;
    std::mt19937 gen(9);
    for (auto &column : back_buffer)
        for (auto &cell : column)
            for (auto &byte : cell)
                byte = uint8_t(gen());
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

std::vector<Case> cases()
{
    const Screen screens[] = {{"xrgb32", 32, {0xFF0000, 0x00FF00, 0x0000FF, 0}, 0},
                              {"xbgr32", 32, {0x0000FF, 0x00FF00, 0xFF0000, 0}, 0},
                              {"argb32", 32, {0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000}, 0},
                              {"abgr32", 32, {0x0000FF, 0x00FF00, 0xFF0000, 0xFF000000}, 0},
                              {"xrgb32_wide_rows", 32, {0xFF0000, 0x00FF00, 0x0000FF, 0}, 2048},
                              {"paletted8", 8, {0, 0, 0, 0}, 0},
                              {"rgb565", 16, {0xF800, 0x07E0, 0x001F, 0}, 0},
                              {"bgr24", 24, {0x0000FF, 0x00FF00, 0xFF0000, 0}, 0}};
    std::vector<Case> all;
    for (const char *form : {"portable", "sse2", "avx2"})
        for (const Screen &s : screens)
            if (has_frame_form(form)) // the forms this build holds and this processor runs
                all.push_back({form, s});
    return all;
}

// Named form_screen, so that a run can take one form or screen: --gtest_filter='*/sse2_*'.
INSTANTIATE_TEST_SUITE_P(Forms, Differential, testing::ValuesIn(cases()), [](const auto &info) {
    return std::string(info.param.form) + "_" + info.param.screen.name;
});

} // namespace
