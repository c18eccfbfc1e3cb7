// End to end: the real SDL_main, headless, with scripted button presses.
#include "effect.h"
#include "reference.h"
#include "session.h"
#include "support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <vector>

namespace {

using session::button_down;
using session::button_up;
using session::Options;
using session::Record;
using support::Rgb;

// The events the loop acted on or ended with, in the order polled.
std::vector<std::pair<int, int>> polled_controls(const Record &r)
{
    std::vector<std::pair<int, int>> events;
    // The count of polls may exceed the passes recorded, so the walk also stops at MAX_PASSES. A
    // quit has no button and is listed with -1, which keeps it apart from button 0.
    for (int k = 0; k < r.polls && k < session::MAX_PASSES; ++k) {
        const session::Pass &p = r.pass[k];
        if (p.event_type == SDL_JOYBUTTONDOWN || p.event_type == SDL_JOYBUTTONUP || p.event_type == SDL_QUIT)
            events.emplace_back(p.event_type, p.event_type == SDL_QUIT ? -1 : p.button);
    }
    return events;
}

// dir is constructed before SetUp runs, so the pictures land in the temporary folder and the tests
// can open or remove them by bare names such as img1.bmp.
class Session : public testing::Test {
protected:
    support::TempDir dir;
    void SetUp() override { support::write_pictures(); }
};

TEST_F(Session, DrawsEveryPassFromTheImageAndDriftsAsTheButtonsSay)
{
    Options o;
    // Each entry gives a pass number and the event queued for it. Presses, releases, a repeated
    // button 2 and the buttons 4, 13 and 0 are mixed, so the selectors are compared after each of
    // them.
    o.script = {{2, button_down(1)}, {3, button_up(1)},    {5, button_down(2)}, {6, button_down(2)},
                {8, button_down(4)}, {9, button_down(13)}, {10, button_down(0)}, {11, button_up(0)}};
    o.quit_at = 13;
    const Record &r = session::run(o);
    if (session::no_screen_on_this_display(r))
        GTEST_SKIP() << r.sdl_error;
    ASSERT_TRUE(r.returned) << session::child_stderr();
    EXPECT_EQ(r.result, 0) << session::child_stderr();
    // This check has to be fatal: the comparison loop below indexes r.pass up to r.polls with no
    // bound of its own.
    ASSERT_LE(r.polls, session::MAX_PASSES);
    EXPECT_EQ(r.updates, r.polls) << "one full-screen update per pass, the last pass too";
    EXPECT_EQ(r.partial_updates, 0);
    EXPECT_EQ(r.updates_before_first_poll, 0);
    // The screen depth depends on the display, so it is compared just when the environment names
    // the expected one.
    if (const char *bits = std::getenv("OMSS_EXPECT_SCREEN_BITS")) {
        EXPECT_EQ(r.screen_bits, std::atoi(bits));
    }

    const std::vector<std::pair<int, int>> expected_events = {
        {SDL_JOYBUTTONDOWN, 1}, {SDL_JOYBUTTONUP, 1},    {SDL_JOYBUTTONDOWN, 2}, {SDL_JOYBUTTONDOWN, 2},
        {SDL_JOYBUTTONDOWN, 4}, {SDL_JOYBUTTONDOWN, 13}, {SDL_JOYBUTTONDOWN, 0}, {SDL_JOYBUTTONUP, 0},
        {SDL_QUIT, -1}};
    EXPECT_EQ(polled_controls(r), expected_events);

    SDL_Surface *pictures[PICTURES];
    for (int i = 0; i < PICTURES; ++i)
        pictures[i] = SDL_LoadBMP(("img" + std::to_string(i + 1) + ".bmp").c_str());
    // This is the test's own model of the three selectors, starting with red set. It advances from
    // the recorded events alone, so a wrong selector in the program shows up as a difference at
    // that pass.
    int32_t fade[3] = {1, 0, 0};
    static reference::Image morphed, blended;
    for (int k = 0; k < r.polls; ++k) {
        const session::Pass &p = r.pass[k];
        EXPECT_EQ(p.mismatched, 0) << "pass " << k << " showed pixels that are not the image's";
        ASSERT_EQ(std::vector<int32_t>(p.fade, p.fade + 3), std::vector<int32_t>(fade, fade + 3)) << "pass " << k;
        // Pass 0 has no earlier image to step from, so it gets just the pixel and selector checks
        // above.
        if (k > 0) { // this pass's image is last pass's, morphed with these selectors, plus one picture
            std::memcpy(morphed, r.pass[k - 1].image, sizeof morphed);
            reference::Morph(morphed, fade[0], fade[1], fade[2]);
            bool found = false;
            // The frame step picks its picture at random, so each one is tried until a blend
            // matches. Blend adds in place, which is why every try starts from a fresh copy of the
            // morphed image.
            for (int i = 0; i < PICTURES && !found; ++i) {
                std::memcpy(blended, morphed, sizeof blended);
                reference::Blend(blended, pictures[i]);
                found = std::memcmp(blended, p.image, sizeof blended) == 0;
            }
            EXPECT_TRUE(found) << "pass " << k << " is not one frame step on from pass " << k - 1;
        }
        // Applied after the comparisons, because an event polled in pass k first affects the
        // selectors of pass k + 1: the press scripted for pass 2 can change the image of pass 3 at
        // the earliest.
        session::apply(p, fade);
    }
    for (SDL_Surface *p : pictures)
        SDL_FreeSurface(p);

    // Numbers 0 to 3 stand for the pictures and 4 for the screen.
    EXPECT_EQ(std::vector<int>(r.freed, r.freed + r.frees), (std::vector<int>{0, 1, 2, 3, 4}))
        << "shutdown releases the pictures in order, then the screen";
    EXPECT_TRUE(r.pictures_released);
}

TEST_F(Session, QueuedPressesTakeOnePassEachAndEventsAfterTheQuitAreNeverRead)
{
    Options o;
    // All five events wait at pass 1, but one is taken per pass, so they spread over successive
    // passes. The quit is fourth in the queue, which leaves the last press unread.
    o.script = {{1, button_down(2)}, {1, button_down(1)}, {1, button_down(0)}, {1, session::quit()},
                {1, button_down(2)}};
    const Record &r = session::run(o);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.result, 0) << session::child_stderr();
    const std::vector<std::pair<int, int>> expected = {
        {SDL_JOYBUTTONDOWN, 2}, {SDL_JOYBUTTONDOWN, 1}, {SDL_JOYBUTTONDOWN, 0}, {SDL_QUIT, -1}};
    EXPECT_EQ(polled_controls(r), expected);
    EXPECT_EQ(r.pass[r.polls - 1].event_type, SDL_QUIT) << "the quit's pass is the last";
    EXPECT_EQ(r.updates, r.polls);

    int32_t fade[3] = {1, 0, 0};
    for (int k = 0; k < r.polls; ++k) {
        EXPECT_EQ(std::vector<int32_t>(r.pass[k].fade, r.pass[k].fade + 3), std::vector<int32_t>(fade, fade + 3));
        session::apply(r.pass[k], fade);
    }
}

struct StartFailure {
    const char *name;
    Options options;
    const char *error; // what SDL's error then says
};
// By name, in GoogleTest's output and so in CTest's names of the cases, which
// would otherwise hold the bytes, pointers and all.
void PrintTo(const StartFailure &c, std::ostream *out)
{
    *out << c.name;
}

// Deriving from Session puts good pictures in place, so a start that fails here fails because of
// its options and not for want of a file.
class FailedStart : public Session, public testing::WithParamInterface<StartFailure> {};

TEST_P(FailedStart, ReturnsMinusOneBeforeLoadingAnything)
{
    const Record &r = session::run(GetParam().options);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.result, -1);
    EXPECT_EQ(r.opens, 0) << "no file is opened";
    EXPECT_EQ(r.polls, 0);
    EXPECT_EQ(r.updates, 0);
    // A substring is enough, since the text for sdl_init ends in a colon and SDL's own reason
    // follows it.
    EXPECT_NE(std::string(r.sdl_error).find(GetParam().error), std::string::npos) << r.sdl_error;
    EXPECT_EQ(session::child_stderr(), "") << "SDL_main prints nothing: the start-up prints SDL's error";
}

Options no_video_driver()
{
    Options o;
    o.video_driver = "no-such-driver";
    return o;
}

Options no_video_mode()
{
    Options o;
    o.fail_video_mode = true;
    return o;
}

INSTANTIATE_TEST_SUITE_P(Starts, FailedStart,
                         testing::Values(StartFailure{"sdl_init", no_video_driver(), "couldn't initialise SDL: "},
                                         StartFailure{"video_mode", no_video_mode(),
                                                      "couldn't set 480x272 video mode: scripted video mode failure"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Session, AMissingPictureEndsTheStartBeforeTheFirstFrameAndReleasesTheRest)
{
    // Pictures load in order, so the first two are already held when the third fails and must be
    // released on the way out.
    std::remove("img3.bmp");
    const Record &r = session::run(Options{});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.result, -1);
    EXPECT_EQ(r.polls, 0);
    EXPECT_TRUE(r.pictures_released);
    // The expected text stops before the folder, whose name differs from run to run.
    EXPECT_NE(std::string(r.sdl_error).find("couldn't load img3.bmp: there is no such file in "), std::string::npos)
        << r.sdl_error;
    EXPECT_EQ(session::child_stderr(), "") << "SDL_main prints nothing: the start-up prints SDL's error";
}

} // namespace
