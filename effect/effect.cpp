// effect.cpp: the program's entry point, its main loop, the notices and the snapshots.
#include "effect.h"
#include "files.h"
#include "mapping.h"
#include "kvfont.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>

SDL_Surface *front;
SDL_Font *font;

namespace {

constexpr const char *FONT_NAME = "font.kvf";
constexpr int NOTICE_X = 10, NOTICE_Y = 10;
constexpr Uint32 SNAPSHOT_PAUSE_MS = 5;

#ifdef __PSP__
// The handheld starts its processor at 222 MHz; the frame step needs the full
// 333 for 60 frames a second (bench/cycle-model). Its power service's clock
// call, as the system documents it: the PLL, processor and bus clocks in MHz
// (PLL 19-333, processor 1-333 and no faster than the PLL, bus 1-167 and at
// most half the PLL); 0, or a negative error code.
extern "C" int scePowerSetClockFrequency(int pll, int cpu, int bus);
constexpr int FULL_CLOCK = 333, FULL_BUS = 166;

void full_clock()
{
    const int result = scePowerSetClockFrequency(FULL_CLOCK, FULL_CLOCK, FULL_BUS);
    if (result < 0) // the run goes on, only slower
        std::fprintf(stderr, "omss: couldn't raise the processor's clock to %d MHz (error 0x%08X)\n", FULL_CLOCK,
                     static_cast<unsigned>(result));
}
#endif

SnapshotOutcome outcome; // the last snapshot's

// Sets the outcome's words from a printf format.
#ifdef __GNUC__
__attribute__((format(printf, 1, 2)))
#endif
void say(const char *format, ...)
{
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(outcome.words, sizeof outcome.words, format, args);
    va_end(args);
}

void press(int button)
{
    switch (button) {
    case 0: // Triangle: drift towards red
        fade_r = 1, fade_g = 0, fade_b = 0;
        break;
    case 1: // Circle: green
        fade_r = 0, fade_g = 1, fade_b = 0;
        break;
    case 2: // Cross: blue
        fade_r = 0, fade_g = 0, fade_b = 1;
        break;
    case 3: // Square: snapshot
        save_shot();
        break;
    default: // L, R, the pad, Select, Start, Home, Hold
        break;
    }
}

// Black screen with one line of text at the notices' place, shown at once.
void show_notice(const char *text, Uint8 r, Uint8 g, Uint8 b)
{
    SDL_FillRect(front, nullptr, 0);
    SDL_PrintText(front, font, NOTICE_X, NOTICE_Y, frame::map_rgb(front->format, r, g, b), text);
    SDL_UpdateRect(front, 0, 0, SCREEN_W, SCREEN_H);
}

// The font unit says why a font didn't load, or that it loaded cut short.
SDL_Font *load_font()
{
    bool missing = false;
    if (!files::plain_file(FONT_NAME, &missing)) {
        if (!missing) // a missing font only leaves the notices out
            std::fprintf(stderr, "omss: %s; the notices are left out\n", SDL_GetError());
        return nullptr;
    }
    SDL_ClearError();
    SDL_Font *loaded = SDL_InitFont(FONT_NAME);
    if (!loaded)
        std::fprintf(stderr, "omss: %s; the notices are left out\n", SDL_GetError());
    else if (*SDL_GetError())
        std::fprintf(stderr, "omss: %s; the cells it lacks keep its default value\n", SDL_GetError());
    return loaded;
}

// Releases what start-up brought up, in the fixed order: pictures, screen, font, joystick.
void shutdown(SDL_Joystick *joystick)
{
    release_pictures();
    SDL_FreeSurface(front); // SDL leaves the screen surface itself alone
    SDL_FreeFont(font);
    font = nullptr;
    if (joystick)
        SDL_JoystickClose(joystick);
}

} // namespace

SDL_Event button_event(int button, bool down)
{
    SDL_Event event{};
    event.jbutton.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
    event.jbutton.which = 0;
    event.jbutton.button = static_cast<Uint8>(button);
    event.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    return event;
}

const SnapshotOutcome &snapshot_outcome()
{
    return outcome;
}

void save_shot()
{
    static int counter = 0; // the last snapshot number this run used up

    // A name that anything has is skipped, tested without opening it; the
    // file is created only where nothing is, so even a name taken between
    // the test and the creation is never replaced or written through.
    char name[1024] = "";
    SDL_RWops *file = nullptr;
    int error = 0;
    bool tried = false; // a free name was tried, or one couldn't be tested
    while (!tried && counter < INT_MAX) {
        std::snprintf(name, sizeof name, "omss%d.bmp", ++counter);
        const files::Name state = files::test_name(name, &error);
        if (state == files::Name::taken)
            continue;
        if (state == files::Name::free)
            file = files::create_new(name, &error);
        tried = file || error != EEXIST;
    }

    bool saved = false;
    files::BmpSize written = {0, 0, 0};
    if (file) {
        SDL_Surface *shot = frame::snapshot_surface(front);
        SDL_ClearError(); // NOTE: SDL_SaveBMP_RW reports any pending error as its own
        errno = 0;
        if (shot)
            saved = SDL_SaveBMP_RW(shot, file, 1) == 0;
        else
            SDL_RWclose(file);
        error = saved ? 0 : errno; // NOTE: the failed write's, which SDL's error leaves out
        if (shot != front)
            SDL_FreeSurface(shot);
        // NOTE: SDL's stdio stream drops fclose's result, so a last write
        // that failed there shows only in the file's size.
        if (saved)
            saved = files::complete(written = files::bmp_size(name));
        if (!saved)
            std::remove(name); // ours, and incomplete
    }
    ++outcome.tries;
    if (saved)
        say("saved %s", name);
    else if (!tried)
        say("couldn't save a snapshot: every snapshot number is taken");
    else if (!file)
        say("couldn't save %s in %s: %s", name, files::working_directory(),
            error ? files::reason(error) : SDL_GetError());
    else if (written.error)
        say("couldn't save %s: it couldn't be read back to check it: %s", name, files::reason(written.error));
    else if (written.size < 0)
        say("couldn't save %s: it came out %ld bytes long, too short for a BMP's header", name, written.length);
    else if (written.size != written.length)
        say("couldn't save %s: it came out %ld bytes long, not the %ld its header gives", name, written.length,
            written.size);
    else
        say("couldn't save %s: %s", name, error ? files::reason(error) : SDL_GetError());
    if (saved) {
        show_notice("Snap Shot Saved.", 255, 255, 255);
    } else {
        std::fprintf(stderr, "omss: %s\n", outcome.words);
        show_notice("Snap Shot Failed.", 255, 0, 0);
    }
    SDL_Delay(SNAPSHOT_PAUSE_MS);
}

extern "C" int SDL_main(int, char *[])
{
#ifdef __PSP__
    full_clock();
#endif
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0) {
        set_error("couldn't initialise SDL: %s", SDL_GetError());
        return -1;
    }
    front = SDL_SetVideoMode(SCREEN_W, SCREEN_H, 0, 0);
    if (!front) {
        set_error("couldn't set %dx%d video mode: %s", SCREEN_W, SCREEN_H, SDL_GetError());
        return -1;
    }
    SDL_Joystick *joystick = SDL_JoystickOpen(0); // may be null: the loop then sees no buttons
    SDL_JoystickEventState(SDL_ENABLE);

    font = load_font(); // without it there are no notices, and the run goes on
    if (font)
        show_notice("Loading...", 255, 0, 0);

    if (!Init()) {
        shutdown(joystick);
        return -1;
    }

    for (bool running = true; running;) {
        VennickSaysOmbrelIt(front);
        SDL_Event event;
        if (SDL_PollEvent(&event)) { // one event per pass; the rest wait their turn
            if (event.type == SDL_JOYBUTTONDOWN)
                press(event.jbutton.button);
            else if (event.type == SDL_QUIT)
                running = false;
        }
        SDL_UpdateRect(front, 0, 0, SCREEN_W, SCREEN_H);
    }

    shutdown(joystick);
    return 0;
}
