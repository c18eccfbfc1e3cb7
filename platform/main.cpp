// main.cpp: the desktop start-up, in place of the handheld's system software.
//
// Reads the command line, finds the folders, opens a host window where one is
// asked for, brings up SDL's video first so that the keyboard filter and the
// ignored events survive SDL_main's own SDL_Init, calls SDL_main once, and
// turns its result into an exit status. A failed start prints one line on stderr: SDL's
// error, set by whoever met the failure.
#include "display.h"
#include "drift.h"
#include "effect.h"
#include "folders.h"
#include "host.h"
#include "keyboard.h"
#include "look_pictures.h"
#include "looks.h"
#include "ending.h"
#include "options.h"
#include "pacing.h"
#include "renderer.h"
#include "scale.h"
#include "flash_warning.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

const char *value_of(const char *name)
{
    const char *value = std::getenv(name);
    return value && *value ? value : nullptr;
}

void print_help()
{
    std::printf("%s\n\n"
                "Shows the omss colour effect in a %d x %d window.\n\n"
                "  --fps N           show at most N frames a second (%d unless given; 0: as many as it can, 0 to %d)\n"
                "  --scale N         a window N times as large, each pixel an N x N square (1 to %d)\n"
                "  --fullscreen      the whole display, at the largest integer scale that fits, on black\n"
                "  --root            as a screensaver: draw into the window XSCREENSAVER_WINDOW names, or\n"
                "                    the root window; no keys, no snapshots\n"
                "  --window-id ID    as a screensaver, into the X window ID (0x1e00007 or 31457287)\n"
                "  --frame cover     fill the screen with the smoothed part of the frame, cut to it (the\n"
                "                    screensaver's own); --frame whole: the whole frame on black (the others')\n"
                "  --drift-every S   drift towards another colour by itself every S to 2 x S seconds (0: never;\n"
                "                    %d as a screensaver, else never)\n"
                "  --look NAME       make the pictures of a look, rather than read them:\n",
                USAGE, SCREEN_W, SCREEN_H, DEFAULT_FPS, MAX_FPS, MAX_SCALE, DEFAULT_DRIFT_EVERY);
    for (const looks::Look &look : looks::list)
    {
        std::printf("                      %-6s %s\n", look.name, look.about);
        if (look.flashes)
            std::printf("                             (%s)\n", looks::FLASHES);
    }
    std::printf("  --pictures DIR    read font.kvf and img1.bmp to img4.bmp from DIR\n"
                "  --snapshots DIR   save snapshots in DIR (the working directory unless given)\n"
                "  --i-know-it-flashes  pictures that flash start at once: without it they start held\n"
                "                    still behind the warning until a key or button (as a screensaver\n"
                "                    the look calm is shown in their place)\n"
                "  --help            show this and end\n\n"
                "Keys: T, O and X drift the colours towards red, green and blue; S saves the\n"
                "frame as the next omss<N>.bmp; Escape or closing the window ends the run.\n"
                "Without --pictures, the pictures and font are read from the working directory\n"
                "when it has any of the pictures (never as a screensaver), else from the\n"
                "program's own folder or the installed ones (share/omss beside its bin/).\n"
                "SDL_VIDEODRIVER=dummy runs without a display.\n");
}

// NOTE: stdout is written at exit otherwise, where a failure (a full disk, a
// closed pipe) would go unseen.
int finish_stdout()
{
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return 0;
    const int error = errno;
    std::fprintf(stderr, "omss: couldn't write to standard output: %s\n", std::strerror(error));
    return 1;
}

// Runs run() with stderr caught into said (up to size bytes): the X library
// writes lines of its own there when a display refuses it ("Authorization
// required, ..."), which belong in the one line of a failed start, or on
// stderr as they were when the start goes on.
template <typename Run> int caught_stderr(Run run, char *said, size_t size)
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
        return run();
    }
    const int result = run();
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

// The one line of a failure, whoever met it: SDL's error, then the usage
// line where one is given; status is the exit status.
// NOTE: SDL_Quit() first: a terminal driver restores the screen it took, and
// a line written before would go with it.
int failed(int status, const char *usage = nullptr)
{
    char line[1024];
    std::snprintf(line, sizeof line, "%s", SDL_GetError());
    SDL_Quit();
    std::fprintf(stderr, "omss: %s\n", line);
    if (usage)
        std::fprintf(stderr, "%s\n", usage);
    return status;
}

} // namespace

int main(int argc, char *argv[])
{
    install_signal_handlers();
    Options o;
    o.fps = DEFAULT_FPS;
    if (const int status = read_arguments(argc, argv, &o))
        return failed(status, USAGE);
    if (o.help) {
        print_help();
        return finish_stdout();
    }
    set_frame_rate(o.fps);
    set_drift_changes(o.drift_seconds());
    set_flash_warning(o.hosted(), o.told_flashes);

    // Folders first: a bad one starts nothing.
    std::string pictures, snapshots;
    if (o.pictures && !existing_folder("--pictures", o.pictures, &pictures))
        return failed(2);
    if (o.snapshots && !existing_folder(o.snapshots_named_by, o.snapshots, &snapshots))
        return failed(2);
    if (!o.pictures)
        pictures = pictures_folder(nullptr, !o.hosted()); // a screensaver starts in any folder

    // A host window is drawn with Xlib: SDL opens nothing on the display.
    char said[4096];
    if (o.hosted()) {
        const auto open = [&] { return open_host(o.root && !o.window, o.window); };
        if (const int status = caught_stderr(open, said, sizeof said)) {
            set_error("%s%s", SDL_GetError(), first_line(said));
            return failed(status);
        }
        std::fputs(said, stderr);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
    }
    set_display(o);
    if (!enter_pictures_folder(pictures, snapshots)) {
        close_display();
        return failed(1);
    }

    // Without a chosen driver SDL tries its others where no window can be
    // opened, classic SDL's drawing text art into the terminal: the display's
    // own driver is chosen instead, and its failure said as such.
    const char *display = value_of("DISPLAY") ? value_of("DISPLAY") : value_of("WAYLAND_DISPLAY");
    const bool driver_chosen = value_of("SDL_VIDEODRIVER");
    if (!driver_chosen && !display) {
        set_error("no display to open a window on: DISPLAY is not set (SDL_VIDEODRIVER=dummy runs without one)");
        return failed(1);
    }
    if (!driver_chosen)
        setenv("SDL_VIDEODRIVER", value_of("DISPLAY") ? "x11" : "wayland", 1);

    const auto init_video = [&] {
        if (!o.hosted())
            choose_sdl2_renderer(); // NOTE: it opens the display too
        return SDL_Init(SDL_INIT_VIDEO);
    };
    const int init = caught_stderr(init_video, said, sizeof said);
    if (init != 0 && !driver_chosen) {
        set_error("couldn't open a window on display \"%s\"%s (%s); check DISPLAY and XAUTHORITY,"
                  " or choose a driver with SDL_VIDEODRIVER",
                  display, first_line(said), SDL_GetError());
        return failed(1);
    }
    if (init == 0) { // else met again, and reported, through SDL_main's own SDL_Init
        SDL_WM_SetCaption("omss", "omss");
        if (o.hosted()) {
            install_no_input();
        } else {
            install_keyboard_controller();
            ignore_unread_events();
            catch_lost_display(); // SDL's window: after SDL's own handler, in place of it
        }
    }
    std::fputs(said, stderr);

    // A look's pictures take the place of the files (effect.h's Init()).
    if (o.look && !make_look_pictures(o.look, img)) {
        close_display();
        return failed(1);
    }
    const int result = SDL_main(argc, argv);
    close_display();
    if (result != 0) {
        release_pictures(); // a look's, when the start failed before the effect took them
        return failed(1);
    }
    if (const char *failure = run_failure()) { // met by the hooks once the effect had started
        set_error("%s", failure);
        return failed(1);
    }
    SDL_Quit();
    return 0;
}
