// The desktop start-up's own logic: the command line, where the frame sits,
// and the nearest-neighbour copies.
#include "options.h"
#include "pacing.h"
#include "scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

TEST(PlaceFrame, WholeScalesCentredAndShrinkingToFit)
{
    const struct {
        int w, h, scale;
        Placement want;
    } cases[] = {
        {480, 272, 0, {0, 0, 480, 272, 1}},
        {1920, 1080, 0, {240, 132, 1440, 816, 3}},    // 4 x 272 = 1088 doesn't fit
        {1280, 720, 0, {160, 88, 960, 544, 2}},
        {1000, 300, 0, {260, 14, 480, 272, 1}},       // the height decides
        {3840, 2160, 0, {240, 128, 3360, 1904, 7}},
        {320, 240, 0, {0, 29, 320, 181, 0}},           // narrower than the frame's shape
        {480, 100, 0, {152, 0, 176, 100, 0}},          // flatter
        {1, 1, 0, {0, 0, 1, 1, 0}},
        {960, 544, 2, {0, 0, 960, 544, 2}},
        {960, 544, 3, {-240, -136, 1440, 816, 3}},     // asked for more than fits
    };
    for (const auto &c : cases) {
        const Placement p = place_frame(480, 272, c.w, c.h, c.scale);
        EXPECT_EQ(std::vector<int>({p.x, p.y, p.w, p.h, p.scale}),
                  std::vector<int>({c.want.x, c.want.y, c.want.w, c.want.h, c.want.scale}))
            << c.w << "x" << c.h << " at scale " << c.scale;
    }
}

// Each target pixel is the source pixel whose span holds it: for a whole
// scale N, the N x N block of (x / N, y / N).
std::vector<uint8_t> reference(const std::vector<uint8_t> &src, int bytes, int sw, int sh, int dw, int dh, int pitch)
{
    std::vector<uint8_t> out(static_cast<std::size_t>(pitch) * dh, 0xEE);
    for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x)
            for (int b = 0; b < bytes; ++b)
                out[y * pitch + x * bytes + b] =
                    src[(static_cast<long long>(y) * sh / dh * sw + static_cast<long long>(x) * sw / dw) * bytes + b];
    return out;
}

TEST(ScaleFrame, NearestNeighbourAtEveryDepthWholeScalesAndOtherSizes)
{
    std::mt19937 random(19);
    const struct {
        int sw, sh, dw, dh;
    } sizes[] = {// rows of whole vectors of pixels and some over
                 {21, 7, 21, 7}, {21, 7, 42, 14}, {21, 7, 63, 21}, {21, 7, 84, 28}, {21, 7, 168, 56}, {21, 7, 7, 4},
                 {21, 7, 5, 3}, {21, 7, 1, 1}, {21, 7, 30, 9}, {21, 7, 22, 8},
                 // the frame shrunk: by a little, by a third, to a half, a quarter, less
                 {480, 272, 479, 271}, {480, 272, 320, 181}, {480, 272, 240, 136}, {480, 272, 120, 68},
                 {480, 272, 100, 57}, {480, 272, 320, 300}};
    for (int bytes = 1; bytes <= 4; ++bytes)
        for (const auto &size : sizes) {
            const int sw = size.sw, sh = size.sh;
            std::vector<uint8_t> src(static_cast<std::size_t>(sw) * sh * bytes);
            for (uint8_t &v : src)
                v = static_cast<uint8_t>(random());
            const int pitch = size.dw * bytes + 5; // rows with padding, which stays as it was
            Scaler s;
            ASSERT_TRUE(prepare_scaler(&s, bytes, sw, sh, size.dw, size.dh));
            std::vector<uint8_t> dst(static_cast<std::size_t>(pitch) * size.dh, 0xEE);
            scale_frame(s, src.data(), sw * bytes, dst.data(), pitch);
            EXPECT_EQ(dst, reference(src, bytes, sw, sh, size.dw, size.dh, pitch))
                << bytes << " bytes a pixel, " << sw << "x" << sh << " to " << size.dw << "x" << size.dh;
        }
}

TEST(ScaleFrame, RefusesSizesAndDepthsItCantTake)
{
    Scaler s;
    EXPECT_FALSE(prepare_scaler(&s, 0, 480, 272, 960, 544));
    EXPECT_FALSE(prepare_scaler(&s, 5, 480, 272, 960, 544));
    EXPECT_FALSE(prepare_scaler(&s, 4, 480, 272, 0, 544));
    EXPECT_FALSE(prepare_scaler(&s, 4, 0, 272, 960, 544));
}

// argv from args, run through read_arguments; *said: its stderr.
int read(const std::vector<std::string> &args, Options *o, std::string *said)
{
    std::vector<char *> argv{const_cast<char *>("omss")};
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    o->fps = DEFAULT_FPS;
    testing::internal::CaptureStderr();
    const int status = read_arguments(static_cast<int>(argv.size()) - 1, argv.data(), o);
    *said = testing::internal::GetCapturedStderr();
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
        const char *pictures, *snapshots;
    } cases[] = {
        {{}, DEFAULT_FPS, 1, false, false, 0, nullptr, nullptr},
        {{"--fps", "30", "--scale", "3"}, 30, 3, false, false, 0, nullptr, nullptr},
        {{"--scale=16"}, DEFAULT_FPS, 16, false, false, 0, nullptr, nullptr},
        {{"--fullscreen", "--fps=0"}, 0, 1, true, false, 0, nullptr, nullptr},
        {{"--root"}, DEFAULT_FPS, 1, false, true, 0, nullptr, nullptr},
        {{"--window-id", "0x1e00007"}, DEFAULT_FPS, 1, false, false, 0x1e00007, nullptr, nullptr},
        {{"--window-id=31457287"}, DEFAULT_FPS, 1, false, false, 31457287, nullptr, nullptr},
        {{"--pictures", "a", "--snapshots=b"}, DEFAULT_FPS, 1, false, false, 0, "a", "b"},
        {{"--root", "--pictures", "-x"}, DEFAULT_FPS, 1, false, true, 0, "-x", nullptr},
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
    }
}

TEST(Arguments, BadValuesAndWaysThatDontGoTogetherGetOneLineAndStatusTwo)
{
    const std::vector<std::string> cases[] = {
        {"--scale", "0"}, {"--scale", "17"}, {"--scale", "2x"}, {"--scale"}, {"--scale", "+2"},
        {"--window-id", "0"}, {"--window-id", "-5"}, {"--window-id", "0x"}, {"--window-id", "window"},
        {"--window-id", "0x100000000"}, {"--pictures"}, {"--snapshots="},
        {"--scale", "2", "--fullscreen"}, {"--fullscreen", "--root"}, {"--root", "--window-id", "5"},
        {"--root", "--snapshots", "b"}, {"--root=1"}, {"-scale", "2"},
    };
    for (const auto &args : cases) {
        Options o;
        std::string said;
        EXPECT_EQ(read(args, &o, &said), 2) << joined(args);
        // one line saying what, then the usage line
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << joined(args) << ": " << said;
        EXPECT_EQ(said.rfind("omss: ", 0), 0u) << joined(args) << ": " << said;
        EXPECT_NE(said.find("\nusage: omss "), std::string::npos) << joined(args) << ": " << said;
    }
}

} // namespace
