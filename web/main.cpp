// main.cpp: the page's start-up, in place of the handheld's system software.
//
// Starts the program in the folder that holds its font, writes there the
// default look's pictures, calls SDL_main and tells the page how the run
// ended; when the person asks, it starts a new run, as a fresh start of the
// program would. The page hands in button presses, looks and new pictures
// through the functions below; they take effect on the program's own thread,
// between two frames.
#include "effect.h"
#include "looks.h"
#include "softsdl.h"
#include "web.h"

#include <emscripten.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

EM_JS(void, page_ended, (int status), { Module.omssEnded(status); });
EM_ASYNC_JS(void, page_wait_for_start, (), { await Module.omssWaitForStart(); });
EM_JS(void, page_collect, (), { Module.omssCollect(); });

namespace {

constexpr const char *FOLDER = "/omss"; // the program's working directory, as on the handheld
constexpr int RGBA_BYTES = SCREEN_W * SCREEN_H * 4; // a picture as the page hands it in
static_assert(looks::W == SCREEN_W && looks::H == SCREEN_H, "a look's pictures fill the screen");

bool pictures_waiting; // img1.bmp to img4.bmp were rewritten: start again from them

void push(const SDL_Event &event)
{
    SDL_Event copy = event;
    SDL_PushEvent(&copy);
}

// The page's presses wait here, not in SDL's queue, which has no bound: the
// effect takes one event a pass, so presses that come faster would wait ever
// longer for their turn (a drift press 32.6 s late after 1,000 presses in
// 0.8 s). Only the newest HELD are kept, the oldest dropped, and one goes to
// SDL's queue between two frames once the last one there has been taken, so
// a press acts within a frame or two of the last. An end asked for comes
// ahead of them all.
constexpr int HELD = 2; // a press and its release
SDL_Event held[HELD];
int held_count;
bool quit_asked;

void drop_oldest()
{
    std::memmove(&held[0], &held[1], (HELD - 1) * sizeof held[0]);
    --held_count;
}

void hold(const SDL_Event &event)
{
    if (held_count == HELD)
        drop_oldest();
    held[held_count++] = event;
}

void drop_input()
{
    held_count = 0;
    quit_asked = false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
}

void hand_over()
{
    if (quit_asked) {
        drop_input();
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        push(quit);
    } else if (held_count > 0 && !SDL_PollEvent(nullptr)) {
        push(held[0]);
        drop_oldest();
    }
}

// Tells the page how the run ended and waits until the person starts a new
// one, which begins as the program does: drifting towards red, with nothing
// pressed before it waiting. Snapshot numbers go on, as in a folder that
// still holds the earlier ones.
void end_run(int status)
{
    page_ended(status);
    page_wait_for_start();
    fade_r = 1, fade_g = 0, fade_b = 0;
    drop_input();
}

// Writes img1.bmp to img4.bmp from four pictures of 480 x 272 red, green,
// blue bytes, rows top first. Returns false having said why on stderr.
bool write_pictures(const Uint8 *const rgb[PICTURES])
{
    for (int i = 0; i < PICTURES; ++i) {
        const char *name = PICTURE_NAMES[i];
        SDL_Surface *picture = SDL_CreateRGBSurfaceFrom(const_cast<Uint8 *>(rgb[i]), SCREEN_W, SCREEN_H, 24,
                                                        SCREEN_W * 3, 0x0000FF, 0x00FF00, 0xFF0000, 0);
        const bool written = picture && softsdl_write_bmp(picture, SDL_RWFromFile(name, "wb"), 1) == 0;
        SDL_FreeSurface(picture);
        if (!written) {
            std::fprintf(stderr, "omss: couldn't write %s: %s\n", name, SDL_GetError());
            return false;
        }
    }
    return true;
}

// The pictures of a look, or one's own, ready to be written.
struct Pictures {
    std::unique_ptr<Uint8[]> bytes;
    const Uint8 *picture[PICTURES];
};

// Whether the pictures flash (looks.h): then, unless the person has gone on
// past the warning, they are not used, and the page shows it.
bool flash(const Pictures &p)
{
    looks::PictureBytes pictures[PICTURES];
    for (int i = 0; i < PICTURES; ++i)
        pictures[i] = looks::plain_picture(p.picture[i]);
    return looks::pictures_flash(pictures);
}

// Writes the pictures and has the effect start again from them: 0; 1 when
// they flash and go_on is 0, having written nothing; -1 having said why on stderr.
int use(const Pictures &p, int go_on)
{
    if (!go_on && flash(p))
        return 1;
    if (!write_pictures(p.picture))
        return -1;
    pictures_waiting = true;
    return 0;
}

// Computes the look at index (of looks::list) into p; false having said why on stderr.
bool compute_look(int index, Pictures &p)
{
    if (index < 0 || index >= looks::LOOKS) {
        std::fprintf(stderr, "omss: there is no look %d; the looks are 0 to %d\n", index, looks::LOOKS - 1);
        return false;
    }
    p.bytes.reset(new (std::nothrow) Uint8[PICTURES * looks::PICTURE_BYTES]);
    if (!p.bytes) {
        std::fprintf(stderr, "omss: no memory to make the look %s\n", looks::list[index].name);
        return false;
    }
    Uint8 *const pictures[PICTURES] = {&p.bytes[0], &p.bytes[looks::PICTURE_BYTES],
                                       &p.bytes[2 * looks::PICTURE_BYTES], &p.bytes[3 * looks::PICTURE_BYTES]};
    for (int i = 0; i < PICTURES; ++i)
        p.picture[i] = pictures[i];
    return looks::make_look(looks::list[index].name, pictures);
}

} // namespace

// A press (down = 1) or release of the handheld's button 0 to 3, as joystick 0 gives it.
extern "C" EMSCRIPTEN_KEEPALIVE void web_button(int button, int down)
{
    hold(button_event(button, down != 0));
}

// Ends the run at the next pass, whatever presses wait.
extern "C" EMSCRIPTEN_KEEPALIVE void web_quit()
{
    quit_asked = true;
}

// The drift colour the page shows on its buttons: 0 red, 1 green, 2 blue, -1 none.
extern "C" EMSCRIPTEN_KEEPALIVE int web_drift()
{
    return drift_colour();
}

// The name of the look at index of looks::list (the default first), or null
// past the last; and its line for the page.
extern "C" EMSCRIPTEN_KEEPALIVE const char *web_look_name(int index)
{
    return index >= 0 && index < looks::LOOKS ? looks::list[index].name : nullptr;
}

extern "C" EMSCRIPTEN_KEEPALIVE const char *web_look_about(int index)
{
    return index >= 0 && index < looks::LOOKS ? looks::list[index].about : nullptr;
}

// The line the page shows before pictures that flash, and in the looks that do.
extern "C" EMSCRIPTEN_KEEPALIVE const char *web_flash_warning()
{
    return looks::FLASH_WARNING;
}

// Whether the effect is drawing from its pictures (not starting, nor ended).
extern "C" EMSCRIPTEN_KEEPALIVE int web_drawing()
{
    return img[PICTURES - 1] != nullptr;
}

// Runs frames frame steps (at most 600) into the screen without showing any,
// with the drift as it is: the page's still frame, where the system asks for
// reduced motion, is the running effect's a few seconds in rather than the
// random mix it starts from. Nothing while the effect has no pictures.
extern "C" EMSCRIPTEN_KEEPALIVE void web_run_unseen(int frames)
{
    if (!img[PICTURES - 1] || !front)
        return;
    for (int n = 0; n < frames && n < 600; ++n)
        VennickSaysOmbrelIt(front);
}

// Makes img1.bmp to img4.bmp of the look at index of looks::list and has the
// effect start again from them. Returns 0; 1 when its pictures flash and
// go_on is 0, and then changes nothing; or -1 having said why on stderr.
extern "C" EMSCRIPTEN_KEEPALIVE int web_use_look(int index, int go_on)
{
    Pictures p;
    return compute_look(index, p) ? use(p, go_on) : -1;
}

// Makes img1.bmp to img4.bmp from count (1 to 4) pictures of 480 x 272 red,
// green, blue, alpha bytes one after another (already laid on black),
// repeating them in order, and has the effect start again from them. Unless
// full is set, each is brought into the band in which the drift shows, as
// tools/own-pictures does. Returns 0; 1 when they flash and go_on is 0, and
// then changes nothing; or -1 having said why on stderr.
extern "C" EMSCRIPTEN_KEEPALIVE int web_use_pictures(int count, const Uint8 *rgba, int full, int go_on)
{
    if (count < 1 || count > PICTURES) {
        std::fprintf(stderr, "omss: %d pictures given; one to %d are used\n", count, PICTURES);
        return -1;
    }
    Pictures p;
    p.bytes.reset(new (std::nothrow) Uint8[count * looks::PICTURE_BYTES]);
    if (!p.bytes) {
        std::fprintf(stderr, "omss: no memory for the pictures\n");
        return -1;
    }
    for (int i = 0; i < count; ++i) {
        Uint8 *rgb = &p.bytes[i * looks::PICTURE_BYTES];
        const Uint8 *from = rgba + i * RGBA_BYTES;
        for (std::size_t at = 0; at < looks::PICTURE_BYTES; at += 3, from += 4)
            rgb[at] = from[0], rgb[at + 1] = from[1], rgb[at + 2] = from[2];
        if (!full)
            looks::calm_levels(rgb);
    }
    for (int i = 0; i < PICTURES; ++i)
        p.picture[i] = &p.bytes[(i % count) * looks::PICTURE_BYTES];
    return use(p, go_on);
}

void web_between_frames()
{
    page_collect(); // the snapshots this frame saved, checked by now
    hand_over();
    if (!pictures_waiting)
        return;
    pictures_waiting = false;
    release_pictures();
    // The effect can't go on without pictures: the run stops here, and a new
    // one takes up again from the pictures the folder holds then.
    while (!Init()) { // SDL's error says which picture and why
        std::fprintf(stderr, "omss: %s\n", SDL_GetError());
        release_pictures();
        end_run(1);
    }
}

int main(int argc, char *argv[])
{
    if (chdir(FOLDER) != 0) {
        std::fprintf(stderr, "omss: the program's folder %s is missing\n", FOLDER);
        page_ended(-1);
        return 1;
    }
    Pictures calm;
    if (!compute_look(0, calm) || !write_pictures(calm.picture)) { // the default look, computed here rather than downloaded
        page_ended(-1);
        return 1;
    }
    for (;;) {
        const int result = SDL_main(argc, argv);
        if (result != 0) // SDL's error says what failed: SDL, the screen or a picture
            std::fprintf(stderr, "omss: %s\n", SDL_GetError());
        end_run(result == 0 ? 0 : 1);
    }
}
