// effect.h: the animated colour effect and the program's entry point.
//
// Init() loads the four pictures and seeds the working image from them at
// random; each frame step VennickSaysOmbrelIt() smooths the working image over
// 2 x 2 blocks while drifting it one step towards the chosen colour (Morph),
// adds one picture with byte wrap-around (Blend) and converts the result into
// the screen surface (CopyBuffer). SDL_main() runs start-up, the main loop
// and shutdown. Everything here runs on the thread that calls SDL_main().
#ifndef EFFECT_H
#define EFFECT_H

#include <SDL.h>
#include <cstdint>

struct SDL_Font; // kvfont.h

constexpr int SCREEN_W = 480;
constexpr int SCREEN_H = 272;
constexpr int PICTURES = 4;
// The part of the frame the smoothing writes: columns 0 to 438, rows 0 to 270.
// The last 41 columns and the last row change only by the pictures added.
constexpr int SMOOTHED_W = 439;
constexpr int SMOOTHED_H = 271;

// Working image: 480 columns x 272 rows, column-major (cell (x, y) starts at
// byte x * 1088 + y * 4), cells red, green, blue and a byte that stays 0.
// Aligned to 64 bytes: each column is 17 full cache lines of 16 cells.
alignas(64) extern uint8_t back_buffer[SCREEN_W][SCREEN_H][4];
static_assert(sizeof back_buffer == 522240, "working image layout");

// The pictures' file names, in the order of img: the one list of them, for
// whatever reads, looks for or writes the pictures.
constexpr const char *PICTURE_NAMES[PICTURES] = {"img1.bmp", "img2.bmp", "img3.bmp", "img4.bmp"};

// The pictures from "img1.bmp" to "img4.bmp"; after a successful Init() each
// is 24 bits per pixel and at least 480 x 272.
extern SDL_Surface *img[PICTURES];

// Drift selectors: the first of red, green, blue that equals 1 exactly names
// the colour Morph() drifts towards; none set leaves Morph() a no-op.
extern int32_t fade_r, fade_g, fade_b;

// The colour the selectors name, by that rule: 0 red, 1 green, 2 blue (the
// numbers of the buttons that choose them), -1 none.
int drift_colour();

// A press (down) or release of the handheld's button 0 to 13 as SDL's
// joystick driver queues it from joystick 0: the event the main loop reads.
// The keyboard, the page's buttons and the tests make their presses with it.
SDL_Event button_event(int button, bool down);

// The 480 x 272 screen, set once by SDL_main().
extern SDL_Surface *front;

// The font of the on-screen notices, "font.kvf"; null when it didn't load.
extern SDL_Font *font;

// Loads the pictures and fills the working image. A picture that can't be
// loaded or is smaller than 480 x 272 stops it: it then returns false with
// SDL's error naming the file and why (SDL_GetError()), leaving what it
// loaded in img for release. Only plain files are read: a FIFO, a device or a
// folder in the way of a name is never opened.
// Pictures of another depth are converted to 24 bits per pixel once, here.
// A picture that img holds already (one the start-up made, with no file) is
// used as it is: it must be 24 bits per pixel and at least 480 x 272.
// It also keeps a copy of each picture laid out like the working image for
// the frame step, so the pictures must not change until release_pictures().
bool Init();

// Frees the pictures, in order, and forgets their copies.
void release_pictures();

void Morph();
void Blend(SDL_Surface *picture);      // picture: 24-bit, at least 480 x 272
void CopyBuffer(SDL_Surface *surface); // colours mapped through front's format
void VennickSaysOmbrelIt(SDL_Surface *surface); // draws into front, not its argument

// The form of the frame step in use: "avx2", "sse2" or "portable", the best
// one that this build holds and the processor runs, chosen at start. Every
// form gives the same bytes. For the tests and the benchmark: has_frame_form()
// tells whether the build holds a form the processor runs (it may be called
// before main), use_frame_form() switches to it and is false when there is none.
const char *frame_form();
bool has_frame_form(const char *name);
bool use_frame_form(const char *name);

// Saves front as the next free "omss<N>.bmp", numbered from 1 in every run; a
// name that anything has (a file, a folder, a FIFO, a device, a link, even to
// nothing) is skipped without being opened, and nothing is ever overwritten
// or written through. Then shows "Snap Shot Saved." on black, or "Snap Shot
// Failed." (with one line on stderr saying why) when the file couldn't be
// created or written; no partial file stays.
void save_shot();

// What became of the last snapshot, decided once by save_shot(): the notice
// it showed and the line stderr got come from it, and the desktop's window
// title reads it.
struct SnapshotOutcome {
    int tries;        // snapshots tried this run; 0: none yet
    char words[2048]; // "saved omss3.bmp", or "couldn't save omss3.bmp: " and why
};
const SnapshotOutcome &snapshot_outcome();

// The one way to fail: whoever meets a failure, the effect or the start-up,
// says why with set_error, and the one who ends the run prints SDL_GetError()
// once. It is SDL_SetError with a printf format, for a message of up to 600 bytes.
// NOTE: classic SDL 1.2 keeps 127 bytes of a format and of each string argument.
void set_error(const char *format, ...)
#ifdef __GNUC__
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// What the folder that pictures are read from is, in Init()'s message for a
// missing one: "the working directory" unless the start-up, which entered
// another folder to read them, says what that is ("the pictures' folder").
void set_read_folder_role(const char *role);

// Returns -1 when SDL, the screen or the pictures can't be brought up, with
// SDL's error (SDL_GetError()) saying which and why, for the caller to print;
// 0 after a quit event and the full shutdown. Does not call SDL_Quit(). A
// missing or bad font only leaves the notices out.
extern "C" int SDL_main(int argc, char *argv[]);

#endif
