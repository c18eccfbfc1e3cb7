// The desktop keyboard as the handheld's controller.
#include "effect.h"
#include "keyboard.h"
#include "ending.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

class Keyboard : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError(); }
    void TearDown() override { SDL_Quit(); }

    static SDL_Event key(Uint8 type, SDLKey sym)
    {
        SDL_Event e{};
        e.key.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = sym;
        return e;
    }

    // What waits for the effect: the filter's own queue, then SDL's.
    static std::vector<SDL_Event> queued()
    {
        std::vector<SDL_Event> events;
        SDL_Event e;
        while (take_input(&e))
            events.push_back(e);
        while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_ALLEVENTS) > 0)
            events.push_back(e);
        return events;
    }
};

TEST_F(Keyboard, FaceButtonKeysBecomeJoystickZeroPressesAndReleases)
{
    const struct {
        SDLKey key;
        int button;
    } keys[] = {{SDLK_t, 0}, {SDLK_o, 1}, {SDLK_x, 2}, {SDLK_s, 3}};
    queued();
    for (const auto &k : keys) {
        for (Uint8 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            const SDL_Event e = key(type, k.key);
            EXPECT_EQ(keyboard_as_controller(&e), 0) << "the key itself is dropped";
            const std::vector<SDL_Event> events = queued();
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0].type, type == SDL_KEYDOWN ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP);
            EXPECT_EQ(events[0].jbutton.which, 0);
            EXPECT_EQ(events[0].jbutton.button, k.button);
            EXPECT_EQ(events[0].jbutton.state, type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED);
        }
    }
}

// A gamepad's face buttons as SDL numbers them, 0 to 3: bottom, right, left,
// top. Each becomes the handheld's button in the same place, as on the page.
TEST_F(Keyboard, GamepadFaceButtonsBecomeTheHandheldsInTheSamePlace)
{
    const struct {
        Uint8 pad;
        int button;
    } buttons[] = {{0, 2}, {1, 1}, {2, 3}, {3, 0}}; // Cross, Circle, Square, Triangle
    queued();
    for (const auto &b : buttons) {
        for (bool down : {true, false}) {
            SDL_Event e = button_event(b.pad, down);
            EXPECT_EQ(keyboard_as_controller(&e), 0) << "the pad's own event is dropped";
            const std::vector<SDL_Event> events = queued();
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0].type, down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP);
            EXPECT_EQ(events[0].jbutton.button, b.button) << "pad button " << int(b.pad);
            EXPECT_EQ(events[0].jbutton.state, down ? SDL_PRESSED : SDL_RELEASED);
        }
    }
    // The shoulders, Select, Start, ...: the handheld's own mean nothing to the effect either.
    const SDL_Event shoulder = button_event(4, true);
    EXPECT_EQ(keyboard_as_controller(&shoulder), 1);
    EXPECT_TRUE(queued().empty());
}

// A burst of presses, more than a frame can take: the newest wait, the oldest
// of them first, and the rest gave way; Escape's press and a closed window
// (SDL_QUIT) then end the run, whatever waits, and queue nothing.
TEST_F(Keyboard, ABurstKeepsItsNewestPressesAndEscapeOrClosingEndsTheRunWhateverWaits)
{
    queued();
    const SDLKey keys[] = {SDLK_t, SDLK_o, SDLK_x};
    const int sizes[] = {1, INPUT_KEPT, 401}; // events in the burst
    for (const int size : sizes) {
        std::vector<SDL_Event> sent;
        for (int i = 0; i < size; ++i) {
            const SDL_Event e = key(i % 2 ? SDL_KEYUP : SDL_KEYDOWN, keys[i / 2 % 3]);
            EXPECT_EQ(keyboard_as_controller(&e), 0);
            sent.push_back(e);
        }
        const std::vector<SDL_Event> events = queued();
        ASSERT_EQ(events.size(), std::min<size_t>(size, INPUT_KEPT)) << size << " events";
        for (size_t i = 0; i < events.size(); ++i) {
            const SDL_Event &from = sent[sent.size() - events.size() + i];
            EXPECT_EQ(events[i].type, from.type == SDL_KEYDOWN ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP) << size;
            EXPECT_EQ(events[i].jbutton.button, from.key.keysym.sym == SDLK_t ? 0 : from.key.keysym.sym == SDLK_o ? 1 : 2)
                << size << " events, the " << i << "th kept";
        }
    }
    // The drift's presses wait in the same queue.
    queue_input(button_event(1, true));
    EXPECT_EQ(take_input(nullptr), true) << "asked, not taken";
    ASSERT_EQ(queued().size(), 1u);

    ASSERT_FALSE(quit_requested());
    for (int i = 0; i < 400; ++i) {
        const SDL_Event e = key(SDL_KEYDOWN, SDLK_t);
        keyboard_as_controller(&e);
    }
    const SDL_Event up = key(SDL_KEYUP, SDLK_ESCAPE), down = key(SDL_KEYDOWN, SDLK_ESCAPE);
    EXPECT_EQ(keyboard_as_controller(&up), 0);
    EXPECT_FALSE(quit_requested()) << "Escape's release alone";
    EXPECT_EQ(keyboard_as_controller(&down), 0);
    EXPECT_TRUE(quit_requested());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_EQ(keyboard_as_controller(&quit), 0) << "the flag ends the run, not SDL's queue";
    EXPECT_EQ(queued().size(), size_t{INPUT_KEPT}) << "no SDL_QUIT queued";
}

TEST_F(Keyboard, OtherEventsPassUnchanged)
{
    queued();
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    const SDL_Event others[] = {key(SDL_KEYDOWN, SDLK_a), key(SDL_KEYUP, SDLK_UP), motion};
    for (const SDL_Event &e : others)
        EXPECT_EQ(keyboard_as_controller(&e), 1);
    EXPECT_TRUE(queued().empty());
}

// A screensaver's run: a gamepad's Square would take a snapshot, a key or the
// pointer would end the run in other savers; only SDL_QUIT gets through, as the end of the run.
TEST_F(Keyboard, NoInputLetsOnlyQuitThroughAndUnreadEventsAreNotQueued)
{
    install_no_input();
    const SDL_EventFilter filter = SDL_GetEventFilter();
    ASSERT_NE(filter, nullptr);
    SDL_Event press = button_event(3, true), motion{}, quit{};
    motion.type = SDL_MOUSEMOTION;
    quit.type = SDL_QUIT;
    const SDL_Event square = key(SDL_KEYDOWN, SDLK_s);
    EXPECT_EQ(filter(&press), 0);
    EXPECT_EQ(filter(&square), 0);
    EXPECT_EQ(filter(&motion), 0);
    EXPECT_EQ(filter(&quit), 0) << "SDL_QUIT ends the run by the flag (above), not SDL's queue";
    // What the program reads stays on; what it never reads is not queued.
    for (Uint8 type : {SDL_KEYDOWN, SDL_KEYUP, SDL_JOYBUTTONDOWN, SDL_QUIT})
        EXPECT_EQ(SDL_EventState(type, SDL_QUERY), SDL_ENABLE) << int(type);
    for (Uint8 type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_JOYAXISMOTION, SDL_JOYHATMOTION})
        EXPECT_EQ(SDL_EventState(type, SDL_QUERY), SDL_IGNORE) << int(type);
}

} // namespace

namespace {

// The test command runs every test on two SDL 1.2 libraries; this pins which
// one ran: the one OMSS_EXPECT_SDL names, else the one the build compiled against.
TEST(Library, IsTheSdlTheTestCommandAskedFor)
{
    const SDL_version *v = SDL_Linked_Version();
    const std::string linked = std::to_string(v->major) + "." + std::to_string(v->minor) + "." + std::to_string(v->patch);
    RecordProperty("sdl", linked);
    const char *asked = std::getenv("OMSS_EXPECT_SDL");
    const std::string built = std::to_string(SDL_MAJOR_VERSION) + "." + std::to_string(SDL_MINOR_VERSION) + "." +
                              std::to_string(SDL_PATCHLEVEL);
    EXPECT_EQ(linked, asked ? std::string(asked) : built);
    EXPECT_EQ(v->major * 100 + v->minor, 102) << "an SDL 1.2";
}

} // namespace
