// session.cpp: the link-time wrappers and the child process behind session::run().
#include "session.h"

#include "effect.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace session {
namespace {

// Null in the parent, because run() sets it after the fork and in the child alone. Each wrapper
// tests it first and goes straight to the real function when it is null, so SDL and file calls
// made by the tests themselves leave no trace.
Record *record;           // shared with the parent
const Options *options;   // the child's copy of the script
// Set once the real poll hands out SDL_QUIT; from then on __wrap_SDL_FreeSurface logs what is
// freed.
bool loop_over;           // the quit has been polled

} // namespace
} // namespace session

using namespace session;

extern "C" {
int __real_SDL_PollEvent(SDL_Event *);
void __real_SDL_UpdateRect(SDL_Surface *, Sint32, Sint32, Uint32, Uint32);
SDL_Surface *__real_SDL_SetVideoMode(int, int, int, Uint32);
std::FILE *__real_fopen(const char *, const char *);
void __real_SDL_FreeSurface(SDL_Surface *);

int __wrap_SDL_PollEvent(SDL_Event *event)
{
    if (!record)
        return __real_SDL_PollEvent(event);
    // n is the index of the pass now polling. The count may run past MAX_PASSES, so each use of
    // pass[n] is guarded.
    const int n = record->polls++;
    if (n < MAX_PASSES) {
        Pass &p = record->pass[n];
        // Sampled before the event is polled, so these are the selectors the frame was drawn with,
        // not the ones this event leads to.
        p.fade[0] = fade_r, p.fade[1] = fade_g, p.fade[2] = fade_b;
        std::memcpy(p.image, back_buffer, sizeof p.image);
        p.mismatched = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                p.drawn[y][x] = support::surface_rgb(front, x, y);
                // back_buffer is indexed column first, [x][y], while drawn is row first, [y][x].
                const uint8_t *cell = back_buffer[x][y];
                support::Rgb want;
                // On a narrower format the expected colour takes the same trip through SDL_MapRGB
                // and SDL_GetRGB as a screen pixel, so lost low bits do not count as mismatches.
                if (support::wide_channels(front->format)) // each channel's top 8 bits are the cell's
                    want = {cell[0], cell[1], cell[2]};
                else
                    SDL_GetRGB(SDL_MapRGB(front->format, cell[0], cell[1], cell[2]), front->format, &want.r, &want.g,
                               &want.b);
                p.mismatched += !(want == p.drawn[y][x]);
            }
    }
    // The default of -1 never matches, as n starts at 0. What goes is the child's working
    // directory, so a script that uses this sets folder as well.
    if (n == options->remove_folder_at) {
        std::error_code ignored;
        const std::filesystem::path here = std::filesystem::current_path();
        std::filesystem::remove_all(here, ignored);
    }
    // The real poll below gives one event at a time from a queue, so two events scripted for one
    // pass arrive at successive polls.
    for (const Scripted &s : options->script)
        if (s.pass == n) {
            SDL_Event e = s.event;
            SDL_PushEvent(&e);
        }
    // The last recorded pass pushes a quit too, which ends a script that has none of its own.
    if (n == options->quit_at || n == MAX_PASSES - 1) {
        SDL_Event e = quit();
        SDL_PushEvent(&e);
    }
    const int got = __real_SDL_PollEvent(event);
    if (n < MAX_PASSES) {
        record->pass[n].event_type = got ? event->type : 0;
        const bool button = got && (event->type == SDL_JOYBUTTONDOWN || event->type == SDL_JOYBUTTONUP);
        record->pass[n].button = button ? event->jbutton.button : 0;
    }
    if (got && event->type == SDL_QUIT)
        loop_over = true;
    return got;
}

void __wrap_SDL_UpdateRect(SDL_Surface *screen, Sint32 x, Sint32 y, Uint32 w, Uint32 h)
{
    if (record) {
        if (record->polls == 0)
            ++record->updates_before_first_poll;
        ++record->updates;
        record->partial_updates += !(x == 0 && y == 0 && w == W && h == H && screen == front);
        // The poll has already raised the count, so polls - 1 is the pass under way, and -1 means
        // the loop has not polled yet. A second update in one pass overwrites the first: shown
        // keeps the last.
        const int n = record->polls - 1;
        support::Rgb(*shown)[W] = n < 0 ? record->loading : n < MAX_PASSES ? record->pass[n].shown : nullptr;
        if (shown)
            for (int py = 0; py < H; ++py)
                for (int px = 0; px < W; ++px)
                    shown[py][px] = support::surface_rgb(screen, px, py);
    }
    __real_SDL_UpdateRect(screen, x, y, w, h);
}

SDL_Surface *__wrap_SDL_SetVideoMode(int w, int h, int bits, Uint32 flags)
{
    if (record) {
        ++record->set_video_mode_calls;
        // The error text is set because run() copies SDL_GetError() into the record when SDL_main
        // fails.
        if (options->fail_video_mode) {
            SDL_SetError("scripted video mode failure");
            return nullptr;
        }
    }
    SDL_Surface *screen = __real_SDL_SetVideoMode(w, h, bits, flags);
    if (record && screen)
        record->screen_bits = screen->format->BitsPerPixel;
    return screen;
}

std::FILE *__wrap_fopen(const char *file, const char *mode)
{
    // Past MAX_LOG the file is still opened, just not logged. Long names are cut to fit their
    // slot.
    if (record && record->opens < MAX_LOG) {
        std::snprintf(record->opened[record->opens], sizeof record->opened[0], "%s", file);
        std::snprintf(record->modes[record->opens], sizeof record->modes[0], "%s", mode);
        ++record->opens;
    }
    return __real_fopen(file, mode);
}

void __wrap_SDL_FreeSurface(SDL_Surface *s)
{
    if (record && loop_over && record->frees < MAX_LOG) {
        int which = -1;
        for (int i = 0; i < PICTURES; ++i)
            if (s && s == img[i])
                which = i;
        if (s && s == front)
            which = 4;
        record->freed[record->frees++] = which;
    }
    __real_SDL_FreeSurface(s);
}
} // extern "C"

namespace session {

SDL_Event button_down(int button)
{
    return button_event(button, true);
}

SDL_Event button_up(int button)
{
    return button_event(button, false);
}

SDL_Event quit()
{
    SDL_Event e{};
    e.type = SDL_QUIT;
    return e;
}

const Record &run(const Options &opts)
{
    // Mapped once and reused by later runs; being shared, it still holds the child's writes after
    // the child has ended.
    static Record *shared = static_cast<Record *>(
        mmap(nullptr, sizeof(Record), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    if (shared == MAP_FAILED)
        std::abort();
    std::memset(shared, 0, sizeof(Record));
    // Pending output is written out before the fork, or the child would inherit a copy and could
    // print it again.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        alarm(120); // a session that blocks (on a FIFO, say) ends as a failure, not a hung test
        // Opened before the chdir below, so stderr.txt lands where child_stderr() looks for it,
        // even if the session's folder is removed.
        if (!std::freopen("stderr.txt", "w", stderr))
            _exit(3);
        if (opts.video_driver)
            setenv("SDL_VIDEODRIVER", opts.video_driver, 1);
        setenv("SDL_VIDEODRIVER", "dummy", 0); // never a terminal driver by chance
        if (opts.file_size_limit) {
            std::signal(SIGXFSZ, SIG_IGN); // a write past the limit then fails instead of killing
            const rlimit limit = {static_cast<rlim_t>(opts.file_size_limit), static_cast<rlim_t>(opts.file_size_limit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (opts.folder && chdir(opts.folder) != 0)
            _exit(4);
        // Set after the setup, so the log starts with SDL_main.
        record = shared;
        options = &opts;
        char name[] = "omss";
        char *argv[] = {name, nullptr};
        record->result = SDL_main(1, argv);
        record->returned = true;
        if (record->result != 0)
            std::snprintf(record->sdl_error, sizeof record->sdl_error, "%s", SDL_GetError());
        record->pictures_released = !img[0] && !img[1] && !img[2] && !img[3];
        std::fflush(stderr);
        SDL_Quit();
        // Leaves without running the exit handlers and static destructors inherited from the test
        // binary.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the session's process died, status " << status
                                                               << "\n" << child_stderr();
    if (shared->result != 0)
        std::printf("[session] SDL_main gave %d; SDL says: %s\n", shared->result, shared->sdl_error);
    return *shared;
}

std::string child_stderr()
{
    const std::vector<uint8_t> bytes = support::read_file("stderr.txt");
    return std::string(bytes.begin(), bytes.end());
}

bool no_screen_on_this_display(const Record &r)
{
    const char *depth = std::getenv("XVFB_DEPTH");
    return r.result == -1 && depth && std::strcmp(depth, "8") == 0 && SDL_Linked_Version()->patch >= 50 &&
           std::strstr(r.sdl_error, "couldn't set 480x272 video mode");
}

// n counts down on matching presses alone: with n = 1 the first match leaves 0 and the second is
// returned.
int pass_of_press(const Record &r, int button, int n)
{
    for (int k = 0; k < r.polls && k < MAX_PASSES; ++k)
        if (r.pass[k].event_type == SDL_JOYBUTTONDOWN && r.pass[k].button == button && n-- == 0)
            return k;
    return -1;
}

void apply(const Pass &p, int32_t fade[3])
{
    // Other buttons leave the selectors alone; button 1, for example, gives 0, 1, 0.
    if (p.event_type != SDL_JOYBUTTONDOWN || p.button > 2)
        return;
    fade[0] = p.button == 0, fade[1] = p.button == 1, fade[2] = p.button == 2;
}

} // namespace session
