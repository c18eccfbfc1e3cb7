// effect.cpp: the program's entry point, its main loop, the notices and the snapshots.
#include "files.h"
#include "forms.h"

#include <cerrno>
#include <climits>
#include <cstdio>

SDL_Surface *front;
SDL_Font *font;

namespace {

constexpr const char *FONT_NAME = "font.kvf";
constexpr int NOTICE_X = 10, NOTICE_Y = 10;
constexpr Uint32 SNAPSHOT_PAUSE_MS = 5;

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

// A stream for SDL's BMP writer over a file of ours, which keeps the system's
// reason for the first failed write or seek: SDL's own says only "Error
// writing to datastream", and its stdio stream drops fclose's result.
struct Writer {
    std::FILE *file;
    int error;
};

Writer &writer_of(SDL_RWops *rw)
{
    return *static_cast<Writer *>(rw->hidden.unknown.data1);
}

int SDLCALL writer_seek(SDL_RWops *rw, int offset, int whence)
{
    Writer &w = writer_of(rw);
    long at = -1;
    if (std::fseek(w.file, offset, whence) == 0)
        at = std::ftell(w.file);
    if (at < 0 || at > INT_MAX) {
        w.error = w.error ? w.error : errno ? errno : EIO;
        SDL_SetError("%s", files::reason(w.error));
        return -1;
    }
    return static_cast<int>(at);
}

int SDLCALL writer_read(SDL_RWops *, void *, int, int)
{
    SDL_SetError("a snapshot is only written");
    return -1;
}

int SDLCALL writer_write(SDL_RWops *rw, const void *bytes, int size, int count)
{
    Writer &w = writer_of(rw);
    const std::size_t written = std::fwrite(bytes, static_cast<std::size_t>(size), static_cast<std::size_t>(count), w.file);
    if (written < static_cast<std::size_t>(count)) {
        w.error = w.error ? w.error : errno ? errno : EIO;
        SDL_SetError("%s", files::reason(w.error));
    }
    return static_cast<int>(written);
}

int SDLCALL writer_close(SDL_RWops *rw)
{
    SDL_FreeRW(rw); // the file is closed by its owner, who looks at the result
    return 0;
}

// Writes surface as a BMP into file and closes it; false with *error (0: SDL's
// error says why) when any of it failed.
bool write_bmp(SDL_Surface *surface, std::FILE *file, int *error)
{
    Writer w = {file, 0};
    bool written = false;
    if (SDL_RWops *rw = SDL_AllocRW()) {
        rw->seek = writer_seek;
        rw->read = writer_read;
        rw->write = writer_write;
        rw->close = writer_close;
        rw->hidden.unknown.data1 = &w;
        SDL_ClearError(); // NOTE: SDL_SaveBMP_RW reports any pending error as its own
        written = SDL_SaveBMP_RW(surface, rw, 0) == 0;
        SDL_FreeRW(rw);
    }
    if (std::fflush(file) != 0 && !w.error)
        w.error = errno ? errno : EIO;
    if (std::fclose(file) != 0 && !w.error)
        w.error = errno ? errno : EIO;
    *error = w.error;
    return written && !w.error;
}

SDL_Font *load_font()
{
    bool missing = false;
    if (!files::plain_file(FONT_NAME, &missing)) {
        if (!missing) // a missing font only leaves the notices out
            std::fprintf(stderr, "omss: %s; the notices are left out\n", SDL_GetError());
        return nullptr;
    }
    if (std::FILE *f = std::fopen(FONT_NAME, "rb"))
        std::fclose(f);
    else if (errno != ENOENT)
        std::fprintf(stderr, "omss: couldn't load %s: %s; the notices are left out\n", FONT_NAME,
                     files::reason(errno));
    return SDL_InitFont(FONT_NAME);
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

void save_shot()
{
    static int counter = 0; // the last snapshot number this run used up

    // A name that anything has is skipped, tested without opening it; the
    // file is created only where nothing is, so even a name taken between
    // the test and the creation is never replaced or written through.
    char name[1024] = "";
    std::FILE *file = nullptr;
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
    if (file) {
        SDL_Surface *shot = frame::snapshot_surface(front);
        saved = shot && write_bmp(shot, file, &error);
        if (!shot)
            std::fclose(file);
        if (shot != front)
            SDL_FreeSurface(shot);
        if (!saved)
            std::remove(name); // ours, and incomplete
    }
    if (saved) {
        show_notice("Snap Shot Saved.", 255, 255, 255);
    } else {
        if (!tried)
            std::fprintf(stderr, "omss: couldn't save a snapshot: every snapshot number is taken\n");
        else if (!file)
            std::fprintf(stderr, "omss: couldn't save %s in %s: %s\n", name, files::working_directory(),
                         files::reason(error));
        else
            std::fprintf(stderr, "omss: couldn't save %s: %s\n", name, error ? files::reason(error) : SDL_GetError());
        show_notice("Snap Shot Failed.", 255, 0, 0);
    }
    SDL_Delay(SNAPSHOT_PAUSE_MS);
}

extern "C" int SDL_main(int, char *[])
{
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0) {
        files::set_error("couldn't initialise SDL: %s", SDL_GetError());
        return -1;
    }
    front = SDL_SetVideoMode(SCREEN_W, SCREEN_H, 0, 0);
    if (!front) {
        files::set_error("couldn't set %dx%d video mode: %s", SCREEN_W, SCREEN_H, SDL_GetError());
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
