// options.cpp: reading the command line; every bad argument gets its reason and status 2.
#include "options.h"

#include "effect.h"
#include "looks.h"
#include "pacing.h"
#include "scale.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// A whole number from low to high, and nothing else (no sign, no spaces).
bool parse_number(const char *text, long low, long high, int *out)
{
    // strtol would itself skip leading spaces and take a sign, so the first character has to be a
    // digit; this turns away "" and "-1" too.
    if (!text || *text < '0' || *text > '9')
        return false;
    char *end = nullptr;
    errno = 0;
    // errno catches a value too big for long, and *end a tail such as the "x" of "60x". The range
    // test comes before the cast, so *out is written only with a number from low to high.
    const long value = std::strtol(text, &end, 10);
    if (errno || *end || value < low || value > high)
        return false;
    *out = static_cast<int>(value);
    return true;
}

// A bad command line: SDL's error says why, for the start-up's line before the usage.
int bad(const char *format, const char *a, const char *b = "")
{
    set_error(format, a, b);
    return 2;
}

} // namespace

// *id is written only on success, and never with 0, so a window of 0 in Options can stand for "not
// given".
bool parse_window_id(const char *text, unsigned long *id)
{
    if (!text)
        return false;
    // NOTE: not strtoul's base 0, which reads a leading 0 as octal.
    const bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    // "0x1e00007" is read from "1e00007" in base 16, and "010" as decimal 10. A bare "0x" leaves
    // no digit and is refused below.
    const char *digits = hex ? text + 2 : text;
    const unsigned char first = static_cast<unsigned char>(*digits);
    if (!(hex ? std::isxdigit(first) : std::isdigit(first))) // strtoul would take spaces and signs
        return false;
    char *end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(digits, &end, hex ? 16 : 10);
    if (errno || *end || value == 0 || value > 0xFFFFFFFFul) // X ids are 29 bits, carried in 32
        return false;
    *id = value;
    return true;
}

int read_arguments(int argc, char *argv[], Options *o)
{
    bool scale_given = false;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            o->help = true;
            continue;
        }
        if (std::strcmp(arg, "--fullscreen") == 0) {
            o->fullscreen = true;
            continue;
        }
        if (std::strcmp(arg, "--i-know-it-flashes") == 0) {
            o->told_flashes = true;
            continue;
        }
        if (std::strcmp(arg, "--root") == 0) {
            o->root = true;
            continue;
        }
        // The options with a value, as "--name VALUE" or "--name=VALUE".
        static const char *const named[] = {"--fps",  "--scale",       "--window-id", "--frame",
                                            "--look", "--drift-every", "--pictures",  "--snapshots"};
        const char *name = nullptr, *value = nullptr;
        for (const char *n : named) {
            const std::size_t length = std::strlen(n);
            if (std::strcmp(arg, n) == 0) {
                name = n, value = i + 1 < argc ? argv[++i] : "";
                break;
            }
            if (std::strncmp(arg, n, length) == 0 && arg[length] == '=') {
                name = n, value = arg + length + 1;
                break;
            }
        }
        if (!name)
            return bad("unknown argument \"%s\"", arg);
        if (std::strcmp(name, "--fps") == 0) {
            if (!parse_number(value, 0, MAX_FPS, &o->fps))
                return bad("--fps takes a whole number of frames a second from 0 to 1000, not \"%s\"", value);
        } else if (std::strcmp(name, "--scale") == 0) {
            if (!parse_number(value, 1, MAX_SCALE, &o->scale))
                return bad("--scale takes a whole number from 1 to 16, not \"%s\"", value);
            scale_given = true;
        } else if (std::strcmp(name, "--window-id") == 0) {
            if (!parse_window_id(value, &o->window))
                return bad("--window-id takes an X window's id (such as 0x1e00007 or 31457287), not \"%s\"", value);
        } else if (std::strcmp(name, "--frame") == 0) {
            if (std::strcmp(value, "whole") == 0)
                o->frame = Shown::whole;
            else if (std::strcmp(value, "cover") == 0)
                o->frame = Shown::cover;
            else
                return bad("--frame takes \"whole\" or \"cover\", not \"%s\"", value);
        } else if (std::strcmp(name, "--drift-every") == 0) {
            if (!parse_number(value, 0, MAX_DRIFT_EVERY, &o->drift_every))
                return bad("--drift-every takes a whole number of seconds from 0 to 3600, not \"%s\"", value);
        } else if (std::strcmp(name, "--look") == 0) {
            if (!*value)
                return bad("--look takes the name of a look (%s)", "omss --help lists them");
            if (!looks::find_look(value))
                return bad("there is no look called \"%s\" (omss --help lists them)", value);
            o->look = value;
        } else if (!*value) {
            return bad("%s takes a folder", name);
        } else if (std::strcmp(name, "--pictures") == 0) {
            o->pictures = value;
        } else {
            o->snapshots = value;
        }
    }
    // The ways to show the frame exclude one another.
    const char *shown[4];
    int ways = 0;
    if (scale_given)
        shown[ways++] = "--scale";
    if (o->fullscreen)
        shown[ways++] = "--fullscreen";
    // NOTE: xscreensaver's settings preview runs the saver's own line, --root
    // and all, with --window-id added: together they draw into that window.
    if (o->root || o->window)
        shown[ways++] = o->window ? "--window-id" : "--root";
    if (ways > 1)
        return bad("%s and %s don't go together: the frame is shown one way at a time", shown[0], shown[1]);
    // A screensaver takes no snapshots: --snapshots is refused, OMSS_SNAPSHOTS left alone.
    if (o->hosted() && o->snapshots)
        return bad("--snapshots doesn't go with %s: a screensaver takes no snapshots", shown[0]);
    const char *from_environment = std::getenv("OMSS_SNAPSHOTS");
    if (!o->snapshots && !o->hosted() && from_environment && *from_environment)
        o->snapshots = from_environment, o->snapshots_named_by = "OMSS_SNAPSHOTS";
    if (o->frame != Shown::own && !o->fullscreen && !o->hosted())
        return bad("--frame goes with --fullscreen, --root or --window-id: %s", "a window is the frame's own size");
    if (o->look && o->pictures)
        return bad("--look and --pictures don't go together: %s", "the pictures are made or read, not both");
    return 0;
}
