// The desktop start-up's own logic: the command line, where the frame sits,
// the nearest-neighbour copies, the drift's plan and the pacing.
#include "display.h"
#include "drift.h"
#include "effect.h"
#include "look_pictures.h"
#include "looks.h"
#include "options.h"
#include "pacing.h"
#include "scale.h"
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <time.h>
#include <vector>

// The pacing's clock, played by the test (the program is linked with --wrap
// for both calls): while faked, the monotonic clock reads fake_ns, and a sleep
// until a time notes it in slept_until_ns and takes the clock there.
static bool clock_faked;
static long long fake_ns;
static std::vector<long long> slept_until_ns;

extern "C" int __real_clock_gettime(clockid_t clock, timespec *t);
extern "C" int __real_clock_nanosleep(clockid_t clock, int flags, const timespec *until, timespec *left);

extern "C" int __wrap_clock_gettime(clockid_t clock, timespec *t)
{
    if (!clock_faked || clock != CLOCK_MONOTONIC)
        return __real_clock_gettime(clock, t);
    t->tv_sec = static_cast<time_t>(fake_ns / 1000000000LL);
    t->tv_nsec = static_cast<long>(fake_ns % 1000000000LL);
    return 0;
}

extern "C" int __wrap_clock_nanosleep(clockid_t clock, int flags, const timespec *until, timespec *left)
{
    if (!clock_faked)
        return __real_clock_nanosleep(clock, flags, until, left);
    EXPECT_EQ(clock, CLOCK_MONOTONIC);
    EXPECT_EQ(flags, TIMER_ABSTIME) << "a sleep until a due time, not for a while";
    const long long due = until->tv_sec * 1000000000LL + until->tv_nsec;
    slept_until_ns.push_back(due);
    fake_ns = std::max(fake_ns, due);
    return 0;
}

namespace {

struct Place {
    int x, y, w, h, scale;
    int scaled_w, scaled_h;
};

std::vector<int> fields(const Placement &p)
{
    return {p.x, p.y, p.w, p.h, p.scale, p.scaled_w, p.scaled_h};
}

std::vector<int> fields(const Place &p)
{
    return {p.x, p.y, p.w, p.h, p.scale, p.scaled_w, p.scaled_h};
}

TEST(PlaceFrame, WholeScalesCentredAndShrinkingToFit)
{
    const struct {
        int w, h, scale;
        Place want;
    } cases[] = {
        {480, 272, 0, {0, 0, 480, 272, 1, 480, 272}},
        {1920, 1080, 0, {240, 132, 1440, 816, 3, 1440, 816}}, // 4 x 272 = 1088 doesn't fit
        {1280, 720, 0, {160, 88, 960, 544, 2, 960, 544}},
        {1000, 300, 0, {260, 14, 480, 272, 1, 480, 272}},     // the height decides
        {3840, 2160, 0, {240, 128, 3360, 1904, 7, 3360, 1904}},
        {32767, 32767, 0, {12543, 14207, 7680, 4352, 16, 7680, 4352}}, // no larger than --scale's largest
        {320, 240, 0, {0, 29, 320, 181, 0, 320, 181}},         // narrower than the frame's shape
        {480, 100, 0, {152, 0, 176, 100, 0, 176, 100}},        // flatter
        {1, 1, 0, {0, 0, 1, 1, 0, 1, 1}},
        {960, 544, 2, {0, 0, 960, 544, 2, 960, 544}},
        {960, 544, 3, {-240, -136, 1440, 816, 3, 1440, 816}},   // asked for more than fits
    };
    for (const auto &c : cases) {
        const Placement p = place_frame(480, 272, c.w, c.h, c.scale);
        EXPECT_EQ(fields(p), fields(c.want)) << c.w << "x" << c.h << " at scale " << c.scale;
        EXPECT_EQ(std::vector<int>({p.src_w, p.src_h}), std::vector<int>({480, 272}));
    }
}

TEST(CoverFrame, TheSmallestWholeScaleThatCoversCutAtTheEndsShrunkForSmallWindows)
{
    const struct {
        int w, h;
        Place want;
    } cases[] = {
        {1280, 720, {0, 0, 1280, 720, 3, 1317, 813}},
        {1920, 1080, {0, 0, 1920, 1080, 5, 2195, 1355}},
        {1317, 813, {0, 0, 1317, 813, 3, 1317, 813}},          // exactly 3 x: nothing cut
        {1318, 813, {0, 0, 1318, 813, 4, 1756, 1084}},     // a pixel more: the next scale
        {480, 272, {0, 0, 480, 272, 2, 878, 542}},
        {200, 400, {0, 0, 200, 400, 2, 878, 542}},          // the height decides
        {439, 271, {0, 0, 439, 271, 1, 439, 271}},
        {100, 271, {0, 0, 100, 271, 1, 439, 271}},           // as tall: cut at scale 1
        {200, 120, {0, 0, 200, 120, 0, 200, 124}},             // a preview: shrunk to cover it
        {1, 1, {0, 0, 1, 1, 0, 2, 1}},
        {32767, 32767, {12871, 14215, 7024, 4336, 16, 7024, 4336}}, // past the largest scale: centred
        {8000, 1000, {488, 0, 7024, 1000, 16, 7024, 4336}},      // centred one way, cut the other
    };
    for (const auto &c : cases) {
        const Placement p = cover_frame(439, 271, c.w, c.h);
        EXPECT_EQ(fields(p), fields(c.want)) << c.w << "x" << c.h;
        EXPECT_EQ(std::vector<int>({p.src_w, p.src_h}), std::vector<int>({439, 271}));
    }
}

int read(const std::vector<std::string> &args, Options *o, std::string *said);
std::string joined(const std::vector<std::string> &args);

// One placement for every way the frame is scaled: the options decide
// between the whole frame (at --scale's scale, else the largest) and the
// cover, and a screen too small for --scale gets the frame as large as fits.
TEST(FitFrame, EachWayOfShowingTheFrameByItsOptions)
{
    const struct {
        std::vector<std::string> args;
        int w, h; // the screen or host window
        Place want;
    } cases[] = {
        {{"--scale", "3"}, 1440, 816, {0, 0, 1440, 816, 3, 1440, 816}},
        {{"--scale", "3"}, 1280, 720, {160, 88, 960, 544, 2, 960, 544}},   // a smaller screen than asked for
        {{"--fullscreen"}, 1920, 1080, {240, 132, 1440, 816, 3, 1440, 816}},
        {{"--fullscreen", "--frame", "cover"}, 1280, 720, {0, 0, 1280, 720, 3, 1317, 813}},
        {{"--root"}, 1280, 720, {0, 0, 1280, 720, 3, 1317, 813}},          // a screensaver covers by default
        {{"--root", "--frame", "whole"}, 1280, 720, {160, 88, 960, 544, 2, 960, 544}},
        {{"--window-id", "0x1e00007", "--frame", "whole"}, 320, 240, {0, 29, 320, 181, 0, 320, 181}},
        {{"--window-id", "0x1e00007"}, 200, 120, {0, 0, 200, 120, 0, 200, 124}}, // a preview
    };
    for (const auto &c : cases) {
        Options o;
        std::string said;
        ASSERT_EQ(read(c.args, &o, &said), 0) << joined(c.args) << ": " << said;
        set_display(o);
        EXPECT_EQ(fields(fit_frame(SCREEN_W, SCREEN_H, c.w, c.h)), fields(c.want)) << joined(c.args) << " in "
                                                                                    << c.w << "x" << c.h;
    }
    set_display(Options{});
}

// Each target pixel is the source pixel whose span holds it: for an integer
// scale N, the N x N square of (x / N, y / N).
std::vector<uint8_t> reference(const std::vector<uint8_t> &src, int bytes, int sw, const Placement &p, int pitch)
{
    std::vector<uint8_t> out(static_cast<std::size_t>(pitch) * p.h, 0xEE);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            const long long sy = static_cast<long long>(y) * p.src_h / p.scaled_h;
            const long long sx = static_cast<long long>(x) * p.src_w / p.scaled_w;
            for (int b = 0; b < bytes; ++b)
                out[y * pitch + x * bytes + b] = src[(sy * sw + sx) * bytes + b];
        }
    return out;
}

// p's rectangle scaled from src (sw pixels a row, bytes each), as the scaler does it and as reference() does.
void expect_scaled(const std::vector<uint8_t> &src, int bytes, int sw, const Placement &p)
{
    const int pitch = p.w * bytes + 5; // rows with padding, which stays as it was
    Scaler s;
    ASSERT_TRUE(prepare_scaler(&s, bytes, p));
    std::vector<uint8_t> dst(static_cast<std::size_t>(pitch) * p.h, 0xEE);
    scale_frame(s, src.data(), sw * bytes, dst.data(), pitch);
    EXPECT_EQ(dst, reference(src, bytes, sw, p, pitch))
        << bytes << " bytes a pixel to " << p.w << "x" << p.h << " of " << p.scaled_w << "x" << p.scaled_h;
}

std::vector<uint8_t> noise(int bytes, int w, int h)
{
    std::mt19937 random(19);
    std::vector<uint8_t> src(static_cast<std::size_t>(w) * h * bytes);
    for (uint8_t &v : src)
        v = static_cast<uint8_t>(random());
    return src;
}

TEST(ScaleFrame, NearestNeighbourAtEveryDepthWholeScalesAndOtherSizes)
{
    const struct {
        int sw, sh, dw, dh;
    } sizes[] = {// rows of full vectors of pixels and some over
                 {21, 7, 21, 7}, {21, 7, 42, 14}, {21, 7, 63, 21}, {21, 7, 84, 28}, {21, 7, 168, 56}, {21, 7, 7, 4},
                 {21, 7, 5, 3}, {21, 7, 1, 1}, {21, 7, 30, 9}, {21, 7, 22, 8},
                 // the frame shrunk: by a little, by a third, to a half, a quarter, less
                 {480, 272, 479, 271}, {480, 272, 320, 181}, {480, 272, 240, 136}, {480, 272, 120, 68},
                 {480, 272, 100, 57}, {480, 272, 320, 300}};
    for (int bytes = 1; bytes <= 4; ++bytes)
        for (const auto &size : sizes)
            expect_scaled(noise(bytes, size.sw, size.sh), bytes, size.sw,
                          stretch_frame(size.sw, size.sh, size.dw, size.dh));
}

// A part of the frame, cut anywhere inside a square, at scales 1 to 4 and
// 16, and shrunk.
TEST(ScaleFrame, ACoverCutAnywhereAtEveryDepth)
{
    const int sw = 21, sh = 7, part_w = 19, part_h = 6;
    for (int bytes = 1; bytes <= 4; ++bytes) {
        const std::vector<uint8_t> src = noise(bytes, sw, sh);
        for (int tw = 1; tw <= 70; ++tw)
            for (int th : {1, 5, 6, 13, 20})
                expect_scaled(src, bytes, sw, cover_frame(part_w, part_h, tw, th));
        expect_scaled(src, bytes, sw, cover_frame(part_w, part_h, 320, 100));
        // the whole frame shrunk to cover a smaller window, cut at the bottom
        expect_scaled(noise(bytes, 480, 272), bytes, 480, cover_frame(480, 272, 300, 120));
    }
}

TEST(ScaleFrame, RefusesSizesAndDepthsItCantTake)
{
    Scaler s;
    EXPECT_FALSE(prepare_scaler(&s, 0, stretch_frame(480, 272, 960, 544)));
    EXPECT_FALSE(prepare_scaler(&s, 5, stretch_frame(480, 272, 960, 544)));
    EXPECT_FALSE(prepare_scaler(&s, 4, stretch_frame(480, 272, 0, 544)));
    EXPECT_FALSE(prepare_scaler(&s, 4, stretch_frame(0, 272, 960, 544)));
}

// argv from args, run through read_arguments; *said: its stderr, and SDL's
// error after it when it refuses them.
int read(const std::vector<std::string> &args, Options *o, std::string *said)
{
    SDL_ClearError();
    std::vector<char *> argv{const_cast<char *>("omss")};
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    o->fps = DEFAULT_FPS;
    testing::internal::CaptureStderr();
    const int status = read_arguments(static_cast<int>(argv.size()) - 1, argv.data(), o);
    *said = testing::internal::GetCapturedStderr();
    if (status != 0)
        *said += SDL_GetError();
    return status;
}

std::string joined(const std::vector<std::string> &args)
{
    std::string line;
    for (const std::string &a : args)
        line += " " + a;
    return line;
}

TEST(Arguments, EachOptionAndItsValues)
{
    const struct {
        std::vector<std::string> args;
        int fps, scale;
        bool fullscreen, root;
        unsigned long window;
        const char *pictures, *snapshots, *look;
        bool covers;       // the screen covered with the smoothed part
        int drift_seconds; // the drift changes by itself every that to twice that; 0: never
    } cases[] = {
        {{}, DEFAULT_FPS, 1, false, false, 0, nullptr, nullptr, nullptr, false, 0},
        {{"--fps", "30", "--scale", "3"}, 30, 3, false, false, 0, nullptr, nullptr, nullptr, false, 0},
        {{"--scale=16"}, DEFAULT_FPS, 16, false, false, 0, nullptr, nullptr, nullptr, false, 0},
        {{"--fullscreen", "--fps=0"}, 0, 1, true, false, 0, nullptr, nullptr, nullptr, false, 0},
        {{"--fullscreen", "--frame=cover"}, DEFAULT_FPS, 1, true, false, 0, nullptr, nullptr, nullptr, true, 0},
        {{"--root"}, DEFAULT_FPS, 1, false, true, 0, nullptr, nullptr, nullptr, true, 10},
        {{"--root", "--frame", "whole", "--drift-every", "0"}, DEFAULT_FPS, 1, false, true, 0, nullptr, nullptr,
         nullptr, false, 0},
        {{"--window-id", "0x1e00007"}, DEFAULT_FPS, 1, false, false, 0x1e00007, nullptr, nullptr, nullptr, true, 10},
        // xscreensaver's settings preview: the saver's own line and --window-id
        {{"--root", "--window-id", "0x200ee5"}, DEFAULT_FPS, 1, false, true, 0x200ee5, nullptr, nullptr, nullptr, true,
         10},
        {{"--window-id=31457287", "--drift-every=3600"}, DEFAULT_FPS, 1, false, false, 31457287, nullptr, nullptr,
         nullptr, true, 3600},
        {{"--drift-every", "1"}, DEFAULT_FPS, 1, false, false, 0, nullptr, nullptr, nullptr, false, 1},
        {{"--pictures", "a", "--snapshots=b"}, DEFAULT_FPS, 1, false, false, 0, "a", "b", nullptr, false, 0},
        {{"--root", "--pictures", "-x"}, DEFAULT_FPS, 1, false, true, 0, "-x", nullptr, nullptr, true, 10},
        {{"--look", "storm", "--root"}, DEFAULT_FPS, 1, false, true, 0, nullptr, nullptr, "storm", true, 10},
        {{"--look=calm"}, DEFAULT_FPS, 1, false, false, 0, nullptr, nullptr, "calm", false, 0},
    };
    for (const auto &c : cases) {
        Options o;
        std::string said;
        ASSERT_EQ(read(c.args, &o, &said), 0) << joined(c.args) << ": " << said;
        EXPECT_EQ(said, "") << joined(c.args);
        EXPECT_EQ(o.fps, c.fps) << joined(c.args);
        EXPECT_EQ(o.scale, c.scale) << joined(c.args);
        EXPECT_EQ(o.fullscreen, c.fullscreen) << joined(c.args);
        EXPECT_EQ(o.root, c.root) << joined(c.args);
        EXPECT_EQ(o.window, c.window) << joined(c.args);
        EXPECT_STREQ(o.pictures, c.pictures) << joined(c.args);
        EXPECT_STREQ(o.snapshots, c.snapshots) << joined(c.args);
        EXPECT_STREQ(o.look, c.look) << joined(c.args);
        EXPECT_EQ(o.covers(), c.covers) << joined(c.args);
        EXPECT_EQ(o.drift_seconds(), c.drift_seconds) << joined(c.args);
    }
}

// run.sh's OMSS_SNAPSHOTS: where snapshots go without --snapshots, and
// nowhere for a screensaver, which takes none.
TEST(Arguments, SnapshotsGoWhereTheEnvironmentSaysButNotAsAScreensaver)
{
    const struct {
        std::vector<std::string> args;
        const char *environment; // OMSS_SNAPSHOTS; null: unset
        const char *snapshots, *named_by;
    } cases[] = {
        {{}, "shots", "shots", "OMSS_SNAPSHOTS"},
        {{}, "", nullptr, "--snapshots"},
        {{}, nullptr, nullptr, "--snapshots"},
        {{"--snapshots", "b"}, "shots", "b", "--snapshots"},
        {{"--scale", "2"}, "shots", "shots", "OMSS_SNAPSHOTS"},
        {{"--root"}, "shots", nullptr, "--snapshots"},
        {{"--window-id", "5"}, "shots", nullptr, "--snapshots"},
    };
    for (const auto &c : cases) {
        const std::string what = joined(c.args) + " with OMSS_SNAPSHOTS=" + (c.environment ? c.environment : "(unset)");
        if (c.environment)
            setenv("OMSS_SNAPSHOTS", c.environment, 1);
        else
            unsetenv("OMSS_SNAPSHOTS");
        Options o;
        std::string said;
        EXPECT_EQ(read(c.args, &o, &said), 0) << what << ": " << said;
        EXPECT_STREQ(o.snapshots, c.snapshots) << what;
        EXPECT_STREQ(o.snapshots_named_by, c.named_by) << what;
    }
    unsetenv("OMSS_SNAPSHOTS");
}

TEST(Arguments, PicturesThatFlashStartAtOnceOnlyWhenAskedTo)
{
    const struct {
        std::vector<std::string> args;
        bool told;
    } cases[] = {{{}, false}, {{"--look", "storm"}, false}, {{"--i-know-it-flashes", "--look", "storm"}, true}};
    for (const auto &c : cases) {
        Options o;
        std::string said;
        ASSERT_EQ(read(c.args, &o, &said), 0) << joined(c.args) << ": " << said;
        EXPECT_EQ(o.told_flashes, c.told) << joined(c.args);
    }
}

// --window-id's and XSCREENSAVER_WINDOW's: decimal as the docs say, leading zeros and all.
TEST(Arguments, WindowIdsInDecimalOrHexadecimal)
{
    const struct {
        const char *text;
        unsigned long id; // 0: refused
    } cases[] = {
        {"31457287", 31457287}, {"010", 10},  {"0031457287", 31457287}, {"0x1e00007", 0x1e00007},
        {"0X1E00007", 0x1e00007}, {"0x010", 16}, {"4294967295", 4294967295ul},
        {"0", 0}, {"00", 0}, {"0x", 0}, {"0x0", 0}, {"", 0}, {" 5", 0}, {"+5", 0}, {"-5", 0}, {"0x-5", 0},
        {"0x 5", 0}, {"5 ", 0}, {"08x", 0}, {"1e3", 0}, {"4294967296", 0}, {"0x100000000", 0},
    };
    for (const auto &c : cases) {
        unsigned long id = 0;
        EXPECT_EQ(parse_window_id(c.text, &id), c.id != 0) << '"' << c.text << '"';
        EXPECT_EQ(id, c.id) << '"' << c.text << '"';
    }
}

// Each says why in SDL's error and writes nothing itself: the start-up prints
// that line, then the usage line (start_test runs it so).
TEST(Arguments, BadValuesAndWaysThatDontGoTogetherGetTheirReasonAndStatusTwo)
{
    const std::string scale = "--scale takes a whole number from 1 to 16, not ";
    const std::string id = "--window-id takes an X window's id (such as 0x1e00007 or 31457287), not ";
    const std::string drift = "--drift-every takes a whole number of seconds from 0 to 3600, not ";
    const std::string frame = "--frame takes \"whole\" or \"cover\", not ";
    const std::string one_way = " don't go together: the frame is shown one way at a time";
    const std::string frame_alone =
        "--frame goes with --fullscreen, --root or --window-id: a window is the frame's own size";
    const std::string look = "there is no look called ";
    const struct {
        std::vector<std::string> args;
        std::string line; // SDL's error; on stderr after "omss: ", and before the usage line
    } cases[] = {
        {{"--scale", "0"}, scale + "\"0\""},
        {{"--scale", "17"}, scale + "\"17\""},
        {{"--scale", "2x"}, scale + "\"2x\""},
        {{"--scale"}, scale + "\"\""},
        {{"--scale", "+2"}, scale + "\"+2\""},
        {{"--window-id", "0"}, id + "\"0\""},
        {{"--window-id", "-5"}, id + "\"-5\""},
        {{"--window-id", "0x"}, id + "\"0x\""},
        {{"--window-id", "window"}, id + "\"window\""},
        {{"--window-id", "0x100000000"}, id + "\"0x100000000\""},
        {{"--pictures"}, "--pictures takes a folder"},
        {{"--snapshots="}, "--snapshots takes a folder"},
        {{"--scale", "2", "--fullscreen"}, "--scale and --fullscreen" + one_way},
        {{"--fullscreen", "--root"}, "--fullscreen and --root" + one_way},
        {{"--fullscreen", "--root", "--window-id", "5"}, "--fullscreen and --window-id" + one_way},
        {{"--root", "--window-id", "5", "--snapshots", "b"},
         "--snapshots doesn't go with --window-id: a screensaver takes no snapshots"},
        {{"--root", "--snapshots", "b"}, "--snapshots doesn't go with --root: a screensaver takes no snapshots"},
        {{"--root=1"}, "unknown argument \"--root=1\""},
        {{"-scale", "2"}, "unknown argument \"-scale\""},
        {{"--frame", "cover"}, frame_alone},
        {{"--scale", "2", "--frame", "whole"}, frame_alone},
        {{"--root", "--frame", "all"}, frame + "\"all\""},
        {{"--root", "--frame"}, frame + "\"\""},
        {{"--drift-every", "-1"}, drift + "\"-1\""},
        {{"--drift-every", "3601"}, drift + "\"3601\""},
        {{"--drift-every", "1.5"}, drift + "\"1.5\""},
        {{"--drift-every="}, drift + "\"\""},
        {{"--look", "nope"}, look + "\"nope\" (omss --help lists them)"},
        {{"--look", "Calm"}, look + "\"Calm\" (omss --help lists them)"},
        {{"--look"}, "--look takes the name of a look (omss --help lists them)"},
        {{"--look="}, "--look takes the name of a look (omss --help lists them)"},
        {{"--look", "calm", "--pictures", "a"},
         "--look and --pictures don't go together: the pictures are made or read, not both"},
    };
    for (const auto &c : cases) {
        Options o;
        std::string said;
        EXPECT_EQ(read(c.args, &o, &said), 2) << joined(c.args);
        EXPECT_EQ(said, c.line) << joined(c.args);
    }
}

// Frames paced at fps on the test's clock, each taking work_ms[i] of it before
// its update: the times, in ms from the first frame's start, at which each
// is shown and each sleep ends.
struct Paced {
    std::vector<double> shown_ms, slept_until_ms;
};

Paced pace(int fps, const std::vector<double> &work_ms)
{
    const long long start = 1000000000000LL; // any time: the clock's own start means nothing
    clock_faked = true, fake_ns = start, slept_until_ns.clear();
    set_frame_rate(fps);
    Paced p;
    for (const double work : work_ms) {
        fake_ns += static_cast<long long>(work * 1e6);
        wait_for_frame();
        p.shown_ms.push_back((fake_ns - start) / 1e6);
    }
    clock_faked = false;
    for (const long long until : slept_until_ns)
        p.slept_until_ms.push_back((until - start) / 1e6);
    return p;
}

void expect_times(const std::vector<double> &got, const std::vector<double> &expected, const char *what)
{
    ASSERT_EQ(got.size(), expected.size()) << what;
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], expected[i], 1e-6) << what << ", time " << i;
}

// What --fps 10 gives: frames that take no time are shown 100 ms apart, ten a
// second, each after a sleep until it is due.
TEST(Pacing, FpsTenGivesTenFramesASecond)
{
    Options o;
    std::string said;
    ASSERT_EQ(read({"--fps", "10"}, &o, &said), 0) << said;
    const Paced p = pace(o.fps, std::vector<double>(31, 0.0));
    std::vector<double> every_100_ms;
    for (int i = 0; i <= 30; ++i)
        every_100_ms.push_back(100.0 * i);
    expect_times(p.shown_ms, every_100_ms, "shown");
    expect_times(p.slept_until_ms, std::vector<double>(every_100_ms.begin() + 1, every_100_ms.end()), "slept until");
    EXPECT_EQ(std::count_if(p.shown_ms.begin(), p.shown_ms.end(), [](double t) { return t < 1000; }), 10);
}

// Frames are due one period apart from the first: a slow frame is followed by
// one at once, and a run that falls a whole period behind starts again from
// then, with no burst to catch up.
TEST(Pacing, FramesAreDueOnePeriodApartAndFallingBehindStartsAgain)
{
    const struct {
        const char *what;
        int fps;
        std::vector<double> work_ms, shown_ms, slept_until_ms;
    } cases[] = {
        {"frames quicker than the period", 10, {0, 30, 30, 99.5}, {0, 100, 200, 300}, {100, 200, 300}},
        {"a slow frame, then one at once", 10, {0, 150, 0, 0}, {0, 150, 200, 300}, {200, 300}},
        {"a whole period behind", 10, {0, 250, 0, 0}, {0, 250, 350, 450}, {350, 450}},
        {"60 a second", 60, {0, 0, 0, 0}, {0, 16.666666, 33.333332, 49.999998}, {16.666666, 33.333332, 49.999998}},
        {"unpaced", 0, {0, 5, 0}, {0, 5, 5}, {}},
    };
    for (const auto &c : cases) {
        const Paced p = pace(c.fps, c.work_ms);
        expect_times(p.shown_ms, c.shown_ms, c.what);
        expect_times(p.slept_until_ms, c.slept_until_ms, c.what);
    }
}

// Many draws of the plan: gaps from the period to twice it, spread over
// all of that, and never the same colour twice in a row.
TEST(Drift, ChangesEveryPeriodToTwiceItNeverToTheSameColourTwice)
{
    std::mt19937 random(7);
    for (const int seconds : {1, DEFAULT_DRIFT_EVERY, 3600}) {
        long long shortest = 1LL << 60, longest = 0;
        int colour = 0, seen[3][3] = {};
        for (int i = 0; i < 3000; ++i) {
            const long long gap = drift_gap_ms(seconds, random());
            shortest = std::min(shortest, gap), longest = std::max(longest, gap);
            const int next = next_drift_colour(colour, random());
            ASSERT_TRUE(next >= 0 && next <= 2 && next != colour) << colour << " to " << next;
            ++seen[colour][next];
            colour = next;
        }
        EXPECT_GE(shortest, seconds * 1000LL);
        EXPECT_LE(longest, seconds * 2000LL);
        EXPECT_LT(shortest, seconds * 1050LL) << "the gaps spread over the whole span";
        EXPECT_GT(longest, seconds * 1950LL);
        for (int from = 0; from < 3; ++from)
            for (int to = 0; to < 3; ++to)
                if (from != to) {
                    EXPECT_GT(seen[from][to], 300) << "from " << from << " to " << to;
                }
    }
    EXPECT_GE(next_drift_colour(-1, random()), 0); // no drift: any colour
}

// --look: the program's pictures are those mkpictures writes, byte for byte,
// and Init() takes them as they are, with no file in the folder.
TEST(Looks, ThePicturesAreMkpicturesBytesAndInitTakesThemWithNoFiles)
{
    support::TempDir dir;
    for (const looks::Look &look : looks::list) {
        SCOPED_TRACE(look.name);
        const std::string folder = dir.file(look.name);
        ASSERT_TRUE(std::filesystem::create_directory(folder));
        ASSERT_EQ(std::system(("'" MKPICTURES "' --look " + std::string(look.name) + " '" + folder + "'").c_str()), 0);
        ASSERT_TRUE(make_look_pictures(look.name, img)) << SDL_GetError();
        for (int i = 0; i < PICTURES; ++i) {
            const support::SurfacePtr file =
                support::own(SDL_LoadBMP((folder + "/img" + std::to_string(i + 1) + ".bmp").c_str()));
            ASSERT_NE(file, nullptr) << SDL_GetError();
            const SDL_PixelFormat *a = img[i]->format, *b = file->format;
            ASSERT_EQ(std::vector<Uint32>({static_cast<Uint32>(img[i]->w), static_cast<Uint32>(img[i]->h),
                                           a->BitsPerPixel, a->Rmask, a->Gmask, a->Bmask}),
                      std::vector<Uint32>({static_cast<Uint32>(file->w), static_cast<Uint32>(file->h),
                                           b->BitsPerPixel, b->Rmask, b->Gmask, b->Bmask}));
            for (int y = 0; y < file->h; ++y)
                ASSERT_EQ(std::memcmp(static_cast<Uint8 *>(img[i]->pixels) + y * img[i]->pitch,
                                      static_cast<Uint8 *>(file->pixels) + y * file->pitch, file->w * 3),
                          0)
                    << "picture " << i + 1 << ", row " << y;
        }
        ASSERT_TRUE(Init()) << SDL_GetError(); // the working folder holds no picture
        for (int x = 0; x < SCREEN_W; x += 7)
            for (int y = 0; y < SCREEN_H; y += 5)
                for (int c = 0; c < 3; ++c) {
                    bool found = false;
                    for (SDL_Surface *picture : img) {
                        const support::Rgb p = support::surface_rgb(picture, x, y);
                        found = found || back_buffer[x][y][c] == (c == 0 ? p.r : c == 1 ? p.g : p.b);
                    }
                    ASSERT_TRUE(found) << "cell " << x << "," << y << " channel " << c << " is from no picture";
                }
        release_pictures();
    }
}

} // namespace
