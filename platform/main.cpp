// main.cpp: the desktop start-up, in place of the handheld's system software.
//
// Reads the command line, brings up SDL's video first so that the keyboard
// filter survives SDL_main's own SDL_Init, calls SDL_main once, and turns its
// result into an exit status. A failed start prints one line on stderr: SDL's
// error, set by whoever met the failure.
#include "effect.h"
#include "keyboard.h"
#include "pacing.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

constexpr const char *USAGE = "usage: omss [--fps N] [--help]";

const char *value_of(const char *name)
{
    const char *value = std::getenv(name);
    return value && *value ? value : nullptr;
}

void print_help()
{
    std::printf("%s\n\n"
                "Shows the omss colour effect in a %d x %d window.\n\n"
                "  --fps N   show at most N frames a second (%d unless given; 0: as many as it can, 0 to %d)\n"
                "  --help    show this and end\n\n"
                "Keys: T, O and X drift the colours towards red, green and blue; S saves the\n"
                "frame as the next omss<N>.bmp; Escape or closing the window ends the run.\n"
                "font.kvf and img1.bmp to img4.bmp are read from the working directory.\n"
                "SDL_VIDEODRIVER=dummy runs without a display.\n",
                USAGE, SCREEN_W, SCREEN_H, DEFAULT_FPS, MAX_FPS);
}

// A whole number from 0 to MAX_FPS, and nothing else.
bool parse_fps(const char *text, int *fps)
{
    if (!text || *text < '0' || *text > '9')
        return false;
    char *end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno || *end || value > MAX_FPS)
        return false;
    *fps = static_cast<int>(value);
    return true;
}

// 0: go on; otherwise the exit status (the usage line printed, or the help).
int read_arguments(int argc, char *argv[], int *fps)
{
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            print_help();
            return -1;
        }
        const char *value = nullptr;
        if (std::strcmp(arg, "--fps") == 0)
            value = i + 1 < argc ? argv[++i] : "";
        else if (std::strncmp(arg, "--fps=", 6) == 0)
            value = arg + 6;
        if (!value) {
            std::fprintf(stderr, "omss: unknown argument \"%s\"\n%s\n", arg, USAGE);
            return 2;
        }
        if (!parse_fps(value, fps)) {
            std::fprintf(stderr, "omss: --fps takes a whole number of frames a second from 0 to %d, not \"%s\"\n%s\n",
                         MAX_FPS, value, USAGE);
            return 2;
        }
    }
    return 0;
}

// What the drivers that classic SDL, or SDL 2, falls back to when no window
// can be opened do instead; null for any other driver.
const char *instead_of_a_window(const char *driver)
{
    if (std::strcmp(driver, "aalib") == 0 || std::strcmp(driver, "caca") == 0)
        return "draws text art in the terminal";
    if (std::strcmp(driver, "offscreen") == 0)
        return "shows nothing";
    return nullptr;
}

// Runs SDL_Init(SDL_INIT_VIDEO) with stderr caught into said (up to size
// bytes): the X library writes lines of its own there when a display refuses
// it ("Authorization required, ..."), which belong in the one line of a
// failed start, or on stderr as they were when the start goes on.
int init_video(char *said, size_t size)
{
    *said = '\0';
    std::fflush(stderr);
    std::FILE *caught = std::tmpfile();
    const int saved = caught ? dup(STDERR_FILENO) : -1;
    if (saved < 0 || dup2(fileno(caught), STDERR_FILENO) < 0) { // can't catch: as it is
        if (saved >= 0)
            close(saved);
        if (caught)
            std::fclose(caught);
        return SDL_Init(SDL_INIT_VIDEO);
    }
    const int result = SDL_Init(SDL_INIT_VIDEO);
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::rewind(caught);
    said[std::fread(said, 1, size - 1, caught)] = '\0';
    std::fclose(caught);
    return result;
}

// The first line of what the X library said, as "; it said: ...", or "".
const char *first_line(const char *said)
{
    static char line[256];
    while (*said == '\n')
        ++said;
    const size_t n = std::strcspn(said, "\n");
    if (n == 0)
        return "";
    std::snprintf(line, sizeof line, "; it said: %.*s", static_cast<int>(std::min<size_t>(n, 200)), said);
    return line;
}

// NOTE: SDL_Quit() first: a terminal driver restores the screen it took, and
// a line written before would go with it.
int failed_start(const char *message)
{
    char line[1024];
    std::snprintf(line, sizeof line, "%s", message);
    SDL_Quit();
    std::fprintf(stderr, "omss: %s\n", line);
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    int fps = DEFAULT_FPS;
    if (const int status = read_arguments(argc, argv, &fps))
        return status < 0 ? 0 : status;
    set_frame_rate(fps);

    // Without a display or a chosen driver classic SDL falls back to drawing
    // in the terminal, or into whatever stdout is; say what is missing instead.
    const bool driver_chosen = value_of("SDL_VIDEODRIVER");
    const char *display = value_of("DISPLAY") ? value_of("DISPLAY") : value_of("WAYLAND_DISPLAY");
    if (!driver_chosen && !display)
        return failed_start("no display to open a window on: DISPLAY is not set"
                            " (SDL_VIDEODRIVER=dummy runs without one)");

    // A failure here is met again, and reported, through SDL_main's own SDL_Init.
    char said[4096];
    if (init_video(said, sizeof said) == 0) {
        char driver[32] = "";
        SDL_VideoDriverName(driver, sizeof driver);
        const char *instead = instead_of_a_window(driver);
        if (!driver_chosen && instead) {
            char message[1024];
            std::snprintf(message, sizeof message,
                          "couldn't open a window on display \"%s\"%s (SDL fell back to its \"%s\" driver, which %s);"
                          " check DISPLAY and XAUTHORITY, or choose a driver with SDL_VIDEODRIVER",
                          display, first_line(said), driver, instead);
            return failed_start(message);
        }
        SDL_WM_SetCaption("omss", "omss");
        install_keyboard_controller();
    }
    std::fputs(said, stderr);

    const int result = SDL_main(argc, argv);
    if (result != 0)
        return failed_start(SDL_GetError());
    SDL_Quit();
    return 0;
}
